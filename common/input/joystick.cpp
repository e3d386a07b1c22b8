#include "common/input/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstring>
#include <vector>

unsigned g_joystickCount = 0;
JoyState g_joyState[2];

namespace {

constexpr std::uint32_t POV_CENTRED = 0xFFFFFFFF;
constexpr std::uint8_t BUTTON_DOWN = 0x80;
constexpr int MAX_AXIS_VALUE = 1000;

HWND receiver = nullptr;
bool subsystemStarted = false;
SDL_Joystick* g_joysticks[2] = {};
SDL_JoystickGUID slotGuid[2] = {};
std::uint8_t g_joyButtonEdge[2][JOY_BUTTON_COUNT] = {};
// The devices attached when a slot's joystick was found missing: none of
// them can be that joystick coming back.
std::vector<SDL_JoystickID> presentWhenLost[2];
bool lost[2] = {};
bool receiverWasAway = false;
JoystickFeed feed = nullptr;
HWND feedReceiver = nullptr;
JoystickTap tap = nullptr;

std::int32_t ScaleAxis(Sint16 value)
{
    // -32768..32767 onto -1000..1000, rounded, with SDL's centre 0 staying 0.
    const std::int32_t span = 2 * MAX_AXIS_VALUE;
    return (span * (value + 32768) + 32767) / 65535 - MAX_AXIS_VALUE;
}

std::uint32_t HatAngle(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return POV_CENTRED;
    }
}

void ReadState(SDL_Joystick* joystick, JoyState& state)
{
    const int axes = SDL_JoystickNumAxes(joystick);
    state.lX = axes > 0 ? ScaleAxis(SDL_JoystickGetAxis(joystick, 0)) : 0;
    state.lY = axes > 1 ? ScaleAxis(SDL_JoystickGetAxis(joystick, 1)) : 0;
    const int hats = SDL_JoystickNumHats(joystick);
    for (int k = 0; k < 4; ++k)
        state.rgdwPOV[k] = k < hats ? HatAngle(SDL_JoystickGetHat(joystick, k)) : POV_CENTRED;
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < JOY_BUTTON_COUNT; ++b)
        state.rgbButtons[b] = b < buttons && SDL_JoystickGetButton(joystick, b) ? BUTTON_DOWN : 0;
}

void SetHatButton(JoyState& state, int button, bool pressed)
{
    std::uint8_t& byte = state.rgbButtons[button];
    byte = pressed ? static_cast<std::uint8_t>(byte | BUTTON_DOWN) : 0;
}

// Each hat shows as four buttons; a diagonal presses both neighbours.
void PressHatButtons(JoyState& state)
{
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t v = state.rgdwPOV[k];
        if (v == POV_CENTRED)
            continue;
        const int up = POV_BUTTON_BASE + 4 * k;
        SetHatButton(state, up, v <= 4500 || v >= 31500);
        SetHatButton(state, up + 1, v >= 4500 && v <= 13500);
        SetHatButton(state, up + 2, v >= 13500 && v <= 22500);
        SetHatButton(state, up + 3, v >= 22500 && v <= 31500);
    }
}

void SendButtonChanges(int j, const JoyState& previous, HWND to)
{
    const JoyState& state = g_joyState[j];
    for (int b = 0; b < JOY_BUTTON_COUNT; ++b) {
        if (state.rgbButtons[b] == previous.rgbButtons[b])
            continue;
        const UINT message = (state.rgbButtons[b] & BUTTON_DOWN) ? WM_KEYDOWN : WM_KEYUP;
        SendMessage(to, message, static_cast<WPARAM>(b), j | JOYSTICK_MESSAGE_FLAG);
    }
}

void TakeReading(int j, const JoyState& reading, HWND to)
{
    if (tap)
        tap(j, reading);
    const JoyState previous = g_joyState[j];
    g_joyState[j] = reading;
    SendMessage(to, WM_USER, static_cast<WPARAM>(j), reinterpret_cast<LPARAM>(&g_joyState[j]));
    PressHatButtons(g_joyState[j]);
    SendButtonChanges(j, previous, to);
}

