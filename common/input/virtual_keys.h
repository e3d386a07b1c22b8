#pragma once
// Windows virtual-key codes, the numbers the settings file stores, and the
// table that maps physical keys to them. The game looks keys up by SDL
// scancode, the settings tool by the Linux evdev code of its native key
// events; one table keeps the two in agreement.
#include <cstddef>
#include <span>

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F4 = 0x73;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;

// One physical key. sdlScancode is an SDL_Scancode value, evdevCode a Linux
// input event code (the X11 keycode less 8).
struct VirtualKeyRow {
    int vk;
    int sdlScancode;
    int evdevCode;
};

std::span<const VirtualKeyRow> VirtualKeyTable();

// The code a key gets from what it types in the current layout, as key
// messages give it: a Latin letter its capital (65..90), the punctuation of
// the US keyboard its OEM code. 0 for any other character; such a key then
// goes by its position.
int VirtualKeyFromCharacter(int character);

// The virtual-key code of a physical key, 0 when the key has none.
int VirtualKeyFromScancode(int sdlScancode);
int VirtualKeyFromEvdev(int evdevCode);
