/*
 * Connects FrameInput to the platform in both directions. Capture copies the key table, cursor and
 * clock into a record, and a joystick tap adds each poll's readings. Feeding puts a record back
 * into the platform and answers joystick polls from it. The file-scope pointers are the state the
 * tap and feed callbacks share, so the FrameInput and Scene passed in must stay alive until
 * StopFeeding or a null CaptureJoysticksInto clears them.
 */
#include "game/replay/frame_input.h"

#include <cstring>

#include "game/platform/clock.h"
#include "game/shell/scene.h"

namespace {

FrameInput* capturing = nullptr;
const FrameInput* feeding = nullptr;
Scene* feedScene = nullptr;

void Capture(int joystick, const JoyState& reading)
{
    // Only joysticks 0 and 1 fit the record; other indices are ignored.
    if (!capturing || joystick < 0 || joystick > 1)
        return;
    capturing->joysticks[joystick] = reading;
    capturing->joysticksRead |= 1 << joystick;
}

bool Feed(int joystick, JoyState& reading)
{
    // False when nothing is being fed, or when the fed frame's poll read no such joystick.
    if (!feeding || joystick < 0 || joystick > 1 || (feeding->joysticksRead >> joystick & 1) == 0)
        return false;
    reading = feeding->joysticks[joystick];
    return true;
}

LRESULT ToScene(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return feedScene ? feedScene->HandleMessage(window, message, wParam, lParam) : 0;
}

// The receiver of the fed joystick messages: the scene and nothing else, so a
// recorded button numbered 27 never reaches the shell's Escape.
WindowHandle feedWindow{ToScene, nullptr, nullptr};

}  // namespace

std::bitset<KEY_COUNT> CaptureKeyTable()
{
    std::bitset<KEY_COUNT> keys;
    for (int vk = 0; vk < KEY_COUNT; ++vk)
        keys[static_cast<std::size_t>(vk)] = GetKeyState(vk) < 0;
    return keys;
}

void RestoreKeyTable(const std::bitset<KEY_COUNT>& keys)
{
    for (int vk = 0; vk < KEY_COUNT; ++vk)
        SetKeyState(vk, keys[static_cast<std::size_t>(vk)]);
}

void CaptureFrameInput(FrameInput& input)
{
    input.keys = CaptureKeyTable();
    input.cursor = GetCursorClientPos();
    input.clock = timeGetTime();
}

void CaptureJoysticksInto(FrameInput* input)
{
    capturing = input;
    SetJoystickTap(input ? Capture : nullptr);
}

void FeedFrameInput(const FrameInput& input, Scene* scene)
{
    feedScene = scene;
    // Messages go first, while the key table, cursor and clock still hold the previous frame's
    // values.
    for (const InputMessage& m : input.messages) {
        if (scene)
            scene->HandleMessage(&feedWindow, m.message, m.wParam, m.lParam);
    }
    RestoreKeyTable(input.keys);
    SetCursorClientPos(input.cursor.x, input.cursor.y);
    UseManualClock(input.clock);
    feeding = &input;
    SetJoystickFeed(Feed, &feedWindow);
}

void StopFeeding()
{
    SetJoystickFeed(nullptr, nullptr);
    feeding = nullptr;
    feedScene = nullptr;
}

bool operator==(const JoyState& a, const JoyState& b)
{
    return a.lX == b.lX && a.lY == b.lY && std::memcmp(a.rgdwPOV, b.rgdwPOV, sizeof a.rgdwPOV) == 0 &&
           std::memcmp(a.rgbButtons, b.rgbButtons, sizeof a.rgbButtons) == 0;
}
