/*
 * Tests the replay store: the names it gives saves, how a save prunes the game-named files in the
 * replay folder while leaving the player's own files and the best run alone, the notice a failed
 * save leaves, and saves made in the background. Each test hands the store a short replay built by
 * SmallReplay and checks what lands on disk by parsing it back with LoadReplay. The paths are
 * relative, so everything is written into the current folder.
 */
#include "game/replay/replay_store.h"
#include "game/scene/notice.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "game/replay/replay_file.h"
#include "game/replay/tests/replay_fixture.h"

namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes; a file that cannot be opened gives an empty string, since its
// stream iterator starts at the end.
std::string Contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A short real replay: what the game hands the store at the end of a match.
std::vector<std::uint8_t> SmallReplay()
{
    StartState start;
    start.mode = SinglePlayer;
    ReplayWriter writer(start, false);
    FrameInput input;
    // 90 updates: key A is held for ten updates of every twenty, and one space key-down message
    // goes in on update 30; the messages are cleared on every other update, so it appears once.
    for (int k = 0; k < 90; ++k) {
        input.keys.set('A', k % 20 < 10);
        if (k == 30)
            input.messages = {{WM_KEYDOWN, ' ', 1}};
        else
            input.messages.clear();
        writer.Frame(input);
        // A checkpoint after every HASH_INTERVAL updates; the hash values are arbitrary, since
        // nothing in these tests plays the replay.
        if ((k + 1) % HASH_INTERVAL == 0)
            writer.Checkpoint(0x1234 + k);
    }
    // ExpectSavedReplay finds 90 updates and this final hash in the file, so the finishing input
    // adds no counted update.
    return writer.Finish(FrameInput{}, 0xABCD);
}

