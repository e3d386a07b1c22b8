/*
 * Tests the replay list functions on folders seeded by ReplayFolderTest: the order and fields
 * ListReplays gives, the cap on listed replays and a missing folder, PlayTime formatting, which
 * names count as the game's own, which entries DeleteReplay removes, and how ResultScanner fills
 * results in time slices, remembers them across rereads and serves the visible lines first.
 */
#include "game/replay_screens/replay_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/match/game.h"
#include "game/platform/graphics.h"
#include "game/replay/replay_store.h"
#include "game/replay_screens/tests/replay_folder.h"
#include "game/scene/scene.h"

namespace {

namespace fs = std::filesystem;

// Reduces the entries to their file names so a whole order can be compared in one EXPECT_EQ.
std::vector<std::string> Names(const std::vector<ReplayEntry>& entries)
{
    std::vector<std::string> names;
    for (const ReplayEntry& e : entries)
        names.push_back(e.fileName);
    return names;
}

TEST_F(ReplayFolderTest, ListsBestFirstThenNewestFirstAndTheUnreadableToo)
{
    SeedStandardFolder();
    const std::vector<ReplayEntry> entries = ListReplays(folder);
    // Within one second "-2" is the later; "-10" later still; a file of
    // another name sorts by its own time, which is now (the newest).
    const std::vector<std::string> expected = {
        "best.tvr",
        "by-hand.tvr",
        "2026-12-16_16-30-05_survival-10.tvr",
        "2026-12-16_16-30-05_survival-2.tvr",
        "2026-12-16_16-30-05_survival.tvr",
        "2026-12-16_09-00-00_two-players.tvr",
        "2025-01-02_03-04-05_versus-computer.tvr",
    };
    EXPECT_EQ(Names(entries), expected);

    const ReplayEntry& best = entries[0];
    // best.tvr is found as the best run but does not carry a game-style name.
    EXPECT_TRUE(best.best && best.readable && !best.gameNamed);
    EXPECT_EQ(best.mode, SinglePlayer);
    // Index 2 is the garbage file under the "-10" name: it fails to read, yet counts as game-named
    // and takes its time from the name.
    const ReplayEntry& broken = entries[2];
    EXPECT_FALSE(broken.readable) << "garbage under a game's name";
    EXPECT_TRUE(broken.gameNamed);
    EXPECT_EQ(broken.when, "2026-12-16 16:30");
    const ReplayEntry& versus = entries[6];
    EXPECT_TRUE(versus.readable);
    EXPECT_EQ(versus.mode, VersusComputer);
    EXPECT_EQ(versus.when, "2025-01-02 03:04");
    // A lower bound only, so the check does not depend on the fixture's exact length.
    EXPECT_GE(versus.updates, 2400u);
}

TEST(ReplayLines, PlayTimeIsMinutesAndSeconds)
{
    const struct {
        std::uint32_t updates;
        const char* text;
    } cases[] = {{0, "0:00"}, {59, "0:00"}, {60, "0:01"}, {3599, "0:59"}, {3600, "1:00"}, {36000, "10:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(PlayTime(c.updates), c.text) << c.updates;
}

TEST_F(ReplayFolderTest, AFolderFilledByHandShowsItsNewest)
{
    // Five files more than the cap, named one second apart so their order is known.
    const std::size_t count = MAX_LISTED_REPLAYS + 5;
    for (std::size_t i = 0; i < count; ++i) {
        char name[64];
        // i / 60 and i % 60 become minutes and seconds, so file i is named i seconds after the
        // first.
        std::snprintf(name, sizeof name, "2026-01-01_00-%02zu-%02zu_survival.tvr", i / 60, i % 60);
        Copy("survival-levels.tvr", name);
    }
    const std::vector<ReplayEntry> entries = ListReplays(folder);
    ASSERT_EQ(entries.size(), MAX_LISTED_REPLAYS);
    // The newest file, index count-1, comes first and the last one kept is index 5, so exactly the
    // five oldest are left out.
    EXPECT_EQ(entries.front().fileName, "2026-01-01_00-03-24_survival.tvr");
    EXPECT_EQ(entries.back().fileName, "2026-01-01_00-00-05_survival.tvr");
    EXPECT_TRUE(entries.back().readable);
}

TEST_F(ReplayFolderTest, AMissingFolderIsAnEmptyList)
{
    EXPECT_TRUE(ListReplays(folder / "nowhere").empty());
}

TEST(ReplayNames, TheGamesOwnNamesAndNoOthers)
{
    // Every name ReplayFileName produces, for each mode, must pass IsGameReplayName.
    for (int mode : {TwoPlayers, VersusComputer, SinglePlayer, Demo})
        EXPECT_TRUE(IsGameReplayName(ReplayFileName(mode, 1781627405))) << ReplayFileName(mode, 1781627405);
    // The cases cover a numeric suffix, a zero suffix, the best file, an extra extension, an
    // unknown mode word, a path part, a prefix and a different letter case.
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {"2026-12-16_16-30-05_survival-2.tvr", true},
        {"2026-12-16_16-30-05_survival-0.tvr", false},
        {"best.tvr", false},
        {"2026-12-16_16-30-05_survival.tvr.tmp", false},
        {"2026-12-16_16-30-05_chess.tvr", false},
        {"../2026-12-16_16-30-05_survival.tvr", false},
        {"x2026-12-16_16-30-05_survival.tvr", false},
        {"2026-12-16_16-30-05_survival.TVR", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsGameReplayName(c.name), c.ours) << c.name;
}

TEST_F(ReplayFolderTest, OnlyTheGamesSavesCanBeDeleted)
{
    SeedStandardFolder();
    const fs::path replays = folder / REPLAY_FOLDER;
    // A game-named copy placed outside replays/ checks that the folder decides too, not only the
    // name.
    fs::copy_file(Fixture("survival.tvr"), folder / "2026-12-16_16-30-05_survival.tvr");
    struct Case {
        const char* what;
        ReplayEntry entry;
        bool deleted;
    };
    const auto entry = [](const fs::path& path, bool best) {
        ReplayEntry e;
        e.path = path;
        e.fileName = path.filename().string();
        e.best = best;
        e.gameNamed = true;  // what the entry claims does not decide
        return e;
    };
    // Every case builds an entry that claims gameNamed, so DeleteReplay must judge by the path
    // alone.
    const Case cases[] = {
        {"best.tvr", entry(folder / BEST_REPLAY, true), false},
        {"best.tvr not marked best", entry(folder / BEST_REPLAY, false), false},
        {"a file put there by hand", entry(replays / "by-hand.tvr", false), false},
        {"a game's name outside replays/", entry(folder / "2026-12-16_16-30-05_survival.tvr", false), false},
        {"a game's save", entry(replays / "2026-12-16_09-00-00_two-players.tvr", false), true},
        {"an unreadable game's save", entry(replays / "2026-12-16_16-30-05_survival-10.tvr", false), true},
    };
    for (const Case& c : cases) {
        std::string why;
        ASSERT_TRUE(fs::exists(c.entry.path)) << c.what;
        EXPECT_EQ(DeleteReplay(c.entry, &why), c.deleted) << c.what;
        EXPECT_EQ(fs::exists(c.entry.path), !c.deleted) << c.what;
        // why is empty exactly when the deletion succeeded.
        EXPECT_EQ(why.empty(), c.deleted) << c.what << ": " << why;
    }
    std::string why;
    // Deleting a file that is already removed fails.
    EXPECT_FALSE(DeleteReplay(cases[4].entry, &why)) << "gone already";
}

TEST_F(ReplayFolderTest, ResultsAreFoundBySlicesAndRememberedForTheRun)
{
    SeedStandardFolder();
    // Reset so that any request made by the replayed matches' end would show in the check below.
    g_nextScene = NoScene;
    std::vector<ReplayEntry> entries = ListReplays(folder);
    ResultScanner scanner;
    int calls = 0;
    // Slices of 5 ms, repeated until Work reports no work left, with a cap so a stuck scanner
    // cannot hang the test.
    while (scanner.Work(entries, std::chrono::milliseconds(5)) && calls < 100000)
        ++calls;
    EXPECT_GT(calls, 10) << "a slice is not the whole work";
    EXPECT_EQ(g_nextScene, NoScene) << "the matches' end asks for no screen";
    for (const ReplayEntry& e : entries)
        EXPECT_EQ(e.result.empty(), !e.readable) << e.fileName << " " << e.result;
    // rfind at position 0 checks that the best run's result starts with "SCORE ".
    EXPECT_EQ(entries[0].result.rfind("SCORE ", 0), 0u) << entries[0].result;
    for (const ReplayEntry& e : entries) {
        if (e.readable && e.mode == VersusComputer)
            EXPECT_TRUE(e.result == "1P WINS" || e.result == "CPU WINS" || e.result == "NO WINNER") << e.result;
        if (e.readable && e.mode == TwoPlayers)
            EXPECT_TRUE(e.result == "1P WINS" || e.result == "2P WINS" || e.result == "NO WINNER") << e.result;
    }

    // A list read again knows them at once; a file that changed is played again.
    std::vector<ReplayEntry> again = ListReplays(folder);
    // FillKnown returns true when every result is already known from the earlier scan.
    EXPECT_TRUE(ResultScanner::FillKnown(again));
    EXPECT_EQ(again[0].result, entries[0].result);
    // Overwriting best.tvr with other contents makes its remembered result no longer apply.
    fs::copy_file(Fixture("survival-levels.tvr"), folder / BEST_REPLAY, fs::copy_options::overwrite_existing);
    std::vector<ReplayEntry> changed = ListReplays(folder);
    EXPECT_FALSE(ResultScanner::FillKnown(changed));
    EXPECT_TRUE(changed[0].result.empty());
}

TEST_F(ReplayFolderTest, TheLinesInViewGetTheirResultsFirst)
{
    SeedStandardFolder();
    std::vector<ReplayEntry> entries = ListReplays(folder);
    ASSERT_EQ(entries.size(), 7u);
    ResultScanner scanner;
    // Index 5 is given as the first line in view; work runs until entry 5 has a result.
    for (int i = 0; i < 100000 && entries[5].result.empty(); ++i)
        scanner.Work(entries, std::chrono::milliseconds(1), 5);
    EXPECT_FALSE(entries[5].result.empty());
    EXPECT_TRUE(entries[0].result.empty()) << "the best run, above the view, waits";
    // Work continues until it returns false, when all results are filled.
    for (int i = 0; i < 100000 && scanner.Work(entries, std::chrono::milliseconds(1), 5); ++i) {
    }
    EXPECT_FALSE(entries[0].result.empty()) << "then the lines above the view";
}

}  // namespace
