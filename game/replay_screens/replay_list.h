#pragma once
// What the REPLAYS screen lists: the replays in replays/ and best.tvr, read
// at once up to their headers, and which of them may be deleted. The result
// of each (a score, or who won) is only known by playing it: ResultScanner
// plays them a slice at a time, and remembers what it found for the run.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/replay/replay_file.h"

class Game;
class ReplayPlayer;

struct ReplayEntry {
    std::filesystem::path path;
    std::string fileName;
    bool best = false;       // best.tvr, pinned on top
    bool readable = false;
    bool gameNamed = false;  // named as the game names its saves
    // The local time the match was played: from the name, else the file's time.
    std::string when;        // "2026-12-16 16:30"
    std::string sortKey;     // fixed width, newest sorts last
    std::int32_t mode = 0;
    std::uint32_t updates = 0;
    std::string result;      // empty until known
};

// The game keeps 50; a folder filled by hand shows its newest this many.
constexpr std::size_t MAX_LISTED_REPLAYS = 200;

// The lines of the list: best.tvr first, then the rest newest first (the
// *.tvr files of replays/, at most MAX_LISTED_REPLAYS). folder is the working
// folder (replays/ and best.tvr inside). A file that cannot be read is listed
// as not readable; a missing folder gives an empty list.
std::vector<ReplayEntry> ListReplays(const std::filesystem::path& folder);

// Whether a file name is one ReplayFileName makes ("2026-12-16_16-30-05_survival.tvr",
// "-2" and up for the second of one second).
bool IsGameReplayName(const std::string& fileName);

// Deletes the entry's file when it is one the game saved in replays/; never
// best.tvr nor a file put there by hand. False with the reason otherwise.
bool DeleteReplay(const ReplayEntry& entry, std::string* error);

// "SURVIVAL", "VS2P"...: the mode as the title menu names it.
const char* ModeLabel(std::int32_t mode);
// Updates as "m:ss" at 60 a second.
std::string PlayTime(std::uint32_t updates);
// What a finished match came to: "SCORE 1234" in SURVIVAL, "1P WINS",
// "CPU WINS", "DRAW", or "NO WINNER" for a match left before its end.
std::string ResultOf(const Game& game, bool decided);

// Fills in the entries' results by playing them silently, within a budget of
// time per call, so that the screen's frames never wait long. Results are
// remembered by file, size and time for as long as the program runs.
class ResultScanner {
public:
    ResultScanner();
    ~ResultScanner();

    // Plays on for at most budget; sets the result of each entry it finishes,
    // taking those from entry `first` on before the ones above (the lines in
    // view first). True while results are still missing. The match it plays
    // reaches no screen: the scene it asks for and the camera it sets are
    // put back.
    bool Work(std::vector<ReplayEntry>& entries, std::chrono::microseconds budget, std::size_t first = 0);
    // Forgets the replay it was playing: for a list that changed.
    void Restart();
    // Sets the results already known; true when all are.
    static bool FillKnown(std::vector<ReplayEntry>& entries);

private:
    std::size_t current = SIZE_MAX;
    std::optional<Replay> replay;
    std::unique_ptr<ReplayPlayer> player;
    std::string decided;  // the last result the match showed
};
