#pragma once
// Music and sound effects: sounds are registered once by name and played by
// index, either as the one looping music or as overlapping effects.
#include "common/input/win_types.h"

enum SoundKind : int { Midi = 0, Wave = 1, Stream = 2 };

// Index of the sound playing as music, -1 when none.
extern int g_currentMusic;

// Opens the audio device. 0 on success; -1 without an audio driver, -2 when
// the device cannot be opened, -3 without the MP3 decoder. On failure every
// LoadSound returns -1 and the game runs silent; one line on stderr says why.
// The end of a stream music is posted to window as WM_MEDIA_EVENT.
int InitSound(HWND window);
// Index of the registered sound, -1 without audio or when a ".mid" or ".wav"
// file cannot be loaded. The same name gives the same index.
int LoadSound(const char* fileName);
// Plays a registered sound as the music or as an effect; as music with an
// index that names no sound, stops the music.
void PlaySound(bool asMusic, int index);
// Restarts the stream music that reached its end; called for WM_MEDIA_EVENT.
void PumpMediaEvents();
// Releases every sound and the device; called once at exit.
void ReleaseSounds();
