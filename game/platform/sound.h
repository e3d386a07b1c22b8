#pragma once
// Music and sound effects: sounds are registered once by name and played by
// index, either as the one looping music or as overlapping effects.
#include <vector>

#include "common/input/win_types.h"

enum SoundKind : int { Midi = 0, Wave = 1, Stream = 2 };

// Index of the sound playing as music, -1 when none.
extern int g_currentMusic;
// Whether the MP3 decoder can be had; InitSound asks it once. A test sets it
// to act out a machine without the decoder.
extern bool (*g_mp3DecoderCheck)();

// Opens the audio device. 0 on success; -1 without an audio driver, -2 when
// the device cannot be opened. On failure every LoadSound returns -1 and the
// game runs silent; one line on stderr says why. Without the MP3 decoder it
// still succeeds, says so on stderr, and only stream music is lost.
// The end of a stream music is posted to window as WM_MEDIA_EVENT.
int InitSound(HWND window);
// Index of the registered sound, -1 without audio, when a ".mid" or ".wav"
// file cannot be loaded, or for a stream without the MP3 decoder. The same
// name gives the same index.
int LoadSound(const char* fileName);
// Plays a registered sound as the music or as an effect; as music with an
// index that names no sound, stops the music. Stopping or replacing a music
// also ends the instances of its sound playing as effects. Effects never
// drop for want of a channel, up to 1023 at once.
void PlaySound(bool asMusic, int index);
// While one lives, the effects PlaySound is asked for are noted in `into`
// (their indices, in order, -1 included) instead of played; the newest
// capture takes them. A frame played again after a correction thus learns
// which sounds it makes before any is heard. Music is never captured.
class SoundCapture {
public:
    explicit SoundCapture(std::vector<int>& into);
    ~SoundCapture();
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

private:
    friend void PlaySound(bool asMusic, int index);
    std::vector<int>& into_;
    SoundCapture* outer_;
};
// Sets the loudness of the music and of the effects, each 0 (silent) to 100
// (full, as the sounds were made); values beyond are held to that range. May
// be called before InitSound, which then applies them.
void SetVolumes(int music, int effects);
// Restarts the stream music that reached its end; called for WM_MEDIA_EVENT.
void PumpMediaEvents();
// Releases every sound and the device; called once at exit.
void ReleaseSounds();