bool SameGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b)
{
    return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

bool IsOpenInOtherSlot(int j, SDL_JoystickID id)
{
    SDL_Joystick* other = g_joysticks[1 - j];
    return other && SDL_JoystickInstanceID(other) == id;
}

std::vector<SDL_JoystickID> AttachedDevices()
{
    std::vector<SDL_JoystickID> ids;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        ids.push_back(SDL_JoystickGetDeviceInstanceID(i));
    return ids;
}

// A joystick that was unplugged comes back as a new SDL device of the same
// kind; the same model plugged in anew cannot be told from it.
void Reacquire(int j)
{
    if (!lost[j]) {
        lost[j] = true;
        presentWhenLost[j] = AttachedDevices();
        return;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::ranges::find(presentWhenLost[j], id) != presentWhenLost[j].end())
            continue;
        if (!SameGuid(SDL_JoystickGetDeviceGUID(i), slotGuid[j]) || IsOpenInOtherSlot(j, id))
            continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick)
            continue;
        SDL_JoystickClose(g_joysticks[j]);
        g_joysticks[j] = joystick;
        lost[j] = false;
        return;
    }
}

// Opens devices in SDL's order. The search ends once a joystick is opened
// after two or more devices were offered, failed ones counting too.
void OpenJoysticks()
{
    unsigned offered = 0;
    const int devices = SDL_NumJoysticks();
    for (int i = 0; i < devices; ++i) {
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        ++offered;
        if (!joystick)
            continue;
        slotGuid[g_joystickCount] = SDL_JoystickGetGUID(joystick);
        g_joysticks[g_joystickCount++] = joystick;
        if (offered >= 2)
            break;
    }
}

}  // namespace

bool InitInput(HWND window)
{
    receiver = window;
    g_joystickCount = 0;
    std::ranges::fill(g_joyState, JoyState{});
    std::memset(g_joyButtonEdge, 0, sizeof g_joyButtonEdge);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        std::fprintf(stderr, "No joysticks: %s\n", SDL_GetError());
        return false;
    }
    subsystemStarted = true;
    // The poll reads the devices itself; queued joystick events would pile up
    // unread in a program whose event loop is not SDL's.
    SDL_JoystickEventState(SDL_IGNORE);
    OpenJoysticks();
    return true;
}

void PollJoysticks()
{
    if (feed) {
        JoyState reading;
        for (int j = 0; j < 2 && feed(j, reading); ++j)
            TakeReading(j, reading, feedReceiver);
        return;
    }
    if (!subsystemStarted)
        return;
    SDL_JoystickUpdate();
    // The joysticks belong to the window in front: while another window is,
    // nothing is read or sent, and the first frame back only takes them again.
    if (receiver && receiver->inForeground && !receiver->inForeground(receiver->native)) {
        receiverWasAway = true;
        return;
    }
    if (std::exchange(receiverWasAway, false))
        return;
    for (int j = 0; j < 2; ++j) {
        SDL_Joystick* joystick = g_joysticks[j];
        if (!joystick)
            return;
        // An absent joystick ends the frame's poll; its state keeps the last
        // good reading.
        if (!SDL_JoystickGetAttached(joystick)) {
            Reacquire(j);
            return;
        }
        JoyState reading;
        ReadState(joystick, reading);
        TakeReading(j, reading, receiver);
    }
}

std::uint8_t GetJoyButtonState(int joystick, int button)
{
    if (joystick < 0 || static_cast<unsigned>(joystick) >= g_joystickCount || button < 0 ||
        button >= JOY_BUTTON_COUNT)
        return 0;
    std::uint8_t& edge = g_joyButtonEdge[joystick][button];
    if (g_joyState[joystick].rgbButtons[button] == 0)
        edge = 0;
    else
        edge = edge != 0 ? 3 : 1;
    return edge;
}

void SetJoystickFeed(JoystickFeed newFeed, HWND window)
{
    feed = newFeed;
    feedReceiver = window;
}

void SetJoystickTap(JoystickTap newTap)
{
    tap = newTap;
}

void ReleaseInput()
{
    for (SDL_Joystick*& joystick : g_joysticks) {
        if (joystick)
            SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    g_joystickCount = 0;
    std::ranges::fill(lost, false);
    receiverWasAway = false;
    receiver = nullptr;
    if (subsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    subsystemStarted = false;
}
