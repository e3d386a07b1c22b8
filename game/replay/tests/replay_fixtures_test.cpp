// The replays kept in tests/fixtures were recorded by playing the real game,
// one per mode. Every rule change that moves a match breaks them: then the
// rules version goes up and they are recorded again, in the same commit.
#include <filesystem>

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
        player.Start();
        while (player.Step()) {
        }
        EXPECT_EQ(player.DivergedAfter(), -1) << "last agreed after update " << player.LastAgreed();
        EXPECT_EQ(player.LastAgreed(), replay->updates);
        EXPECT_EQ(player.Match().level, fixture.level);
        EXPECT_FALSE(player.Match().writesHighScore);
    }
}

}  // namespace
