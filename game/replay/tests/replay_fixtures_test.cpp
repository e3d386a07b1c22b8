// The replays kept in tests/fixtures were recorded by playing the real game,
// one per mode. Every rule change that moves a match breaks them: then the
// rules version goes up and they are recorded again, in the same commit.
#include <filesystem>
#include <memory>
#include <vector>

#include "game/replay/replay_file.h"
#include "game/replay/replay_player.h"
#include "game/replay/tests/replay_fixture.h"

namespace {

TEST_F(ReplayTest, RecordedGamesPlayBackThroughEveryCheckpoint)
{
    // survival-levels.tvr is the computer's SURVIVAL run of tovrenix-sim
    // (--mode 2 --seed 1 --updates 3600 --cpu-left): blind play by hand never
    // clears a level, and the level clear's reset must replay too.
    const struct {
        const char* name;
        std::int32_t mode;
        std::int32_t level;  // reached by the end
    } fixtures[] = {
        {"two-players.tvr", TwoPlayers, 1},
        {"versus-computer.tvr", VersusComputer, 1},
        {"survival.tvr", SinglePlayer, 1},
        {"survival-levels.tvr", SinglePlayer, 3},
    };
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        std::string error;
        const std::optional<Replay> replay =
            LoadReplay((std::filesystem::path(REPLAY_FIXTURES) / fixture.name).string(), &error);
        ASSERT_TRUE(replay) << error;
        EXPECT_EQ(replay->start.mode, fixture.mode);
        ASSERT_GE(replay->updates, 60u * 40u) << "a fixture holds most of a minute";
        ReplayPlayer player(*replay);
        while (player.Step()) {
        }
        EXPECT_EQ(player.DivergedAfter(), -1) << "last agreed after update " << player.LastAgreed();
        EXPECT_EQ(player.LastAgreed(), replay->updates);
        EXPECT_EQ(player.Match().level, fixture.level);
        EXPECT_FALSE(player.Match().writesHighScore);
    }
}

std::optional<Replay> LoadFixture(const char* name)
{
    std::string error;
    std::optional<Replay> replay = LoadReplay((std::filesystem::path(REPLAY_FIXTURES) / name).string(), &error);
    EXPECT_TRUE(replay) << name << ": " << error;
    return replay;
}

// Two matches in one process, stepped in turn frame by frame, each with its
// context: each ends as it does alone, so nothing of one leaks into the other.
TEST_F(ReplayTest, TwoMatchesInterleavedEndAsEachAlone)
{
    const std::optional<Replay> replays[2] = {LoadFixture("two-players.tvr"), LoadFixture("versus-computer.tvr")};
    ASSERT_TRUE(replays[0] && replays[1]);
    std::uint64_t alone[2];
    for (int i = 0; i < 2; ++i) {
        ReplayPlayer player(*replays[i]);
        while (player.Step()) {
        }
        ASSERT_EQ(player.DivergedAfter(), -1);
        alone[i] = HashBodies(*player.Match().world);
    }
    ASSERT_NE(alone[0], alone[1]);

    ReplayPlayer first(*replays[0]);
    ReplayPlayer second(*replays[1]);
    bool running[2] = {true, true};
    while (running[0] || running[1]) {
        running[0] = running[0] && first.Step();
        running[1] = running[1] && second.Step();
    }
    EXPECT_EQ(first.DivergedAfter(), -1);
    EXPECT_EQ(second.DivergedAfter(), -1);
    EXPECT_EQ(HashBodies(*first.Match().world), alone[0]);
    EXPECT_EQ(HashBodies(*second.Match().world), alone[1]);
}

}  // namespace
