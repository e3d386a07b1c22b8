#include "game/platform/messages.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>

#include "common/input/virtual_keys.h"

HWND g_hwnd = nullptr;

namespace {

constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONUP = 0x0205;
// Key-up messages carry "was down" and "being released" as key messages do.
constexpr LPARAM KEY_UP_FLAGS = LPARAM{1} | (LPARAM{3} << 30);
constexpr LPARAM KEY_REPEAT_FLAG = LPARAM{1} << 30;

HWND messageWindow = nullptr;
std::array<bool, 256> keyDown{};
// The code each physical key gave when pressed, 0 while it is up. A code of two
// keys (either Shift) is down while one is, and a key lets go of the code it
// pressed even if the layout changed meanwhile.
std::array<std::uint8_t, SDL_NUM_SCANCODES> heldCode{};
POINT cursor;

std::mutex postedLock;
std::deque<MSG> posted;  // messages posted while SDL's event queue is not running

Uint32 postedEventType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

bool TakePosted(MSG* msg)
{
    std::lock_guard lock(postedLock);
    if (posted.empty())
        return false;
    *msg = posted.front();
    posted.pop_front();
    return true;
}

MSG Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    return MSG{messageWindow, message, wParam, lParam};
}

bool AnyKeyHolds(int vk)
{
    return std::ranges::find(heldCode, vk) != heldCode.end();
}

// Letters and punctuation go by what the key types in the current layout, as
// key messages do; every other key by its position.
int CodeOfKey(const SDL_Keysym& key)
{
    const int typed = VirtualKeyFromCharacter(key.sym);
    return typed != 0 ? typed : VirtualKeyFromScancode(key.scancode);
}

// Alt itself, keys pressed or released while Alt (without Ctrl) is held, and
// F10 are system keys: they go to the window's default handling, not to the
// screens, so Alt+F4 closes the window and never drops a piece.
bool IsSystemKey(int vk)
{
    return vk == VK_F10 || (keyDown[VK_MENU] && !keyDown[VK_CONTROL]);
}

MSG KeyMessage(const SDL_KeyboardEvent& key, int vk)
{
    const bool down = key.type == SDL_KEYDOWN;
    // Alt's own release still counts as a system key, so its state is read
    // before a key-up and after a key-down.
    const bool systemUp = !down && IsSystemKey(vk);
    heldCode[key.keysym.scancode] = down ? static_cast<std::uint8_t>(vk) : 0;
    SetKeyState(vk, down || AnyKeyHolds(vk));
    if (down)
        return Message(IsSystemKey(vk) ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk),
                       key.repeat ? 1 | KEY_REPEAT_FLAG : 1);
    return Message(systemUp ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), KEY_UP_FLAGS);
}

// Turns one SDL event into a message; false for events the screens don't see.
bool Translate(const SDL_Event& event, MSG* msg)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Scancode scancode = event.key.keysym.scancode;
        if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
            return false;
        const int held = event.type == SDL_KEYUP ? heldCode[scancode] : 0;
        const int vk = held != 0 ? held : CodeOfKey(event.key.keysym);
        if (vk == 0)
            return false;
        *msg = KeyMessage(event.key, vk);
        return true;
    }
    case SDL_MOUSEMOTION:
        SetCursorClientPos(event.motion.x, event.motion.y);
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        SetCursorClientPos(event.button.x, event.button.y);
        const LPARAM where = MakePointParam(event.button.x, event.button.y);
        if (event.button.button == SDL_BUTTON_LEFT) {
            SetKeyState(VK_LBUTTON, down);
            *msg = Message(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, where);
            return true;
        }
        if (event.button.button == SDL_BUTTON_RIGHT) {
            SetKeyState(VK_RBUTTON, down);
            *msg = Message(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, where);
            return true;
        }
        // The other buttons send no message but hold a key state, so that an
        // action the settings tool bound to one of them works.
        if (event.button.button == SDL_BUTTON_MIDDLE)
            SetKeyState(VK_MBUTTON, down);
        else if (event.button.button == SDL_BUTTON_X1)
            SetKeyState(VK_XBUTTON1, down);
        else if (event.button.button == SDL_BUTTON_X2)
            SetKeyState(VK_XBUTTON2, down);
        return false;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            *msg = Message(WM_CLOSE, 0, 0);
            return true;
        }
        // Keys released while another window had the focus never send key-ups.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            ResetKeyStates();
        return false;
    case SDL_QUIT:
        *msg = Message(WM_CLOSE, 0, 0);
        return true;
    default:
        if (event.type == postedEventType()) {
            *msg = Message(static_cast<UINT>(event.user.code),
                           reinterpret_cast<WPARAM>(event.user.data1),
                           reinterpret_cast<LPARAM>(event.user.data2));
            return true;
        }
        return false;
    }
}

}  // namespace

void SetMessageWindow(HWND window)
{
    messageWindow = window;
}

bool PeekMessage(MSG* msg)
{
    if (TakePosted(msg))
        return true;
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (Translate(event, msg))
            return true;
    return false;
}

LRESULT DispatchMessage(const MSG* msg)
{
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard lock(postedLock);
    posted.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

void PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (SDL_WasInit(SDL_INIT_EVENTS) && postedEventType() != static_cast<Uint32>(-1)) {
        SDL_Event event{};
        event.type = postedEventType();
        event.user.code = static_cast<Sint32>(message);
        event.user.data1 = reinterpret_cast<void*>(wParam);
        event.user.data2 = reinterpret_cast<void*>(lParam);
        if (SDL_PushEvent(&event) == 1)
            return;
    }
    std::lock_guard lock(postedLock);
    posted.push_back(MSG{window, message, wParam, lParam});
}

void DestroyWindow(HWND window)
{
    SendMessage(window, WM_DESTROY, 0, 0);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_SYSKEYDOWN && wParam == VK_F4)
        SendMessage(window, WM_CLOSE, 0, 0);
    return 0;
}

short GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey >= static_cast<int>(keyDown.size()))
        return 0;
    return keyDown[static_cast<std::size_t>(virtualKey)] ? static_cast<short>(0x8000) : 0;
}

void SetKeyState(int virtualKey, bool down)
{
    if (virtualKey >= 0 && virtualKey < static_cast<int>(keyDown.size()))
        keyDown[static_cast<std::size_t>(virtualKey)] = down;
}

void ResetKeyStates()
{
    keyDown.fill(false);
    heldCode.fill(0);
}

POINT GetCursorClientPos()
{
    return cursor;
}

void SetCursorClientPos(int x, int y)
{
    cursor = POINT{x, y};
}
