/*
 * Tests ListInput against global settings that each test resets. SetUp sets both controlerMode
 * entries and gives player 1's NEXT a joystick button of 7. TearDown restores the defaults so that
 * other tests do not see them. The first test runs a table of key-down cases that relies on the
 * default key codes. The second test feeds a sequence of stick readings through one ListInput, so
 * its results depend on the order, since stickSide_ carries over between calls.
 */
#include "game/menu/list_input.h"

#include <gtest/gtest.h>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"

namespace {

// A keyboard lParam, with the joystick flag clear.
constexpr LPARAM KEY = 1;  // a real key's repeat count
// Joystick key-down lParams: the flag plus the joystick index.
constexpr LPARAM JOYSTICK_0 = JOYSTICK_MESSAGE_FLAG | 0;
constexpr LPARAM JOYSTICK_1 = JOYSTICK_MESSAGE_FLAG | 1;

class ListInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_settings = Settings{};
        // Player 1 on joystick 0, player 2 on joystick 1.
        g_settings.controlerMode[0] = 0;
        g_settings.controlerMode[1] = 1;
        g_settings.joyButton[0][NEXT] = 7;
    }
    void TearDown() override { g_settings = Settings{}; }

    // Passes the joystick index in wParam and the address of a stack JoyState in lParam, as Read's
    // WM_USER case expects; only lY is set.
    ListKey Stick(int joystick, std::int32_t y)
    {
        JoyState state;
        state.lY = y;
        return input.Read(WM_USER, static_cast<WPARAM>(joystick), reinterpret_cast<LPARAM>(&state));
    }

    ListInput input;
};

TEST_F(ListInputTest, KeysAndButtonsMoveChooseAndStepBack)
{
    struct Case {
        WPARAM wParam;
        LPARAM lParam;
        bool typing;
        ListKey expected;
    };
    const Case cases[] = {
        {VK_UP, KEY, false, ListKey::Up},
        {VK_DOWN, KEY, true, ListKey::Down},
        {VK_RETURN, KEY, true, ListKey::Choose},
        {VK_ESCAPE, KEY, true, ListKey::Back},
        {'W', KEY, false, ListKey::Up},          // player 1's UP
        {' ', KEY, false, ListKey::Choose},      // player 1's NEXT
        {'W', KEY, true, ListKey::None},         // typed, not a move
        {'Q', KEY, false, ListKey::None},
        {POV_BUTTON_BASE, JOYSTICK_0, false, ListKey::Up},
        {POV_BUTTON_BASE + 2, JOYSTICK_0, true, ListKey::Down},
        {7, JOYSTICK_0, false, ListKey::Choose},  // player 1's NEXT button
        {4, JOYSTICK_0, false, ListKey::None},
        {POV_BUTTON_BASE, JOYSTICK_1, false, ListKey::None},  // player 2's pad
        {VK_ESCAPE, JOYSTICK_0, false, ListKey::None},        // button 27 is no Escape
    };
    // The cases share one ListInput. Key-downs never touch stickSide_, so their order does not
    // matter.
    for (const Case& c : cases)
        EXPECT_EQ(input.Read(WM_KEYDOWN, c.wParam, c.lParam, c.typing), c.expected)
            << "wParam " << c.wParam << " lParam " << c.lParam << " typing " << c.typing;
    // Only WM_KEYDOWN and WM_USER produce steps, so a key-up gives None.
    EXPECT_EQ(input.Read(WM_KEYUP, VK_UP, KEY), ListKey::None);
}

TEST_F(ListInputTest, StickMovesOncePerPush)
{
    EXPECT_EQ(Stick(0, 1000), ListKey::Down);
    // 900 is still past the dead zone on the same side, so there is no step.
    EXPECT_EQ(Stick(0, 900), ListKey::None);  // still held
    EXPECT_EQ(Stick(0, -1000), ListKey::Up);  // straight across
    EXPECT_EQ(Stick(0, 0), ListKey::None);
    EXPECT_EQ(Stick(0, -1000), ListKey::Up);
    // Joystick 1 is refused before its side is stored.
    EXPECT_EQ(Stick(1, 1000), ListKey::None);  // player 2's stick
}

}  // namespace
