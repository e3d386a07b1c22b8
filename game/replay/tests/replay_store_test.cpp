#include "game/replay/replay_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "game/replay/tests/replay_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(ReplayTest, FileNamesCarryDateTimeAndMode)
{
    const std::string name = ReplayFileName(SinglePlayer, 1'800'000'000);
    EXPECT_EQ(name.size(), std::string("2027-01-15_08-00-00_survival.tvr").size()) << name;
    EXPECT_TRUE(name.ends_with("_survival.tvr")) << name;
    EXPECT_TRUE(ReplayFileName(TwoPlayers, 0).ends_with("_two-players.tvr"));
    EXPECT_TRUE(ReplayFileName(VersusComputer, 0).ends_with("_versus-computer.tvr"));
    EXPECT_LT(ReplayFileName(TwoPlayers, 1'800'000'000), ReplayFileName(TwoPlayers, 1'800'000'001))
        << "names sort by age";
}

TEST_F(ReplayTest, SavingKeepsTheNewestFiftyAndTheBestRunAndNothingElseIsTouched)
{
    fs::create_directories(REPLAY_FOLDER);
    for (int i = 0; i < 55; ++i)
        std::ofstream(fs::path(REPLAY_FOLDER) / ReplayFileName(TwoPlayers, 1'000'000'000 + i)) << "old";
    std::ofstream(fs::path(REPLAY_FOLDER) / "notes.txt") << "mine";
    std::ofstream(fs::path(REPLAY_FOLDER) / "a great match.tvr") << "mine too";
    std::ofstream("score.dat") << "1234";
    std::ofstream("config.ini") << "[VIEW_MODE]";
    std::ofstream(BEST_REPLAY) << "best so far";

    const std::vector<std::uint8_t> bytes = {'T', 'V', 'R', 'X'};
    const std::int64_t now = 1'900'000'000;
    ASSERT_TRUE(SaveReplay(bytes, SinglePlayer, false, now));
    EXPECT_EQ(Contents(BEST_REPLAY), "best so far") << "not a new best";
    ASSERT_TRUE(SaveReplay(bytes, SinglePlayer, true, now));  // the same second
    EXPECT_EQ(Contents(BEST_REPLAY), "TVRX");

    std::vector<std::string> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(REPLAY_FOLDER))
        kept.push_back(entry.path().filename().string());
    std::ranges::sort(kept);
    ASSERT_EQ(kept.size(), 52u);
    EXPECT_EQ(kept[51], "notes.txt");
    EXPECT_EQ(kept[50], "a great match.tvr") << "files of the player's own are kept";
    const std::string newest = ReplayFileName(SinglePlayer, now);
    EXPECT_EQ(kept[49], newest);
    EXPECT_EQ(kept[48].substr(0, newest.size() - 4), newest.substr(0, newest.size() - 4)) << kept[48];
    EXPECT_EQ(kept[0], ReplayFileName(TwoPlayers, 1'000'000'007)) << "the oldest seven went";
    EXPECT_EQ(Contents(fs::path(REPLAY_FOLDER) / newest), "TVRX");
    EXPECT_EQ(Contents("score.dat"), "1234");
    EXPECT_EQ(Contents("config.ini"), "[VIEW_MODE]");
}

TEST_F(ReplayTest, BackgroundSavesAreDoneOnceWaitedFor)
{
    SaveReplayInBackground({'T', 'V', 'R', 'X'}, VersusComputer, false);
    WaitForReplaySaves();
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(REPLAY_FOLDER))
        files += entry.path().string().ends_with("_versus-computer.tvr");
    EXPECT_EQ(files, 1);
}

}  // namespace
