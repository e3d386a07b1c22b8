/*
 * Tests the sound layer under SDL's dummy audio driver by watching what the mixer really plays: an
 * effect hooked on each channel logs bytes and peak samples, and a post-mix hook does the same for
 * the mixed output. Each test opens the device through InitSound, makes its own tone files in a
 * per-process temporary folder, drives LoadSound and PlaySound, and pumps the message loop so
 * media events reach SoundWindowProc. TearDown releases the sounds and restores the MP3 decoder
 * check, so a test may replace g_mp3DecoderCheck. The logs are atomics because the mixer callbacks
 * run on the audio thread while the test reads them.
 */
#include "game/platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/platform/messages.h"
#include "game/platform/tests/wave_file.h"

namespace {

namespace fs = std::filesystem;

// Sample rate of the generated tones; BytesOf checks that the mixer opened at this rate, so byte
// counts map straight to frames.
constexpr int RATE = TEST_WAVE_RATE;

// Three quarter notes of a piano, as a one-track standard MIDI file.
void WriteMidi(const fs::path& path)
{
    // The events are gathered first because the chunk must be preceded by the track's length in
    // bytes.
    std::vector<unsigned char> track;
    for (unsigned char note : {60, 64, 67}) {
        const unsigned char on[] = {0x00, 0x90, note, 100, 0x83, 0x60, 0x80, note, 0};
        track.insert(track.end(), std::begin(on), std::end(on));
    }
    const unsigned char end[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), std::begin(end), std::end(end));
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    // The track length follows the chunk tag as four bytes, most significant first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.put(static_cast<char>((track.size() >> shift) & 0xFF));
    out.write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
}

// What the mixer played on each channel, seen through an effect hooked on
// every channel; the mixer calls done when the channel stops.
struct ChannelLog {
    // Bytes that passed through the effect, so a sound played with one repeat shows twice its
    // length.
    std::atomic<long> bytes = 0;
    // Largest absolute 16-bit sample seen, which tells sound from silence.
    std::atomic<int> peak = 0;
    // Set by LogDone when the mixer reports the channel finished.
    std::atomic<bool> done = false;
};
// One log per mixer channel; WatchChannels asserts that the mixer has no more channels than this.
std::array<ChannelLog, 64> channelLogs;

// Reads the buffer as signed 16-bit samples, length / 2 of them, e.g. 1024 bytes give 512 samples.
void LogSamples(int, void* stream, int length, void* log)
{
    auto& entry = *static_cast<ChannelLog*>(log);
    entry.bytes += length;
    const auto* samples = static_cast<const Sint16*>(stream);
    for (int i = 0; i < length / 2; ++i)
        if (std::abs(samples[i]) > entry.peak)
            entry.peak = std::abs(samples[i]);
}

void LogDone(int, void* log)
{
    static_cast<ChannelLog*>(log)->done = true;
}

// What the mixer put out, after every volume.
std::atomic<long> outputBytes = 0;
std::atomic<int> outputPeak = 0;

// Sees the output after channel and music volumes are applied, so its peak measures what is heard.
void LogOutput(void*, Uint8* stream, int length)
{
    const auto* samples = reinterpret_cast<const Sint16*>(stream);
    for (int i = 0; i < length / 2; ++i)
        if (std::abs(samples[i]) > outputPeak)
            outputPeak = std::abs(samples[i]);
    outputBytes += length;
}

// Media events dispatched to the window; SetUp resets it for each test.
int mediaEvents = 0;

