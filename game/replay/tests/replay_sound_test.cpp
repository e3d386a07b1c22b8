// Frames played silently (a seek's re-simulation, a result found without a
// picture) start no sound, where the same frames played to be watched do.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "game/platform/messages.h"
#include "game/platform/sound.h"
#include "game/platform/tests/wave_file.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_player.h"

namespace {

namespace fs = std::filesystem;

class ReplaySoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        folder = fs::temp_directory_path() / ("tovrenix_replay_sound_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        // Long enough to be playing still when looked at after the frame.
        for (const char* name : {"bomb.wav", "selSnd.wav", "entSnd.wav"})
            WriteTone(name, 5 * TEST_WAVE_RATE);
        ASSERT_EQ(InitSound(nullptr), 0);
    }
    void TearDown() override
    {
        ReleaseSounds();
        fs::current_path(home);
        fs::remove_all(folder);
        MSG msg;
        while (PeekMessage(&msg)) {
        }
    }

    fs::path home;
    fs::path folder;
};

TEST_F(ReplaySoundTest, SilentStepsStartNoSoundWhereWatchedOnesDo)
{
    std::string error;
    const std::optional<Replay> replay =
        LoadReplay((fs::path(REPLAY_FIXTURES) / "two-players.tvr").string(), &error);
    ASSERT_TRUE(replay) << error;
    const auto loudestFrame = [&replay](bool silent) {
        ReplayPlayer player(*replay, MAX_SNAPSHOTS);
        int loudest = 0;
        while (player.Step(silent))
            loudest = std::max(loudest, Mix_Playing(-1));
        Mix_HaltChannel(-1);
        return loudest;
    };
    EXPECT_EQ(loudestFrame(true), 0);
    EXPECT_GT(loudestFrame(false), 0) << "the fixture makes sounds when watched";
}

}  // namespace
