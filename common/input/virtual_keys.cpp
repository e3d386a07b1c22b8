/*
 * Holds one table pairing each physical key's virtual-key code with its SDL scancode and its evdev
 * code, and answers lookups by scanning it. The scancode and evdev lookups return the vk of the
 * first row whose column matches, so each code must appear only once, while a virtual key may
 * appear in several rows. Character lookup works without the table, from Latin letters and a small
 * punctuation list whose codes equal those of the punctuation rows.
 */
#include "common/input/virtual_keys.h"

#include <SDL_scancode.h>

#include <utility>

namespace {

// Both Shift, Ctrl and Alt keys give the generic code, as key messages do.
constexpr VirtualKeyRow rows[] = {
    {'A', SDL_SCANCODE_A, 30}, {'B', SDL_SCANCODE_B, 48}, {'C', SDL_SCANCODE_C, 46},
    {'D', SDL_SCANCODE_D, 32}, {'E', SDL_SCANCODE_E, 18}, {'F', SDL_SCANCODE_F, 33},
    {'G', SDL_SCANCODE_G, 34}, {'H', SDL_SCANCODE_H, 35}, {'I', SDL_SCANCODE_I, 23},
    {'J', SDL_SCANCODE_J, 36}, {'K', SDL_SCANCODE_K, 37}, {'L', SDL_SCANCODE_L, 38},
    {'M', SDL_SCANCODE_M, 50}, {'N', SDL_SCANCODE_N, 49}, {'O', SDL_SCANCODE_O, 24},
    {'P', SDL_SCANCODE_P, 25}, {'Q', SDL_SCANCODE_Q, 16}, {'R', SDL_SCANCODE_R, 19},
    {'S', SDL_SCANCODE_S, 31}, {'T', SDL_SCANCODE_T, 20}, {'U', SDL_SCANCODE_U, 22},
    {'V', SDL_SCANCODE_V, 47}, {'W', SDL_SCANCODE_W, 17}, {'X', SDL_SCANCODE_X, 45},
    {'Y', SDL_SCANCODE_Y, 21}, {'Z', SDL_SCANCODE_Z, 44},
    {'0', SDL_SCANCODE_0, 11}, {'1', SDL_SCANCODE_1, 2}, {'2', SDL_SCANCODE_2, 3},
    {'3', SDL_SCANCODE_3, 4}, {'4', SDL_SCANCODE_4, 5}, {'5', SDL_SCANCODE_5, 6},
    {'6', SDL_SCANCODE_6, 7}, {'7', SDL_SCANCODE_7, 8}, {'8', SDL_SCANCODE_8, 9},
    {'9', SDL_SCANCODE_9, 10},
    {VK_F1 + 0, SDL_SCANCODE_F1, 59}, {VK_F1 + 1, SDL_SCANCODE_F2, 60},
    {VK_F1 + 2, SDL_SCANCODE_F3, 61}, {VK_F1 + 3, SDL_SCANCODE_F4, 62},
    {VK_F1 + 4, SDL_SCANCODE_F5, 63}, {VK_F1 + 5, SDL_SCANCODE_F6, 64},
    {VK_F1 + 6, SDL_SCANCODE_F7, 65}, {VK_F1 + 7, SDL_SCANCODE_F8, 66},
    {VK_F1 + 8, SDL_SCANCODE_F9, 67}, {VK_F1 + 9, SDL_SCANCODE_F10, 68},
    {VK_F1 + 10, SDL_SCANCODE_F11, 87}, {VK_F1 + 11, SDL_SCANCODE_F12, 88},
    {VK_F1 + 12, SDL_SCANCODE_F13, 183}, {VK_F1 + 13, SDL_SCANCODE_F14, 184},
    {VK_F1 + 14, SDL_SCANCODE_F15, 185}, {VK_F1 + 15, SDL_SCANCODE_F16, 186},
    {VK_F1 + 16, SDL_SCANCODE_F17, 187}, {VK_F1 + 17, SDL_SCANCODE_F18, 188},
    {VK_F1 + 18, SDL_SCANCODE_F19, 189}, {VK_F1 + 19, SDL_SCANCODE_F20, 190},
    {VK_F1 + 20, SDL_SCANCODE_F21, 191}, {VK_F1 + 21, SDL_SCANCODE_F22, 192},
    {VK_F1 + 22, SDL_SCANCODE_F23, 193}, {VK_F1 + 23, SDL_SCANCODE_F24, 194},
    {VK_LEFT, SDL_SCANCODE_LEFT, 105}, {VK_UP, SDL_SCANCODE_UP, 103},
    {VK_RIGHT, SDL_SCANCODE_RIGHT, 106}, {VK_DOWN, SDL_SCANCODE_DOWN, 108},
    {VK_RETURN, SDL_SCANCODE_RETURN, 28}, {VK_RETURN, SDL_SCANCODE_KP_ENTER, 96},
    {VK_SPACE, SDL_SCANCODE_SPACE, 57}, {VK_ESCAPE, SDL_SCANCODE_ESCAPE, 1},
    {VK_TAB, SDL_SCANCODE_TAB, 15}, {VK_BACK, SDL_SCANCODE_BACKSPACE, 14},
    {VK_SHIFT, SDL_SCANCODE_LSHIFT, 42}, {VK_SHIFT, SDL_SCANCODE_RSHIFT, 54},
    {VK_CONTROL, SDL_SCANCODE_LCTRL, 29}, {VK_CONTROL, SDL_SCANCODE_RCTRL, 97},
    {VK_MENU, SDL_SCANCODE_LALT, 56}, {VK_MENU, SDL_SCANCODE_RALT, 100},
    {VK_PAUSE, SDL_SCANCODE_PAUSE, 119}, {VK_CAPITAL, SDL_SCANCODE_CAPSLOCK, 58},
    {VK_PRIOR, SDL_SCANCODE_PAGEUP, 104}, {VK_NEXT, SDL_SCANCODE_PAGEDOWN, 109},
    {VK_END, SDL_SCANCODE_END, 107}, {VK_HOME, SDL_SCANCODE_HOME, 102},
    {VK_SNAPSHOT, SDL_SCANCODE_PRINTSCREEN, 99}, {VK_INSERT, SDL_SCANCODE_INSERT, 110},
    {VK_DELETE, SDL_SCANCODE_DELETE, 111},
    {0x5B, SDL_SCANCODE_LGUI, 125}, {0x5C, SDL_SCANCODE_RGUI, 126},
    {0x5D, SDL_SCANCODE_APPLICATION, 127},
    {VK_NUMPAD0 + 0, SDL_SCANCODE_KP_0, 82}, {VK_NUMPAD0 + 1, SDL_SCANCODE_KP_1, 79},
    {VK_NUMPAD0 + 2, SDL_SCANCODE_KP_2, 80}, {VK_NUMPAD0 + 3, SDL_SCANCODE_KP_3, 81},
    {VK_NUMPAD0 + 4, SDL_SCANCODE_KP_4, 75}, {VK_NUMPAD0 + 5, SDL_SCANCODE_KP_5, 76},
    {VK_NUMPAD0 + 6, SDL_SCANCODE_KP_6, 77}, {VK_NUMPAD0 + 7, SDL_SCANCODE_KP_7, 71},
    {VK_NUMPAD0 + 8, SDL_SCANCODE_KP_8, 72}, {VK_NUMPAD0 + 9, SDL_SCANCODE_KP_9, 73},
    {VK_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 55}, {VK_ADD, SDL_SCANCODE_KP_PLUS, 78},
    {VK_SEPARATOR, SDL_SCANCODE_KP_COMMA, 121}, {VK_SUBTRACT, SDL_SCANCODE_KP_MINUS, 74},
    {VK_DECIMAL, SDL_SCANCODE_KP_PERIOD, 83}, {VK_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 98},
    {VK_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR, 69}, {VK_SCROLL, SDL_SCANCODE_SCROLLLOCK, 70},
    // The punctuation keys of a US layout, by their OEM codes.
    {0xBA, SDL_SCANCODE_SEMICOLON, 39}, {0xBB, SDL_SCANCODE_EQUALS, 13},
    {0xBC, SDL_SCANCODE_COMMA, 51}, {0xBD, SDL_SCANCODE_MINUS, 12},
    {0xBE, SDL_SCANCODE_PERIOD, 52}, {0xBF, SDL_SCANCODE_SLASH, 53},
    {0xC0, SDL_SCANCODE_GRAVE, 41}, {0xDB, SDL_SCANCODE_LEFTBRACKET, 26},
    {0xDC, SDL_SCANCODE_BACKSLASH, 43}, {0xDD, SDL_SCANCODE_RIGHTBRACKET, 27},
    {0xDE, SDL_SCANCODE_APOSTROPHE, 40}, {0xE2, SDL_SCANCODE_NONUSBACKSLASH, 86},
};

// Unshifted punctuation of a US keyboard and the OEM codes of its keys.
constexpr std::pair<char, int> punctuation[] = {
    {';', 0xBA}, {'=', 0xBB}, {',', 0xBC}, {'-', 0xBD}, {'.', 0xBE}, {'/', 0xBF},
    {'`', 0xC0}, {'[', 0xDB}, {'\\', 0xDC}, {']', 0xDD}, {'\'', 0xDE},
};

}  // namespace

