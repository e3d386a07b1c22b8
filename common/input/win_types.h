#pragma once
// The few window-message types and numbers both programs use. A window is a
// receiver with a procedure; SendMessage calls it synchronously, as the
// joystick poll and the title menu's stick handling require.
#include <cstdint>

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct WindowHandle;
using HWND = WindowHandle*;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WindowHandle {
    WNDPROC proc = nullptr;
    void* native = nullptr;  // SDL_Window* in the game, the dialog in the settings tool
    // Whether the window is the one in front; null counts as always (tests).
    bool (*inForeground)(void* native) = nullptr;
};

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Calls the receiver's procedure at once; 0 when there is no receiver.
inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return window && window->proc ? window->proc(window, message, wParam, lParam) : 0;
}

// A message's lParam packs a client position as x | y << 16.
inline LPARAM MakePointParam(int x, int y)
{
    return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
}
inline int PointParamX(LPARAM lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
inline int PointParamY(LPARAM lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }
