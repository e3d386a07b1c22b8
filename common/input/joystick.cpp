#include "common/input/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

JoystickBoard g_joystickBoard;
unsigned& g_joystickCount = g_joystickBoard.count;
JoyState (&g_joyState)[2] = g_joystickBoard.state;

namespace {

constexpr std::uint32_t POV_CENTRED = 0xFFFFFFFF;
constexpr std::uint8_t BUTTON_DOWN = 0x80;
constexpr int MAX_AXIS_VALUE = 1000;

HWND receiver = nullptr;
bool subsystemStarted = false;
// Slot j holds joystick number j, the number config.ini uses. A slot below
// g_joystickCount whose handle is null keeps its place for the joystick that
// was unplugged from it.
SDL_Joystick* g_joysticks[2] = {};
std::uint8_t g_joyButtonEdge[2][JOY_BUTTON_COUNT] = {};
bool receiverWasAway = false;
// SDL numbers devices upwards as they arrive: any above this one is new.
SDL_JoystickID newestDevice = -1;

// What tells a joystick coming back from another one. SDL gives a fresh
// device number on every plug; the GUID names the model and the serial, where
// the device reports one, the unit. The device path is left out: Linux hands
// event nodes to whatever is plugged in next.
struct Identity {
    SDL_JoystickGUID guid{};
    std::string serial;
    bool operator==(const Identity& other) const
    {
        return std::memcmp(guid.data, other.guid.data, sizeof guid.data) == 0 && serial == other.serial;
    }
};
Identity slotOwner[2];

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

void SendButtonChanges(int j, const JoyState& state, const JoyState& previous, HWND to)
{
    for (int b = 0; b < JOY_BUTTON_COUNT; ++b) {
        if (state.rgbButtons[b] == previous.rgbButtons[b])
            continue;
        const UINT message = (state.rgbButtons[b] & BUTTON_DOWN) ? WM_KEYDOWN : WM_KEYUP;
        SendMessage(to, message, static_cast<WPARAM>(b), j | JOYSTICK_MESSAGE_FLAG);
    }
}

Identity IdentityOf(SDL_Joystick* joystick)
{
    const char* serial = SDL_JoystickGetSerial(joystick);
    return {SDL_JoystickGetGUID(joystick), serial ? serial : ""};
}

void PutInSlot(int j, SDL_Joystick* joystick)
{
    if (g_joysticks[j])
        SDL_JoystickClose(g_joysticks[j]);
    g_joysticks[j] = joystick;
    slotOwner[j] = IdentityOf(joystick);
    g_joystickCount = std::max(g_joystickCount, static_cast<unsigned>(j) + 1);
}

bool SlotIsAway(int j)
{
    return static_cast<unsigned>(j) < g_joystickCount &&
           (!g_joysticks[j] || !SDL_JoystickGetAttached(g_joysticks[j]));
}

// A joystick coming back takes the slot it left. A new one takes the first
// slot never used, and only when both are used the first whose joystick is
// gone, so that an unplugged one keeps its number as long as it can.
int SlotFor(const Identity& who)
{
    for (int j = 0; j < 2; ++j)
        if (SlotIsAway(j) && slotOwner[j] == who)
            return j;
    if (g_joystickCount < 2)
        return static_cast<int>(g_joystickCount);
    for (int j = 0; j < 2; ++j)
        if (SlotIsAway(j))
            return j;
    return -1;
}

// Gives the devices plugged in since the last poll a slot, while one is free.
void TakeArrivals()
{
    SDL_JoystickID newest = newestDevice;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id <= newestDevice)
            continue;
        newest = std::max(newest, id);
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick)
            continue;
        const int slot = SlotFor(IdentityOf(joystick));
        if (slot < 0)
            SDL_JoystickClose(joystick);
        else
            PutInSlot(slot, joystick);
    }
    newestDevice = newest;
}

// Opens devices in SDL's order. The search ends once a joystick is opened
// after two or more devices were offered, failed ones counting too.
void OpenJoysticks()
{
    unsigned offered = 0;
    const int devices = SDL_NumJoysticks();
    // Devices attached now and not opened stay unused; only later ones count as new.
    for (int i = 0; i < devices; ++i)
        newestDevice = std::max(newestDevice, SDL_JoystickGetDeviceInstanceID(i));
    for (int i = 0; i < devices; ++i) {
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        ++offered;
        if (!joystick)
            continue;
        PutInSlot(static_cast<int>(g_joystickCount), joystick);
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

int ReadJoysticks(JoyState readings[2])
{
    if (!subsystemStarted)
        return 0;
    SDL_JoystickUpdate();
    TakeArrivals();
    // The joysticks belong to the window in front: while another window is,
    // nothing is read, and the first frame back only takes them again.
    if (receiver && receiver->inForeground && !receiver->inForeground(receiver->native)) {
        receiverWasAway = true;
        return 0;
    }
    if (std::exchange(receiverWasAway, false))
        return 0;
    int read = 0;
    for (int j = 0; j < static_cast<int>(g_joystickCount); ++j) {
        SDL_Joystick* joystick = g_joysticks[j];
        if (!joystick)
            continue;
        readings[j] = JoyState{};
        if (SDL_JoystickGetAttached(joystick)) {
            ReadState(joystick, readings[j]);
        } else {
            // Unplugged: it lets go of everything once, as a player would, so
            // that nothing it held stays pressed while it is away.
            SDL_JoystickClose(joystick);
            g_joysticks[j] = nullptr;
        }
        read |= 1 << j;
    }
    return read;
}

void TakeReadings(JoystickBoard& board, int read, const JoyState readings[2], HWND to)
{
    for (int j = 0; j < 2; ++j) {
        if ((read >> j & 1) == 0)
            continue;
        board.count = std::max(board.count, static_cast<unsigned>(j) + 1);
        const JoyState previous = board.state[j];
        board.state[j] = readings[j];
        SendMessage(to, WM_USER, static_cast<WPARAM>(j), reinterpret_cast<LPARAM>(&board.state[j]));
        PressHatButtons(board.state[j]);
        SendButtonChanges(j, board.state[j], previous, to);
    }
}

void PollJoysticks()
{
    JoyState readings[2];
    TakeReadings(g_joystickBoard, ReadJoysticks(readings), readings, receiver);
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

bool JoyButtonHeld(const JoystickBoard& board, int joystick, int button)
{
    return joystick >= 0 && static_cast<unsigned>(joystick) < board.count && button >= 0 &&
           button < JOY_BUTTON_COUNT && board.state[joystick].rgbButtons[button] != 0;
}

void ReleaseInput()
{
    for (SDL_Joystick*& joystick : g_joysticks) {
        if (joystick)
            SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    g_joystickCount = 0;
    std::ranges::fill(slotOwner, Identity{});
    newestDevice = -1;
    receiverWasAway = false;
    receiver = nullptr;
    if (subsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    subsystemStarted = false;
}
