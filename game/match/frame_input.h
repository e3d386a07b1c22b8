#pragma once
// A frame's input: everything a match reads from outside during one frame,
// as one value. The live game captures it from the devices, a replay decodes
// it, online play builds it from both players' inputs; Game::Update takes it.
//
// One frame, in the order the match reads it:
//   1. the messages reach HandleMessage (they arrived since the previous
//      frame, so the clock still reads the previous frame's time);
//   2. the key table, cursor and clock take their values for the frame;
//   3. the joystick poll turns the frame's readings into messages.
#include <bitset>
#include <cstdint>
#include <vector>

#include "common/input/joystick.h"
#include "common/input/win_types.h"
#include "game/platform/messages.h"

constexpr int KEY_COUNT = 256;

struct InputMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool operator==(const InputMessage&) const = default;
};

struct FrameInput {
    // Key and mouse-button messages, in order of arrival.
    std::vector<InputMessage> messages;
    // Which keys (mouse buttons included) are down, by virtual-key code.
    std::bitset<KEY_COUNT> keys;
    // The cursor in client pixels of the 800 x 600 picture.
    POINT cursor;
    // The millisecond clock during the frame.
    std::uint32_t clock = 0;
    // Bit j set: the frame's poll read joystick j (an empty slot or a window in
    // the background reads none), with joysticks[j].
    int joysticksRead = 0;
    JoyState joysticks[2];
    bool operator==(const FrameInput&) const = default;
};

// Whether a message is one the match's rules can read between frames: key
// and mouse-button messages (joystick messages come from the readings).
bool IsMatchMessage(UINT message);
