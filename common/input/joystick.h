#pragma once
// Up to two joysticks, read once per frame and turned into window messages
// sent synchronously to the receiver given to InitInput: WM_USER with the
// state every frame, then WM_KEYDOWN / WM_KEYUP for each changed button with
// lParam = joystick number | JOYSTICK_MESSAGE_FLAG.
#include <cstdint>

#include "common/input/win_types.h"

constexpr LPARAM JOYSTICK_MESSAGE_FLAG = 0x40;
constexpr int POV_BUTTON_BASE = 65;  // hat k: 65 + 4k up, +1 right, +2 down, +3 left
// The first hat's buttons: a pad's arrows on the list screens.
constexpr int HAT_UP = POV_BUTTON_BASE;
constexpr int HAT_RIGHT = POV_BUTTON_BASE + 1;
constexpr int HAT_DOWN = POV_BUTTON_BASE + 2;
constexpr int HAT_LEFT = POV_BUTTON_BASE + 3;
constexpr int JOY_BUTTON_COUNT = 128;

// One joystick's last state. Axes run -1000..1000; hats are hundredths of a
// degree clockwise from up, 0xFFFFFFFF when centred; a button byte has bit 7
// set while pressed.
struct JoyState {
    std::int32_t lX = 0;
    std::int32_t lY = 0;
    std::uint32_t rgdwPOV[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::uint8_t rgbButtons[JOY_BUTTON_COUNT] = {};
    bool operator==(const JoyState&) const = default;
};

// The last readings of up to two joysticks, as the messages were made from
// them: joystick j exists for j < count, plugged in or not. The platform keeps
// one for the window; a match keeps its own, so that it reads nothing else.
struct JoystickBoard {
    unsigned count = 0;
    JoyState state[2];
    bool operator==(const JoystickBoard&) const = default;
};

// The window's board. Slots in use, 0 to 2: joystick j exists for
// j < g_joystickCount, plugged in or not; it only grows while the program runs.
extern JoystickBoard g_joystickBoard;
extern unsigned& g_joystickCount;
extern JoyState (&g_joyState)[2];

// Opens the joysticks and keeps window as the receiver of PollJoysticks'
// messages. False when the joystick subsystem cannot start (then there are
// none); true otherwise, also with no joystick.
bool InitInput(HWND window);
// Takes joysticks plugged in since the last call and reads every open one
// into readings; bit j of the result is set when joystick j was read.
// A joystick plugged in later takes the first slot never used (raising
// g_joystickCount), else the first whose joystick is unplugged; one plugged
// back takes its own slot again. An unplugged joystick reads once with
// everything released and is then skipped; the other is still read.
// While the receiver is not the window in front nothing is read, nor in the
// first frame after it comes back.
int ReadJoysticks(JoyState readings[2]);
// Makes the messages of the readings marked in `read` (bit j: joystick j):
// for each, the board takes the reading (a joystick read counts as plugged
// in), WM_USER goes to `to` with the board's state, the hat presses its
// buttons, and each changed button sends WM_KEYDOWN / WM_KEYUP. A null `to`
// only updates the board.
void TakeReadings(JoystickBoard& board, int read, const JoyState readings[2], HWND to);
// Reads the devices and sends their messages to the receiver, on the window's
// board. Call once per frame.
void PollJoysticks();
// 0 released; 1 pressed and the previous answer was 0; 3 pressed again.
// 0 without touching the edge state for a joystick not open or a button
// outside 0..127.
std::uint8_t GetJoyButtonState(int joystick, int button);
// Whether the button is held on the board; false for a joystick the board does
// not have or a button outside 0..127.
bool JoyButtonHeld(const JoystickBoard& board, int joystick, int button);
// Closes the joysticks; called once at exit.
void ReleaseInput();
