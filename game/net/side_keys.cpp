/*
 * Turns the two NetInput bit sets of an online match into held key states and WM_KEYDOWN messages
 * on the shared Scene, using a default Settings' key codes for each side, so both machines feed
 * the match the same codes.
 */
#include "game/net/side_keys.h"

#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/platform/messages.h"
#include "game/shell/scene.h"

namespace {

void FeedSide(Scene& match, int side, NetInput input)
{
    // A freshly built Settings holds the default key codes; g_settings is not read here, so what
    // the user configured never changes the codes fed.
    const Settings defaults;
    for (int action = 0; action < ACTION_COUNT; ++action)
        SetKeyState(defaults.keyCode[side][action], (input >> action & 1) != 0);
    // Presses are sent only after every held state is set; bit PRESSED_SHIFT + action marks a
    // press of that action, apart from the held bit at position action.
    for (int action = 0; action < ACTION_COUNT; ++action) {
        if (input >> (PRESSED_SHIFT + action) & 1)
            match.HandleMessage(g_hwnd, WM_KEYDOWN, static_cast<WPARAM>(defaults.keyCode[side][action]), 0);
    }
    if (input & PRESSED_F1)
        match.HandleMessage(g_hwnd, WM_KEYDOWN, VK_F1, 0);
    if (input & PRESSED_F2)
        match.HandleMessage(g_hwnd, WM_KEYDOWN, VK_F2, 0);
    if (input & PRESSED_M)
        match.HandleMessage(g_hwnd, WM_KEYDOWN, 'M', 0);
}

}  // namespace

void UseSideKeys()
{
    // Copies the same defaults into g_settings for both sides, so the key codes the match looks up
    // agree with the codes FeedSide sets.
    const Settings defaults;
    for (int side = 0; side < 2; ++side) {
        g_settings.controlerMode[side] = Keyboard;
        g_settings.useAxis[side] = false;
        for (int action = 0; action < ACTION_COUNT; ++action)
            g_settings.keyCode[side][action] = defaults.keyCode[side][action];
    }
}

void FeedSideInputs(Scene& match, NetInput left, NetInput right)
{
    // Left before right: the host's side's key-down messages reach the match first.
    FeedSide(match, 0, left);
    FeedSide(match, 1, right);
}
