#pragma once
// The input record: everything a match reads from outside during one frame,
// as one value. Recording fills it from the platform; playback (or a network
// peer) makes the platform answer from it, so that Game reads its inputs
// where it always does (GetKeyState, GetCursorClientPos, timeGetTime,
// PollJoysticks / GetJoyButtonState, HandleMessage).
//
// One frame, live or played back:
//   1. the messages of the frame reach the scene's HandleMessage (they arrived
//      since the previous frame's Update; the clock still reads its value);
//   2. the key table, cursor and clock take their values for the frame;
//   3. the scene's Update runs; its joystick poll takes the frame's readings.
#include <bitset>
#include <cstdint>
#include <vector>

#include "common/input/joystick.h"
#include "common/input/win_types.h"
#include "game/platform/messages.h"

class Scene;

constexpr int KEY_COUNT = 256;

struct InputMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool operator==(const InputMessage&) const = default;
};

struct FrameInput {
    // Window messages for the scene, in order of arrival.
    std::vector<InputMessage> messages;
    // GetKeyState's table by virtual-key code (mouse buttons included).
    std::bitset<KEY_COUNT> keys;
    POINT cursor;
    // timeGetTime during the frame.
    std::uint32_t clock = 0;
    // Bit j set: the frame's poll read joystick j (an empty slot or a window in
    // the background reads none), with joysticks[j].
    int joysticksRead = 0;
    JoyState joysticks[2];
};

// Recording, step 2: the key table, the cursor and the clock as they stand.
// Messages are added by the caller as the scene receives them.
void CaptureFrameInput(FrameInput& input);
// Recording, step 3: while set, every joystick reading a poll takes is stored
// in *input (joysticksRead marks them). Clear joysticksRead before each frame;
// null stops.
void CaptureJoysticksInto(FrameInput* input);

// Playback of one frame, steps 1 and 2: hands input's messages to scene (null:
// nobody), then sets the key table, the cursor and the manual clock, and makes
// the joystick poll read input's readings instead of the devices, sending its
// messages to scene. input and scene must outlive the frame's Update.
void FeedFrameInput(const FrameInput& input, Scene* scene);
// Back to the devices for the joysticks (the clock stays manual).
void StopFeeding();

// The platform's key table as a bit set, and the reverse.
std::bitset<KEY_COUNT> CaptureKeyTable();
void RestoreKeyTable(const std::bitset<KEY_COUNT>& keys);

bool operator==(const JoyState& a, const JoyState& b);
