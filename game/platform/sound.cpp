#include "game/platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "game/platform/asset_folder.h"
#include "game/platform/messages.h"

int g_currentMusic = -1;

namespace {

constexpr int MIXING_CHANNELS = 32;
// Effects never wait for a channel: busy channels make more, up to this many.
constexpr int MAX_MIXING_CHANNELS = 1024;
// Reserved for a Midi or Wave sound played as music; effects take the rest.
constexpr int MUSIC_CHANNEL = 0;
constexpr int ENDLESS = -1;
// The top of SetVolumes' scale.
constexpr int FULL_VOLUME = 100;

// One registered sound. Midi and Wave sounds are decoded whole when they are
// registered; a Stream is opened only when it starts as music.
struct SoundEntry {
    Mix_Chunk* segment = nullptr;
    SoundKind kind = Stream;
    std::string name;
    int repeats = 0;  // plays after the first; ENDLESS until stopped
};

std::vector<SoundEntry> g_sounds;
// The capture effects go to instead of the mixer; nullptr plays them.
SoundCapture* g_soundCapture = nullptr;
bool g_loaderReady = false;
// False without the MP3 decoder: stream music is lost, every other sound plays.
bool g_streamReady = false;
HWND g_soundWindow = nullptr;
Mix_Music* g_streamMusic = nullptr;
// Set by the audio thread when the stream reached its end; the main thread
// restarts the stream when it handles the posted WM_MEDIA_EVENT.
std::atomic<bool> g_streamCompleted = false;
// Halting the music also runs the finished hook; that is no end of stream.
std::atomic<bool> g_haltingStream = false;
// In the mixer's scale, 0 to MIX_MAX_VOLUME; kept for channels made later.
int g_musicVolume = MIX_MAX_VOLUME;
int g_effectsVolume = MIX_MAX_VOLUME;

// Runs on the audio thread: only a posted message may leave it.
void StreamFinished()
{
    if (g_haltingStream)
        return;
    g_streamCompleted = true;
    PostMessage(g_soundWindow, WM_MEDIA_EVENT, 0, 0);
}

int FailSound(int code)
{
    std::fprintf(stderr, "TOVRENIX: no sound: %s\n", SDL_GetError());
    return code;
}

void CloseStream()
{
    if (!g_streamMusic)
        return;
    g_haltingStream = true;
    Mix_HaltMusic();
    Mix_FreeMusic(g_streamMusic);
    g_streamMusic = nullptr;
    g_streamCompleted = false;
    g_haltingStream = false;
}

// The stream opens in a fresh player each time it starts as music. A file
// that cannot be opened leaves the music silent.
void StartStream(const SoundEntry& entry)
{
    g_streamMusic = Mix_LoadMUS(AssetPath(entry.name.c_str()).c_str());
    if (g_streamMusic)
        Mix_PlayMusic(g_streamMusic, 0);
}

// Ends every instance of the music's sound, also those started as effects.
void StopMusic()
{
    const SoundEntry& music = g_sounds[static_cast<std::size_t>(g_currentMusic)];
    if (music.kind == Stream) {
        CloseStream();
        return;
    }
    const int channels = Mix_AllocateChannels(-1);
    for (int channel = 0; channel < channels; ++channel)
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == music.segment)
            Mix_HaltChannel(channel);
}

void StartMusic(SoundEntry& entry)
{
    if (entry.kind == Stream) {
        StartStream(entry);
        return;
    }
    entry.repeats = ENDLESS;
    Mix_PlayChannel(MUSIC_CHANNEL, entry.segment, entry.repeats);
}

// A Midi or Wave music plays on its channel, a stream in the music player.
void ApplyVolumes()
{
    Mix_Volume(-1, g_effectsVolume);
    Mix_Volume(MUSIC_CHANNEL, g_musicVolume);
    Mix_VolumeMusic(g_musicVolume);
}

// Doubles the channels; false at the limit. The reserved music channel stays
// reserved: growing keeps the reservation.
bool MoreChannels()
{
    const int channels = Mix_AllocateChannels(-1);
    if (channels >= MAX_MIXING_CHANNELS)
        return false;
    const int grown = Mix_AllocateChannels(std::min(2 * channels, MAX_MIXING_CHANNELS));
    // New channels start at full loudness.
    for (int channel = channels; channel < grown; ++channel)
        Mix_Volume(channel, g_effectsVolume);
    return true;
}

int MixerVolume(int volume)
{
    return std::clamp(volume, 0, FULL_VOLUME) * MIX_MAX_VOLUME / FULL_VOLUME;
}