// Each media event is counted, then handed to PumpMediaEvents.
LRESULT SoundWindowProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_MEDIA_EVENT) {
        ++mediaEvents;
        PumpMediaEvents();
    }
    return 0;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per process id, so concurrent test processes do not share files; TearDown
        // removes it.
        dir = fs::temp_directory_path() / ("tovrenix_sound_" + std::to_string(getpid()));
        fs::create_directories(dir);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Only events are started here; the audio device opens in Open, so a test can set volumes
        // or the decoder check before it.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SetMessageWindow(&window);
        mediaEvents = 0;
        // Saved so that a test swapping the decoder check leaves the next test the one it found.
        decoderCheck = g_mp3DecoderCheck;
    }

    void TearDown() override
    {
        ReleaseSounds();
        g_mp3DecoderCheck = decoderCheck;
        SetMessageWindow(nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        fs::remove_all(dir);
    }

    // An ASSERT in a helper returns only from the helper, so the calling test goes on after a
    // failed open.
    void Open() { ASSERT_EQ(InitSound(&window), 0); }

    std::string Tone(const std::string& name, int frames)
    {
        WriteTone(dir / name, frames);
        return (dir / name).string();
    }

    // Runs the message loop until done() holds or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, Uint32 timeoutMs = 5000)
    {
        const Uint32 start = SDL_GetTicks();
        // Messages are pumped at least once even with a zero timeout, and done is checked after
        // each round, with 2 ms sleeps between rounds.
        do {
            MSG msg;
            while (PeekMessage(&msg))
                DispatchMessage(&msg);
            if (done())
                return true;
            SDL_Delay(2);
        } while (SDL_GetTicks() - start < timeoutMs);
        return false;
    }

    static void WatchChannels()
    {
        // -1 only asks for the channel count without changing it.
        const int channels = Mix_AllocateChannels(-1);
        ASSERT_LE(channels, static_cast<int>(channelLogs.size()));
        for (int c = 0; c < channels; ++c) {
            channelLogs[c].bytes = 0;
            channelLogs[c].peak = 0;
            channelLogs[c].done = false;
            // Each channel's own log is the effect's argument, so LogSamples needs no channel
            // number.
            ASSERT_NE(Mix_RegisterEffect(c, LogSamples, LogDone, &channelLogs[c]), 0) << Mix_GetError();
        }
    }

    // The one channel that played since WatchChannels.
    static const ChannelLog& PlayedChannel()
    {
        // Exactly one log should show bytes; on failure a log is still returned so the caller's
        // expectation can run.
        const ChannelLog* played = nullptr;
        for (const ChannelLog& log : channelLogs) {
            if (log.bytes > 0) {
                EXPECT_EQ(played, nullptr) << "more than one channel played";
                played = &log;
            }
        }
        EXPECT_NE(played, nullptr) << "no channel played";
        return played ? *played : channelLogs[0];
    }

    static long BytesOf(int frames)
    {
        int rate = 0;
        Uint16 format = 0;
        int channels = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        EXPECT_EQ(rate, RATE);
        // Bytes for a number of frames in the opened format, e.g. 2205 frames in stereo 16-bit
        // give 2205 * 2 * 2 = 8820.
        return static_cast<long>(frames) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    }

    static double MusicPosition() { return Mix_GetMusicPosition(nullptr); }

    // Passed to InitSound and SetMessageWindow; its procedure counts the media events.
    WindowHandle window{SoundWindowProc, nullptr};
    fs::path dir;
    bool (*decoderCheck)() = nullptr;
};

TEST_F(SoundTest, RegistrationFollowsTheNameRules)
{
    // The expected indices: a name loaded again keeps its first index, a failed .wav or .mid load
    // gives -1 and uses no index, and a capitalised .MID or an .mp3 gets an index although no such
    // file exists.
    Open();
    const std::string wave = Tone("bomb.wav", 441);
    const std::string both = Tone("odd.mid.wav", 441);
    const std::string upper = Tone("TUNE.WAV", 441);
    const struct {
        std::string name;
        int index;
    } steps[] = {
        {wave, 0},
        {wave, 0},  // the same name, the same entry
        {(dir / "missing.wav").string(), -1},  // a Wave must load...
        {(dir / "missing.mid").string(), -1},  // ...and so must a Midi,
        {(dir / "X.MID").string(), 1},  // but capitals make a Stream, not opened yet
        {(dir / "absent.mp3").string(), 2},
        {both, 3},
        {upper, 4},
        {(dir / "missing.wav").string(), -1},  // failures register nothing
        {(dir / "X.MID").string(), 1},
    };
    for (const auto& step : steps)
        EXPECT_EQ(LoadSound(step.name.c_str()), step.index) << step.name;
}