// A lowercase letter maps by offset, so 'q' gives 'q' - 'a' + 'A' = 'Q', 81. Digits, shifted
// punctuation such as ':' and every other character give 0.
int VirtualKeyFromCharacter(int character)
{
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 'A';
    if (character >= 'A' && character <= 'Z')
        return character;
    // These codes equal the vk of the matching punctuation rows, so a typed ';' and the physical
    // key both give 0xBA.
    for (const auto& [typed, vk] : punctuation)
        if (character == typed)
            return vk;
    return 0;
}

// The span views the static array and stays valid for the whole program; the tests walk it to
// check that codes are unique.
std::span<const VirtualKeyRow> VirtualKeyTable()
{
    return rows;
}

// Linear scan where the first match wins. 0 for any code the table lacks, SDL_SCANCODE_UNKNOWN
// included.
int VirtualKeyFromScancode(int sdlScancode)
{
    for (const VirtualKeyRow& row : rows)
        if (row.sdlScancode == sdlScancode)
            return row.vk;
    return 0;
}

// The same scan on the evdev column; the two lookups agree only because both codes sit in the same
// row.
int VirtualKeyFromEvdev(int evdevCode)
{
    for (const VirtualKeyRow& row : rows)
        if (row.evdevCode == evdevCode)
            return row.vk;
    return 0;
}
