// PLACEHOLDER until the SDL_mixer module lands: no audio.
#include "game/platform/sound.h"

int g_currentMusic = -1;

int InitSound(HWND) { return -1; }
int LoadSound(const char*) { return -1; }
void PlaySound(bool, int) {}
void PumpMediaEvents() {}
void ReleaseSounds() {}