TEST_F(SoundTest, KindSetsTheRepeats)
{
    const int frames = 2205;  // 50 ms
    Open();
    const int wave = LoadSound(Tone("blip.wav", frames).c_str());
    const int midiNamed = LoadSound(Tone("blip.mid.wav", frames).c_str());
    ASSERT_GE(wave, 0);
    ASSERT_GE(midiNamed, 0);

    // A Wave's repeat count of 1 plays it twice.
    WatchChannels();
    PlaySound(false, wave);
    ASSERT_TRUE(PumpUntil([] { return Mix_Playing(-1) == 0; }));
    EXPECT_EQ(PlayedChannel().bytes, 2 * BytesOf(frames));

    // After a turn as music a Midi plays twice again as an effect, while a
    // Wave keeps the endless repeat.
    for (int index : {midiNamed, wave}) {
        PlaySound(true, index);
        PlaySound(true, -1);
    }
    WatchChannels();
    PlaySound(false, midiNamed);
    ASSERT_TRUE(PumpUntil([] { return Mix_Playing(-1) == 0; }));
    EXPECT_EQ(PlayedChannel().bytes, 2 * BytesOf(frames));

    WatchChannels();
    PlaySound(false, wave);
    // An endlessly repeating Wave keeps the mixer busy, so the 500 ms wait times out with more
    // than three lengths played.
    EXPECT_FALSE(PumpUntil([] { return Mix_Playing(-1) == 0; }, 500));
    EXPECT_GT(PlayedChannel().bytes, 3 * BytesOf(frames));
}

TEST_F(SoundTest, EffectsOverlapAndAStreamIsNoEffect)
{
    Open();
    const int wave = LoadSound(Tone("bomb.wav", RATE).c_str());
    const int stream = LoadSound(Tone("TUNE.WAV", RATE).c_str());
    // A Stream asked to play as an effect is expected to start nothing, neither a channel nor
    // music.
    PlaySound(false, stream);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_FALSE(Mix_PlayingMusic());

    PlaySound(false, wave);
    PlaySound(false, wave);
    EXPECT_EQ(Mix_Playing(-1), 2);

    PlaySound(true, stream);
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(g_currentMusic, stream);
    EXPECT_EQ(Mix_Playing(-1), 2) << "the music leaves the effects playing";
}

TEST_F(SoundTest, EffectsOutnumberTheChannelsAndLeaveTheMusicItsOwn)
{
    Open();
    const int bomb = LoadSound(Tone("bomb.wav", RATE).c_str());
    const int music = LoadSound(Tone("loop.wav", RATE).c_str());
    // Far more than the mixer starts with, as when a bomb goes off each frame.
    const int effects = 3 * Mix_AllocateChannels(-1) + 5;
    for (int i = 0; i < effects; ++i)
        PlaySound(false, bomb);
    EXPECT_EQ(Mix_Playing(-1), effects) << "an effect was dropped";
    // The music's channel stayed free: starting it cuts no effect short.
    PlaySound(true, music);
    EXPECT_EQ(Mix_Playing(-1), effects + 1);
}

TEST_F(SoundTest, StoppingAMusicEndsItsEffectInstancesToo)
{
    Open();
    const int other = LoadSound(Tone("bomb.wav", RATE).c_str());
    const int next = LoadSound(Tone("next.wav", RATE).c_str());
    // A Wave and a Midi: both are played from one decoded sample.
    for (const char* name : {"song.wav", "song.mid.wav"}) {
        const int song = LoadSound(Tone(name, RATE).c_str());
        ASSERT_GE(song, 0) << name;
        PlaySound(false, song);
        PlaySound(false, song);
        // The song as music adds a third instance, and the other effect a fourth.
        PlaySound(true, song);
        PlaySound(false, other);
        ASSERT_EQ(Mix_Playing(-1), 4) << name;

        // Replacing the music is expected to end the song's two effect instances together with its
        // music.
        PlaySound(true, next);
        EXPECT_EQ(Mix_Playing(-1), 2) << name << ": the new music and the other effect are left";
        PlaySound(false, next);
        PlaySound(true, -1);
        EXPECT_EQ(Mix_Playing(-1), 1) << name << ": the other effect is left";
        // Everything is halted so the second name starts with no channel playing.
        Mix_HaltChannel(-1);
    }
}

