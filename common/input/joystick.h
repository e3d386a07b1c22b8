#pragma once
// Up to two joysticks, read once per frame and turned into window messages
// sent synchronously to the receiver given to InitInput: WM_USER with the
// state every frame, then WM_KEYDOWN / WM_KEYUP for each changed button with
// lParam = joystick number | JOYSTICK_MESSAGE_FLAG.
#include <cstdint>

#include "common/input/win_types.h"

constexpr LPARAM JOYSTICK_MESSAGE_FLAG = 0x40;
constexpr int POV_BUTTON_BASE = 65;  // hat k: 65 + 4k up, +1 right, +2 down, +3 left
constexpr int JOY_BUTTON_COUNT = 128;

// One joystick's last state. Axes run -1000..1000; hats are hundredths of a
// degree clockwise from up, 0xFFFFFFFF when centred; a button byte has bit 7
// set while pressed.
struct JoyState {
    std::int32_t lX = 0;
    std::int32_t lY = 0;
    std::uint32_t rgdwPOV[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::uint8_t rgbButtons[JOY_BUTTON_COUNT] = {};
};

// Slots in use, 0 to 2: joystick j exists for j < g_joystickCount, plugged in
// or not. It only grows while the program runs.
extern unsigned g_joystickCount;
extern JoyState g_joyState[2];

// Opens the joysticks and keeps window as the receiver of PollJoysticks'
// messages. False when the joystick subsystem cannot start (then there are
// none); true otherwise, also with no joystick.
bool InitInput(HWND window);
// Takes joysticks plugged in since the last call, reads every open joystick
// and sends its messages. Call once per frame.
// A joystick plugged in later takes the first slot never used (raising
// g_joystickCount), else the first whose joystick is unplugged; one plugged
// back takes its own slot again. An unplugged joystick sends one last frame
// with everything released and is then skipped; the other is still read.
// While the receiver is not the window in front nothing is read or sent, nor
// in the first frame after it comes back.
void PollJoysticks();
// 0 released; 1 pressed and the previous answer was 0; 3 pressed again.
// 0 without touching the edge state for a joystick not open or a button
// outside 0..127.
std::uint8_t GetJoyButtonState(int joystick, int button);
// Closes the joysticks; called once at exit.
void ReleaseInput();

// Replays. A feed stands in for the devices: while one is set, each poll asks
// it for joystick 0's reading, then joystick 1's, instead of reading devices
// (whether open, attached or in front), and skips one it answers false for,
// as an empty slot; the messages follow as for a device, sent to the window
// given with the feed. A joystick fed a reading counts as plugged in.
// A tap sees every reading a poll takes, from a device or a feed, before its
// messages are sent. Null removes either.
using JoystickFeed = bool (*)(int joystick, JoyState& reading);
using JoystickTap = void (*)(int joystick, const JoyState& reading);
void SetJoystickFeed(JoystickFeed feed, HWND window);
void SetJoystickTap(JoystickTap tap);
