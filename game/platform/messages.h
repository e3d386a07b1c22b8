#pragma once
// The window-message layer of the game: SDL events become the messages the
// screens know (key codes are Windows virtual-key codes), with key states and
// the cursor as of the messages retrieved so far. With no window at all,
// tests set key states and the cursor themselves and call the screens.
#include "common/input/win_types.h"

// The media player's notice that its events wait (posted from its thread).
constexpr UINT WM_MEDIA_EVENT = WM_APP + 1;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct POINT {
    int x = 0;
    int y = 0;
    bool operator==(const POINT&) const = default;
};

// The game's one window; set by the shell once it is created.
extern HWND g_hwnd;

// The window that receives translated SDL events; set by the shell.
void SetMessageWindow(HWND window);

// Takes one pending message off the queue (posted messages first, then SDL
// events), updating key states and the cursor. False when none is pending.
bool PeekMessage(MSG* msg);
// Hands a retrieved message to its window's procedure.
LRESULT DispatchMessage(const MSG* msg);

// Queues WM_QUIT; the frame loop ends when it retrieves it.
void PostQuitMessage(int exitCode);
// Queues a message for the window. Safe from any thread.
void PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the window to go away: WM_DESTROY follows, synchronously.
void DestroyWindow(HWND window);
// The default handling of a message: Alt+F4 closes the window; else nothing, 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// High bit (0x8000, negative as a short) while the key or mouse button
// (VK_LBUTTON 1, VK_RBUTTON 2) is down.
short GetKeyState(int virtualKey);
// Sets a key's state, as the messages do; tests use it to hold keys.
void SetKeyState(int virtualKey, bool down);
// Releases every key and button.
void ResetKeyStates();

// The cursor in client pixels of the 800 x 600 picture.
POINT GetCursorClientPos();
void SetCursorClientPos(int x, int y);
