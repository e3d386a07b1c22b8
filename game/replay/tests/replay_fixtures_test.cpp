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
    const char* const names[] = {"two-players.tvr", "versus-computer.tvr", "survival.tvr"};
    const std::int32_t modes[] = {TwoPlayers, VersusComputer, SinglePlayer};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        std::string error;
        const std::optional<Replay> replay =
            LoadReplay((std::filesystem::path(REPLAY_FIXTURES) / names[i]).string(), &error);
        ASSERT_TRUE(replay) << error;
        EXPECT_EQ(replay->start.mode, modes[i]);
        ASSERT_GE(replay->updates, 60u * 40u) << "a fixture holds most of a minute";
        ReplayPlayer player(*replay);
        player.Start();
        while (player.Step()) {
        }
        EXPECT_EQ(player.DivergedAfter(), -1) << "last agreed after update " << player.LastAgreed();
        EXPECT_EQ(player.LastAgreed(), replay->updates);
        EXPECT_FALSE(player.Match().writesHighScore);
    }
}

}  // namespace
