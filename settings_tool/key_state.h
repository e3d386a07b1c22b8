#pragma once
// Key and mouse button states by virtual-key code, gathered from the input
// events of the program's own windows and asked for the way the capture
// asks for them. Mouse buttons are codes too: left 1, right 2, middle 4.
// A held key stays down through its auto-repeat, flagged or not.
#include <cstdint>
#include <functional>

// How long a physical key's release waits for a press of the same key that
// would make it auto-repeat; the key reads as down meanwhile.
constexpr int KEY_RELEASE_DELAY_MS = 30;

// Starts gathering on the running QApplication; later calls do nothing.
void StartKeyTracking();

// Bit 15: the key is down now. Bit 0: it was pressed since the previous query
// of this code, which this query clears. 0 for codes outside 0..255.
std::uint16_t GetAsyncKeyState(int vk);

// The virtual-key code of a Qt::Key, for key events that carry no native scan
// code (the offscreen platform); 0 when the key has none.
int VirtualKeyFromQtKey(int qtKey);

// While one exists, keyboard and mouse input reaches no widget: each such
// event only updates the key states and then calls onInput. Keys still down
// when it ends reach no widget either until they are let go.
class UserInputHold {
public:
    explicit UserInputHold(std::function<void()> onInput);
    ~UserInputHold();
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;
};