TEST_F(SoundTest, WithoutTheMp3DecoderOnlyStreamsAreLost)
{
    // A failing check that sets an SDL error; the single warning line must carry that error text.
    g_mp3DecoderCheck = [] {
        SDL_SetError("decoder left out");
        return false;
    };
    testing::internal::CaptureStderr();
    const int result = InitSound(&window);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_NE(said.find("MP3 unavailable"), std::string::npos) << said;
    EXPECT_NE(said.find("decoder left out"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // Without the decoder every Stream fails whatever its format, yet the Wave after them still
    // gets index 0.
    EXPECT_EQ(LoadSound("Inorganic substance.mp3"), -1);
    EXPECT_EQ(LoadSound(Tone("tune.music", RATE).c_str()), -1) << "a stream of any format";
    const int wave = LoadSound(Tone("bomb.wav", RATE).c_str());
    ASSERT_EQ(wave, 0) << "failed streams register nothing";
    PlaySound(true, wave);
    PlaySound(false, wave);
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(g_currentMusic, wave);
}

TEST_F(SoundTest, MidiFilePlaysAsAnEffect)
{
    Open();
    // A real MIDI file drives the synthesiser; success is any channel peaking above 100, not an
    // exact length.
    WriteMidi(dir / "chime.mid");
    const int midi = LoadSound((dir / "chime.mid").string().c_str());
    ASSERT_GE(midi, 0) << Mix_GetError();
    WatchChannels();
    PlaySound(false, midi);
    const auto sounded = [] {
        return std::ranges::any_of(channelLogs, [](const ChannelLog& log) { return log.peak > 100; });
    };
    EXPECT_TRUE(PumpUntil(sounded)) << "the synthesiser made no sound";
}

TEST_F(SoundTest, MusicGoesOnUntilReplacedOrStopped)
{
    Open();
    // Names ending .music register as Streams of a four-second tone.
    const int first = LoadSound(Tone("first.music", 4 * RATE).c_str());
    const int second = LoadSound(Tone("second.music", 4 * RATE).c_str());

    PlaySound(true, first);
    ASSERT_TRUE(PumpUntil([] { return MusicPosition() > 0.3; }));
    const double before = MusicPosition();
    // Asking for the music already playing must not restart it, so the position does not go back.
    PlaySound(true, first);
    EXPECT_GE(MusicPosition(), before) << "the same music was restarted";
    EXPECT_EQ(g_currentMusic, first);

    // Halting the old stream is no end of stream: nothing restarts the new one.
    PlaySound(true, second);
    EXPECT_EQ(g_currentMusic, second);
    EXPECT_LT(MusicPosition(), before);
    ASSERT_TRUE(PumpUntil([] { return MusicPosition() > 0.3; }));
    const double later = MusicPosition();
    // This wait always times out; it only leaves time for a stray end-of-stream event to arrive.
    PumpUntil([] { return false; }, 100);
    EXPECT_GE(MusicPosition(), later);
    EXPECT_EQ(mediaEvents, 0);

    PlaySound(true, -1);
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_EQ(g_currentMusic, -1);
    // Stopping when no music plays is accepted and leaves none current.
    PlaySound(true, -1);
    EXPECT_EQ(g_currentMusic, -1);
}

TEST_F(SoundTest, StreamRestartsFromTheStartWhenItsEndIsHandled)
{
    Open();
    // A tenth-of-a-second stream ends quickly; two handled media events mean it ran to its end and
    // was restarted, so its position is near the start.
    const int stream = LoadSound(Tone("short.music", RATE / 10).c_str());
    PlaySound(true, stream);
    ASSERT_TRUE(PumpUntil([] { return mediaEvents >= 2; }));
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_LT(MusicPosition(), 0.1);
    EXPECT_EQ(g_currentMusic, stream);
}

// The test tone's peak, as the mixer puts it out at full volume.
constexpr int TONE_PEAK = 8000;

TEST_F(SoundTest, VolumesScaleWhatIsHeard)
{
    // Each case sets volumes, opens the device afresh and compares the output peak with TONE_PEAK,
    // e.g. effects at 50 should peak near 0.5 * 8000 = 4000, within 2 % of 8000, that is 160; 250
    // and -3 are expected to act as 100 and 0.
    const struct {
        const char* name;
        int music;
        int effects;
        bool asMusic;
        const char* file;  // ".wav" plays on a channel, anything else as a stream
        double share;
    } cases[] = {
        {"effect at full", 0, 100, false, "bomb.wav", 1.0},
        {"effect at half", 0, 50, false, "bomb.wav", 0.5},
        {"effect muted", 100, 0, false, "bomb.wav", 0.0},
        {"wave music at a quarter", 25, 100, true, "loop.wav", 0.25},
        {"wave music muted", 0, 100, true, "loop.wav", 0.0},
        {"stream music at half", 50, 0, true, "tune.music", 0.5},
        {"stream music muted", 0, 100, true, "tune.music", 0.0},
        {"beyond the range is held to it", 250, -3, true, "tune.music", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the device opens, as the start-up does.
        SetVolumes(c.music, c.effects);
        Open();
        const int sound = LoadSound(Tone(c.file, RATE).c_str());
        ASSERT_GE(sound, 0);
        outputBytes = 0;
        outputPeak = 0;
        Mix_SetPostMix(LogOutput, nullptr);
        PlaySound(c.asMusic, sound);
        // A fifth of a second of output is awaited so the peak spans many periods of the tone.
        ASSERT_TRUE(PumpUntil([] { return outputBytes > BytesOf(RATE / 5); }));
        Mix_SetPostMix(nullptr, nullptr);
        EXPECT_NEAR(outputPeak, c.share * TONE_PEAK, 0.02 * TONE_PEAK);
        ReleaseSounds();
    }
}

TEST_F(SoundTest, VolumesChangeWhilePlayingAndReachChannelsMadeLater)
{
    Open();
    SetVolumes(30, 0);
    // Percentages map onto the mixer range, e.g. 30 gives 30 * 128 / 100 = 38.
    EXPECT_EQ(Mix_VolumeMusic(-1), 30 * MIX_MAX_VOLUME / 100);
    EXPECT_EQ(Mix_Volume(0, -1), 30 * MIX_MAX_VOLUME / 100) << "the channel of a Wave music";
    const int bomb = LoadSound(Tone("bomb.wav", RATE).c_str());
    // Three times the channels makes the mixer add channels; each added one must carry the effects
    // volume 0, while channel 0 keeps the music volume checked above.
    const int effects = 3 * Mix_AllocateChannels(-1);
    for (int i = 0; i < effects; ++i)
        PlaySound(false, bomb);
    const int channels = Mix_AllocateChannels(-1);
    ASSERT_GT(channels, effects);
    for (int channel = 1; channel < channels; ++channel)
        EXPECT_EQ(Mix_Volume(channel, -1), 0) << "channel " << channel;
}

TEST_F(SoundTest, WithoutAudioEverySoundIsMinusOne)
{
    // Two ways to lose audio: an unknown driver, and the disk driver with an output file it cannot
    // create; InitSound is expected to return -1 and -2, printing one line with the fixed prefix.
    const struct {
        const char* driver;
        const char* diskFile;
        int result;
    } cases[] = {
        {"no_such_driver", "", -1},
        {"disk", "/nonexistent/folder/audio.raw", -2},
    };
    const std::string wave = Tone("bomb.wav", 441);
    for (const auto& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("SDL_DISKAUDIOFILE", c.diskFile, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(InitSound(&window), c.result) << c.driver;
        const std::string said = testing::internal::GetCapturedStderr();
        // rfind from position 0 checks that the output starts with the prefix.
        EXPECT_EQ(said.rfind("TOVRENIX: no sound: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

        EXPECT_EQ(LoadSound(wave.c_str()), -1);
        EXPECT_EQ(LoadSound("Inorganic substance.mp3"), -1);
        // Every service must do nothing without audio, including music index 0 and pumping media
        // events.
        PlaySound(true, 0);
        PlaySound(false, -1);
        PumpMediaEvents();
        EXPECT_EQ(g_currentMusic, -1);
        ReleaseSounds();
    }
    // SetUp resets SDL_AUDIODRIVER for the next test, but nothing else resets the disk file
    // variable.
    unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
