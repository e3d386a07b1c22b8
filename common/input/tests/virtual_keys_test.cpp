/*
 * Checks the virtual-key table from both of its lookups: an SDL scancode and an evdev code for the
 * same physical key must give the same virtual key. Expected values are built from SDL's and the
 * kernel header's named constants, so the table's literal evdev numbers are compared against those
 * names. A separate test walks the whole table for codes that appear twice.
 */
#include "common/input/virtual_keys.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <set>

namespace {

// Lookups return the first match, so a repeated scancode or evdev code would hide a later row;
// only Shift, Ctrl, Alt and Enter may have two physical keys each.
TEST(VirtualKeyTable, EachPhysicalKeyOnceAndEachCodeOnceSaveTheDoubledKeys)
{
    std::set<int> scancodes;
    std::set<int> evdevCodes;
    std::map<int, int> rowsPerVk;
    for (const VirtualKeyRow& row : VirtualKeyTable()) {
        EXPECT_TRUE(scancodes.insert(row.sdlScancode).second) << "scancode " << row.sdlScancode;
        EXPECT_TRUE(evdevCodes.insert(row.evdevCode).second) << "evdev " << row.evdevCode;
        EXPECT_GT(row.vk, 0);
        // Virtual keys must fit 1..255.
        EXPECT_LT(row.vk, 256);
        ++rowsPerVk[row.vk];
    }
    for (auto [vk, rows] : rowsPerVk) {
        const bool doubled = vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_RETURN;
        EXPECT_EQ(rows, doubled ? 2 : 1) << "vk " << vk;
    }
}

// Each row: the virtual key, then the same key as SDL and as evdev name it.
struct Key {
    int vk;
    int sdlScancode;
    int evdevCode;
};

// Checks both directions for one key; a failure names the side that broke.
void ExpectBothWays(const Key& key)
{
    EXPECT_EQ(VirtualKeyFromScancode(key.sdlScancode), key.vk) << "scancode " << key.sdlScancode;
    EXPECT_EQ(VirtualKeyFromEvdev(key.evdevCode), key.vk) << "evdev " << key.evdevCode;
}

TEST(VirtualKeyTable, LettersDigitsFunctionKeysAndArrows)
{
    // The evdev codes of the letters are not in alphabetical order, so they are listed, while
    // SDL's letter scancodes are taken as contiguous from SDL_SCANCODE_A.
    const int letterEvdev[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                 KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                 KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    for (int i = 0; i < 26; ++i)
        ExpectBothWays({'A' + i, SDL_SCANCODE_A + i, letterEvdev[i]});

    // SDL and evdev both run 1..9 then 0.
    for (int i = 0; i < 9; ++i)
        ExpectBothWays({'1' + i, SDL_SCANCODE_1 + i, KEY_1 + i});
    ExpectBothWays({'0', SDL_SCANCODE_0, KEY_0});

    // F13 to F24 follow F12 in the virtual keys but not in SDL or evdev.
    const int functionEvdev[24] = {KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
                                   KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
                                   KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};
    for (int i = 0; i < 12; ++i)
        ExpectBothWays({VK_F1 + i, SDL_SCANCODE_F1 + i, functionEvdev[i]});
    // From F13 on, the SDL offset restarts at SDL_SCANCODE_F13.
    for (int i = 12; i < 24; ++i)
        ExpectBothWays({VK_F1 + i, SDL_SCANCODE_F13 + i - 12, functionEvdev[i]});
    EXPECT_EQ(VK_F1 + 11, VK_F12);

    for (const Key& key : {Key{VK_LEFT, SDL_SCANCODE_LEFT, KEY_LEFT}, Key{VK_UP, SDL_SCANCODE_UP, KEY_UP},
                           Key{VK_RIGHT, SDL_SCANCODE_RIGHT, KEY_RIGHT},
                           Key{VK_DOWN, SDL_SCANCODE_DOWN, KEY_DOWN}})
        ExpectBothWays(key);
}

TEST(VirtualKeyTable, KeypadAndTheDoubledModifiers)
{
    const int keypadEvdev[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                 KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
    // SDL's keypad runs 1..9 then 0.
    ExpectBothWays({VK_NUMPAD0, SDL_SCANCODE_KP_0, KEY_KP0});
    // For i = 1 the SDL side is KP_1 + 0, since SDL's keypad 0 comes after 9, while the evdev
    // array is indexed by digit.
    for (int i = 1; i <= 9; ++i)
        ExpectBothWays({VK_NUMPAD0 + i, SDL_SCANCODE_KP_1 + i - 1, keypadEvdev[i]});

    const Key keys[] = {
        {VK_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
        {VK_ADD, SDL_SCANCODE_KP_PLUS, KEY_KPPLUS},
        {VK_SUBTRACT, SDL_SCANCODE_KP_MINUS, KEY_KPMINUS},
        {VK_DECIMAL, SDL_SCANCODE_KP_PERIOD, KEY_KPDOT},
        {VK_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KEY_KPSLASH},
        {VK_RETURN, SDL_SCANCODE_RETURN, KEY_ENTER},
        {VK_RETURN, SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
        {VK_SHIFT, SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
        {VK_SHIFT, SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
        {VK_CONTROL, SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},
        {VK_CONTROL, SDL_SCANCODE_RCTRL, KEY_RIGHTCTRL},
        {VK_MENU, SDL_SCANCODE_LALT, KEY_LEFTALT},
        {VK_MENU, SDL_SCANCODE_RALT, KEY_RIGHTALT},
        {VK_ESCAPE, SDL_SCANCODE_ESCAPE, KEY_ESC},
        {VK_SPACE, SDL_SCANCODE_SPACE, KEY_SPACE},
    };
    for (const Key& key : keys)
        ExpectBothWays(key);
}

TEST(VirtualKeyTable, KeysWithoutACodeGiveZero)
{
    // Codes outside the table, unknown, reserved or media keys, give 0 rather than some nearby
    // key.
    EXPECT_EQ(VirtualKeyFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(VirtualKeyFromScancode(SDL_SCANCODE_AUDIOPLAY), 0);
    EXPECT_EQ(VirtualKeyFromEvdev(KEY_RESERVED), 0);
    EXPECT_EQ(VirtualKeyFromEvdev(KEY_PLAYPAUSE), 0);
}

}  // namespace