void PlayEffect(SoundEntry& entry)
{
    if (entry.kind == Stream)
        return;
    if (entry.kind == Midi)
        entry.repeats = 1;
    // -1 takes the first free effect channel, so effects overlap each other;
    // it fails only when every one is busy.
    while (Mix_PlayChannel(-1, entry.segment, entry.repeats) < 0 && MoreChannels()) {
    }
}

bool HaveMp3Decoder()
{
    return (Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) != 0;
}

bool Playable(int index)
{
    if (index < 0 || index >= static_cast<int>(g_sounds.size()))
        return false;
    const SoundEntry& entry = g_sounds[static_cast<std::size_t>(index)];
    return entry.segment || entry.kind == Stream;
}

SoundKind KindOfName(const std::string& name)
{
    if (name.find(".mid") != std::string::npos)
        return Midi;
    if (name.find(".wav") != std::string::npos)
        return Wave;
    return Stream;
}

}  // namespace

bool (*g_mp3DecoderCheck)() = HaveMp3Decoder;

int InitSound(HWND window)
{
    g_soundWindow = window;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        return FailSound(-1);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) < 0) {
        const int code = FailSound(-2);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return code;
    }
    // Without the MP3 decoder only stream music is lost; the rest still plays.
    g_streamReady = g_mp3DecoderCheck();
    if (!g_streamReady)
        std::fprintf(stderr, "TOVRENIX: MP3 unavailable, no stream music: %s\n", Mix_GetError());
    Mix_AllocateChannels(MIXING_CHANNELS);
    Mix_ReserveChannels(MUSIC_CHANNEL + 1);
    Mix_HookMusicFinished(StreamFinished);
    ApplyVolumes();
    g_loaderReady = true;
    return 0;
}

void SetVolumes(int music, int effects)
{
    g_musicVolume = MixerVolume(music);
    g_effectsVolume = MixerVolume(effects);
    if (g_loaderReady)
        ApplyVolumes();
}

int LoadSound(const char* fileName)
{
    if (!g_loaderReady || !fileName)
        return -1;
    const std::string name = fileName;
    for (std::size_t i = 0; i < g_sounds.size(); ++i)
        if (g_sounds[i].name == name)
            return static_cast<int>(i);

    SoundEntry entry;
    entry.name = name;
    entry.kind = KindOfName(name);
    if (entry.kind == Stream && !g_streamReady)
        return -1;
    if (entry.kind != Stream) {
        entry.segment = Mix_LoadWAV(AssetPath(fileName).c_str());
        if (!entry.segment)
            return -1;
        entry.repeats = entry.kind == Midi ? ENDLESS : 1;
    }
    g_sounds.push_back(entry);
    return static_cast<int>(g_sounds.size()) - 1;
}

SoundCapture::SoundCapture(std::vector<int>& into) : into_(into), outer_(g_soundCapture)
{
    g_soundCapture = this;
}

SoundCapture::~SoundCapture()
{
    g_soundCapture = outer_;
}

void PlaySound(bool asMusic, int index)
{
    if (!asMusic && g_soundCapture) {
        g_soundCapture->into_.push_back(index);
        return;
    }
    if (!Playable(index)) {
        if (asMusic && g_currentMusic != -1) {
            StopMusic();
            g_currentMusic = -1;
        }
        return;
    }
    SoundEntry& entry = g_sounds[static_cast<std::size_t>(index)];
    if (!asMusic) {
        PlayEffect(entry);
        return;
    }
    if (index == g_currentMusic)
        return;
    if (g_currentMusic != -1)
        StopMusic();
    StartMusic(entry);
    g_currentMusic = index;
}

void PumpMediaEvents()
{
    if (!g_streamMusic || !g_streamCompleted.exchange(false))
        return;
    Mix_PlayMusic(g_streamMusic, 0);
}

void ReleaseSounds()
{
    if (!g_loaderReady)
        return;
    Mix_HookMusicFinished(nullptr);
    CloseStream();
    Mix_HaltChannel(-1);
    while (!g_sounds.empty()) {
        if (g_sounds.back().segment)
            Mix_FreeChunk(g_sounds.back().segment);
        g_sounds.pop_back();
    }
    g_sounds.shrink_to_fit();
    g_currentMusic = -1;
    g_musicVolume = g_effectsVolume = MIX_MAX_VOLUME;
    g_loaderReady = false;
    g_streamReady = false;
    Mix_Quit();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
