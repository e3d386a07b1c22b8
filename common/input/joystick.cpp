// PLACEHOLDER until the SDL joystick module lands: no joystick subsystem.
#include "common/input/joystick.h"

unsigned g_joystickCount = 0;
JoyState g_joyState[2];

bool InitInput(HWND) { return false; }
void PollJoysticks() {}
std::uint8_t GetJoyButtonState(int, int) { return 0; }
void ReleaseInput() {}
