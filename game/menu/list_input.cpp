/*
 * Turns one window message into one list step. Key-downs without the joystick flag go to ReadKey:
 * the arrows, Enter and Escape are fixed, and, unless typing, either player's UP, DOWN or NEXT key
 * also counts. Joystick key-downs and WM_USER stick states count only when PlayerOfJoystick gives
 * 0. Buttons then go through ReadButton, and the stick's vertical axis becomes a side kept in
 * stickSide_, which yields a step only when it changes to a non-zero side.
 */
#include "game/menu/list_input.h"

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"

namespace {

// Stick readings from -100 to 100 count as centred.
constexpr std::int32_t STICK_DEAD_ZONE = 100;

bool IsPlayerKey(Action action, WPARAM wParam)
{
    return static_cast<WPARAM>(g_settings.keyCode[0][action]) == wParam ||
           static_cast<WPARAM>(g_settings.keyCode[1][action]) == wParam;
}

ListKey ReadKey(WPARAM key, bool typing)
{
    switch (key) {
    case VK_UP: return ListKey::Up;
    case VK_DOWN: return ListKey::Down;
    case VK_RETURN: return ListKey::Choose;
    case VK_ESCAPE: return ListKey::Back;
    default: break;
    }
    if (typing)
        return ListKey::None;
    if (IsPlayerKey(UP, key))
        return ListKey::Up;
    if (IsPlayerKey(DOWN, key))
        return ListKey::Down;
    if (IsPlayerKey(NEXT, key))
        return ListKey::Choose;
    return ListKey::None;
}

ListKey ReadButton(WPARAM button)
{
    const auto& buttons = g_settings.joyButton[0];
    if (button == HAT_UP || static_cast<WPARAM>(buttons[UP]) == button)
        return ListKey::Up;
    if (button == HAT_DOWN || static_cast<WPARAM>(buttons[DOWN]) == button)
        return ListKey::Down;
    if (static_cast<WPARAM>(buttons[NEXT]) == button)
        return ListKey::Choose;
    return ListKey::None;
}

}  // namespace

ListKey ListInput::Read(UINT message, WPARAM wParam, LPARAM lParam, bool typing)
{
    switch (message) {
    case WM_KEYDOWN:
        if ((lParam & JOYSTICK_MESSAGE_FLAG) == 0)
            return ReadKey(wParam, typing);
        if (PlayerOfJoystick(lParam & ~JOYSTICK_MESSAGE_FLAG) != 0)
            return ListKey::None;
        return ReadButton(wParam);
    case WM_USER: {
        if (PlayerOfJoystick(static_cast<std::int64_t>(wParam)) != 0)
            return ListKey::None;
        const JoyState* state = reinterpret_cast<const JoyState*>(lParam);
        // Positive lY is down and negative is up: 1000 gives side 1 and -50 gives 0.
        const int side = state->lY > STICK_DEAD_ZONE ? 1 : state->lY < -STICK_DEAD_ZONE ? -1 : 0;
        const int was = stickSide_;
        stickSide_ = side;
        // The side is stored before this check, so returning to centre re-arms the stick for the
        // next push.
        if (side == was || side == 0)
            return ListKey::None;
        return side < 0 ? ListKey::Up : ListKey::Down;
    }
    default:
        return ListKey::None;
    }
}