// The saved file parses, and holds the very bytes handed over.
void ExpectSavedReplay(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::string error;
    const std::optional<Replay> replay = LoadReplay(path.string(), &error);
    ASSERT_TRUE(replay) << path << ": " << error;
    // Byte for byte: the store writes exactly what it was handed.
    EXPECT_EQ(replay->bytes, bytes) << path;
    EXPECT_EQ(replay->updates, 90u) << path;
    EXPECT_EQ(replay->finalHash, 0xABCDu) << path;
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(ReplayTest, FileNamesCarryDateTimeAndMode)
{
    // The local time in the name depends on the machine's time zone, so only the name's length and
    // its mode suffix are compared.
    const std::string name = ReplayFileName(SinglePlayer, 1'800'000'000);
    EXPECT_EQ(name.size(), std::string("2027-01-15_08-00-00_survival.tvr").size()) << name;
    EXPECT_TRUE(name.ends_with("_survival.tvr")) << name;
    EXPECT_TRUE(ReplayFileName(TwoPlayers, 0).ends_with("_two-players.tvr"));
    EXPECT_TRUE(ReplayFileName(VersusComputer, 0).ends_with("_versus-computer.tvr"));
    // Plain string comparison orders names of one mode by their time.
    EXPECT_LT(ReplayFileName(TwoPlayers, 1'800'000'000), ReplayFileName(TwoPlayers, 1'800'000'001))
        << "names sort by age";
}

TEST_F(ReplayTest, SavingKeepsTheNewestFiftyAndTheBestRunAndNothingElseIsTouched)
{
    fs::create_directories(REPLAY_FOLDER);
    // 55 old saves plus the two made below make 57 game-named files; the oldest seven must go to
    // leave fifty.
    for (int i = 0; i < 55; ++i)
        std::ofstream(fs::path(REPLAY_FOLDER) / ReplayFileName(TwoPlayers, 1'000'000'000 + i)) << "old";
    // Files the player made, inside the replay folder and beside it, and an existing best run:
    // saving must leave all of them alone.
    std::ofstream(fs::path(REPLAY_FOLDER) / "notes.txt") << "mine";
    std::ofstream(fs::path(REPLAY_FOLDER) / "a great match.tvr") << "mine too";
    std::ofstream("score.dat") << "1234";
    std::ofstream("config.ini") << "[VIEW_MODE]";
    std::ofstream(BEST_REPLAY) << "best so far";

    const std::vector<std::uint8_t> bytes = SmallReplay();
    const std::int64_t now = 1'900'000'000;
    // Not a new best, so the replay goes into the folder only.
    ASSERT_TRUE(SaveReplay(bytes, SinglePlayer, false, now));
    EXPECT_EQ(Contents(BEST_REPLAY), "best so far") << "not a new best";
    // The same second as the save above, so the new name takes the "-2" counter.
    ASSERT_TRUE(SaveReplay(bytes, SinglePlayer, true, now));  // the same second
    ExpectSavedReplay(BEST_REPLAY, bytes);

    std::vector<std::string> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(REPLAY_FOLDER))
        kept.push_back(entry.path().filename().string());
    std::ranges::sort(kept);
    // Fifty game-named saves plus the two hand-made files; names starting with digits sort before
    // letters, so those two come last.
    ASSERT_EQ(kept.size(), 52u);
    EXPECT_EQ(kept[51], "notes.txt");
    EXPECT_EQ(kept[50], "a great match.tvr") << "files of the player's own are kept";
    const std::string newest = ReplayFileName(SinglePlayer, now);
    // The name with ".tvr" cut off and "-2.tvr" put on.
    const std::string second = newest.substr(0, newest.size() - 4) + "-2.tvr";
    // The name without a counter sorts after its "-2" twin, because '.' comes after '-'.
    EXPECT_EQ(kept[49], newest);
    EXPECT_EQ(kept[48], second);
    // Of the saves numbered +0 to +54, +0 to +6 were pruned, so +7 is the oldest left.
    EXPECT_EQ(kept[0], ReplayFileName(TwoPlayers, 1'000'000'007)) << "the oldest seven went";
    ExpectSavedReplay(fs::path(REPLAY_FOLDER) / newest, bytes);
    ExpectSavedReplay(fs::path(REPLAY_FOLDER) / second, bytes);
    // Files beside the replay folder are untouched.
    EXPECT_EQ(Contents("score.dat"), "1234");
    EXPECT_EQ(Contents("config.ini"), "[VIEW_MODE]");
}

// Matches ending within one second are numbered from the second on: the
// oldest is the earliest time, then the lowest number, none counting as 1.
TEST_F(ReplayTest, PruningGoesByTheTimeInTheNameThenTheCounter)
{
    struct Case {
        std::vector<std::string> names;  // the oldest in the folder; newer ones fill it up
        std::set<std::string> pruned;
    };
    const std::string at = "2027-01-15_08-00-00_";
    const std::string after = "2027-01-15_08-00-01_";
    // The second case shows the counter compared as a number: "-9" is older than "-10", and the
    // name without a counter is older still. The fourth case has a counter longer than 64 bits can
    // hold, yet "-2" is the one pruned.
    const Case cases[] = {
        {{at + "survival-2.tvr", at + "survival.tvr"}, {at + "survival.tvr"}},
        {{at + "demo-10.tvr", at + "demo-9.tvr", at + "demo.tvr"}, {at + "demo.tvr", at + "demo-9.tvr"}},
        {{after + "two-players.tvr", at + "two-players-3.tvr"}, {at + "two-players-3.tvr"}},
        {{at + "versus-computer-99999999999999999999999.tvr", at + "versus-computer-2.tvr"},
         {at + "versus-computer-2.tvr"}},
    };
    const std::vector<std::uint8_t> bytes = SmallReplay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        fs::remove_all(REPLAY_FOLDER);
        fs::create_directories(REPLAY_FOLDER);
        for (const std::string& name : c.names)
            std::ofstream(fs::path(REPLAY_FOLDER) / name) << "old";
        // The count is chosen so that the case's names, these, and the new save make KEPT_REPLAYS
        // plus the number to prune. In the first case that is KEPT_REPLAYS + 1 - 2 - 1 =
        // KEPT_REPLAYS - 2 newer files, and 2 + (KEPT_REPLAYS - 2) + 1 leaves one to prune.
        const std::size_t newer = KEPT_REPLAYS + c.pruned.size() - c.names.size() - 1;
        // Written empty: only their names count for pruning.
        for (std::size_t i = 0; i < newer; ++i)
            std::ofstream(fs::path(REPLAY_FOLDER) / ReplayFileName(TwoPlayers, 1'900'000'000 + std::int64_t(i)));
        ASSERT_TRUE(SaveReplay(bytes, SinglePlayer, false, 1'950'000'000));

        std::set<std::string> kept;
        std::set<std::string> expected;
        for (const std::string& name : c.names) {
            if (fs::exists(fs::path(REPLAY_FOLDER) / name))
                kept.insert(name);
            if (!c.pruned.contains(name))
                expected.insert(name);
        }
        EXPECT_EQ(kept, expected);
        // The folder ends at exactly KEPT_REPLAYS files, the new save among them.
        EXPECT_EQ(FilesIn(REPLAY_FOLDER).size(), std::size_t{KEPT_REPLAYS});
    }
}

// A replay that cannot be written is said where the player looks next.
TEST_F(ReplayTest, AFailedSaveLeavesANoticeForTheTitle)
{
    // Each call uses up one frame of a notice, so this drains anything left from before and the
    // checks below start clear.
    while (!NoticeForFrame().empty()) {
    }
    ASSERT_TRUE(SaveReplay(SmallReplay(), VersusComputer, false, 1'950'000'000));
    EXPECT_EQ(NoticeForFrame(), "");
    // A folder where the best run's file would go.
    fs::create_directory(BEST_REPLAY);
    // Writing the best run fails because a folder stands at its path, so SaveReplay reports false.
    EXPECT_FALSE(SaveReplay(SmallReplay(), SinglePlayer, true, 1'950'000'001));
    EXPECT_EQ(NoticeForFrame(), "THE REPLAY OF THE LAST MATCH COULD NOT BE SAVED");
    // The notice shows for NOTICE_FRAMES calls in all, the call above among them, and is gone on
    // the next.
    for (int frame = 1; frame < NOTICE_FRAMES; ++frame)
        ASSERT_FALSE(NoticeForFrame().empty()) << frame;
    EXPECT_EQ(NoticeForFrame(), "") << "gone after its frames";
}

TEST_F(ReplayTest, BackgroundSavesAreDoneOnceWaitedFor)
{
    const std::vector<std::uint8_t> bytes = SmallReplay();
    // The save may still be under way when this returns; WaitForReplaySaves is what makes the
    // check below sound.
    SaveReplayInBackground(bytes, VersusComputer, false);
    WaitForReplaySaves();
    const std::set<std::string> saved = FilesIn(REPLAY_FOLDER);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.begin()->ends_with("_versus-computer.tvr")) << *saved.begin();
    ExpectSavedReplay(fs::path(REPLAY_FOLDER) / *saved.begin(), bytes);
}

}  // namespace
