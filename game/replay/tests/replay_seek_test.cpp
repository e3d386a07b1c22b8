// Seeking a replay: wherever a seek lands, by a snapshot and silent steps,
// the match is the one a straight run reaches at the same update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <string>

#include "game/replay/replay_file.h"
#include "game/replay/replay_player.h"

namespace {

std::optional<Replay> LoadFixture(const char* name)
{
    std::string error;
    std::optional<Replay> replay = LoadReplay((std::filesystem::path(REPLAY_FIXTURES) / name).string(), &error);
    EXPECT_TRUE(replay) << name << ": " << error;
    return replay;
}

struct Moment {
    std::uint64_t hash;
    std::uint32_t score;
    std::uint32_t frame;
    float fill[2];
    bool operator==(const Moment&) const = default;
};

Moment MomentOf(Game& game)
{
    return {HashBodies(*game.world), game.score, game.frame, {game.fill[0], game.fill[1]}};
}

// The match after each of the given update counts, played straight through.
std::map<std::uint32_t, Moment> StraightRun(const Replay& replay, const std::set<std::uint32_t>& counts)
{
    std::map<std::uint32_t, Moment> moments;
    ReplayPlayer player(replay);
    for (std::uint32_t count : counts) {
        while (player.UpdatesDone() < count && player.Step(true)) {
        }
        EXPECT_EQ(player.UpdatesDone(), count);
        moments[count] = MomentOf(player.Match());
    }
    return moments;
}

// Seeks, then steps silently to the target, as the viewer does over frames.
void SeekAndLand(ReplayPlayer& player, std::uint32_t target)
{
    ASSERT_TRUE(player.SeekTo(target)) << "to " << target;
    EXPECT_LE(player.UpdatesDone(), target);
    while (player.UpdatesDone() < target && player.Step(true)) {
    }
    ASSERT_EQ(player.UpdatesDone(), target);
}

TEST(ReplaySeek, EverySeekLandsOnTheStraightRunsMatch)
{
    struct Leg {
        const char* what;
        std::uint32_t playTo;  // played with sound, as watched
        std::uint32_t seekTo;
    };
    // Starting at 0 each fixture: play, then seek, in this order.
    const Leg legs[] = {
        {"forward beyond what was played", 200, 1700},
        {"back, between two snapshots", 1750, 450},
        {"forward within what was played: a later snapshot", 460, 1310},
        {"back to the start", 1320, 0},
        {"back onto a snapshot exactly", 650, 600},
        {"to the very end", 610, 0xFFFFFFFF},
    };
    for (const char* name : {"two-players.tvr", "survival-levels.tvr"}) {
        SCOPED_TRACE(name);
        const std::optional<Replay> replay = LoadFixture(name);
        ASSERT_TRUE(replay);
        std::set<std::uint32_t> counts;
        for (const Leg& leg : legs)
            counts.insert({leg.playTo, std::min(leg.seekTo, replay->updates)});
        const auto straight = StraightRun(*replay, counts);
        ReplayPlayer player(*replay, MAX_SNAPSHOTS);
        for (const Leg& leg : legs) {
            SCOPED_TRACE(leg.what);
            while (player.UpdatesDone() < leg.playTo && player.Step()) {
            }
            ASSERT_EQ(player.UpdatesDone(), leg.playTo);
            EXPECT_EQ(MomentOf(player.Match()), straight.at(leg.playTo));
            const std::uint32_t target = std::min(leg.seekTo, replay->updates);
            SeekAndLand(player, target);
            EXPECT_EQ(MomentOf(player.Match()), straight.at(target));
        }
        // The rest plays on and every checkpoint agrees.
        ASSERT_TRUE(player.SeekTo(1000));
        while (player.Step()) {
        }
        EXPECT_EQ(player.DivergedAfter(), -1);
        EXPECT_EQ(player.LastAgreed(), replay->updates);
        EXPECT_EQ(player.SnapshotCount(), replay->updates / SNAPSHOT_INTERVAL + 1);
    }
}

TEST(ReplaySeek, ALongReplayThinsItsSnapshotsAndStillSeeksRight)
{
    const std::optional<Replay> replay = LoadFixture("survival-levels.tvr");
    ASSERT_TRUE(replay);
    ASSERT_GE(replay->updates, 2400u);
    const auto straight = StraightRun(*replay, {700, 2100});
    ReplayPlayer player(*replay, 3);
    while (player.UpdatesDone() < 2400 && player.Step()) {
    }
    // 0, 300 and 600 fill the three; at 900 the interval doubles (0 and 600
    // stay, 1200 comes), at 1800 again (0 and 1200 stay).
    EXPECT_LE(player.SnapshotCount(), 3u);
    EXPECT_EQ(player.SnapshotInterval(), 4 * SNAPSHOT_INTERVAL);
    SeekAndLand(player, 700);
    EXPECT_EQ(MomentOf(player.Match()), straight.at(700));
    SeekAndLand(player, 2100);
    EXPECT_EQ(MomentOf(player.Match()), straight.at(2100));
}

TEST(ReplaySeek, APlayerWithoutSnapshotsRefusesToGoBack)
{
    const std::optional<Replay> replay = LoadFixture("versus-computer.tvr");
    ASSERT_TRUE(replay);
    ReplayPlayer player(*replay);
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(player.Step());
    const Moment before = MomentOf(player.Match());
    EXPECT_FALSE(player.SeekTo(100));
    EXPECT_EQ(player.UpdatesDone(), 400u);
    EXPECT_EQ(MomentOf(player.Match()), before);
    EXPECT_TRUE(player.SeekTo(500)) << "forward needs no snapshot";
    EXPECT_EQ(player.SnapshotCount(), 0u);
}

// Frames played again make no sound: the match's sounds are given back after
// each silent step, so that a later snapshot holds none silenced.
TEST(ReplaySeek, SilentStepsGiveTheSoundsBack)
{
    const std::optional<Replay> replay = LoadFixture("survival.tvr");
    ASSERT_TRUE(replay);
    ReplayPlayer player(*replay, MAX_SNAPSHOTS);
    Game& game = player.Match();
    game.bombSound = 7;
    game.selectSound = 8;
    game.enterSound = 9;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(player.Step(true));
    EXPECT_EQ(game.bombSound, 7);
    EXPECT_EQ(game.selectSound, 8);
    EXPECT_EQ(game.enterSound, 9);
}

}  // namespace
