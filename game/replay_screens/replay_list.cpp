/*
 * Builds the REPLAYS screen's list from the replay folder and best.tvr, decides which files may be
 * deleted, and finds each replay's result by playing it. ListReplays turns each .tvr name into a
 * display time and a sort key, sorts newest first, caps the list, pins the best run on top, then
 * parses every header with LoadReplay. ResultScanner then plays the entries silently within a time
 * budget per call. It stores each result in a map that lasts for the program's run, keyed by path
 * and checked against the file's size and write time; FillKnown reads that map and DeleteReplay
 * drops entries from it.
 */
#include "game/replay_screens/replay_list.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <regex>
#include <system_error>
#include <tuple>

#include "game/match/game.h"
#include "game/platform/graphics.h"
#include "game/replay/replay_player.h"
#include "game/replay/replay_store.h"
#include "game/scene/scene.h"

namespace {

namespace fs = std::filesystem;

// As ReplayFileName writes it: the local time, the mode, and "-N" for the
// Nth save of one second.
const std::regex GAME_NAME(
    R"((\d{4})-(\d{2})-(\d{2})_(\d{2})-(\d{2})-(\d{2})_(?:two-players|versus-computer|survival|demo)(?:-([1-9]\d{0,8}))?\.tvr)");

// A result together with the size and write time the file had when the result was found; once the
// file changes, the result no longer applies.
struct KnownResult {
    std::uintmax_t size;
    fs::file_time_type written;
    std::string result;
};

// For the run of the program: a replay once played is not played again.
std::map<fs::path, KnownResult>& KnownResults()
{
    // A function-local static: the map lasts for the program's run and is shared by every
    // ResultScanner and by DeleteReplay.
    static std::map<fs::path, KnownResult> known;
    return known;
}

// Any error reading the size or the time gives nullopt, which FillKnown treats as unknown and Work
// as nothing to remember.
std::optional<KnownResult> FileState(const fs::path& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return KnownResult{size, written, {}};
}

std::string LocalTime(fs::file_time_type written)
{
    // file_clock's epoch need not be the system clock's, so the time goes through to_sys before it
    // becomes a time_t.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    // The same layout as the time part of GAME_NAME, so both branches of ReadEntry give stamps of
    // one shape.
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

ReplayEntry ReadEntry(const fs::path& path, bool best)
{
    ReplayEntry entry;
    entry.path = path;
    entry.fileName = path.filename().string();
    entry.best = best;
    // The best run is never treated as game-named, even if its name would match.
    entry.gameNamed = !best && IsGameReplayName(entry.fileName);
    std::smatch parts;
    std::string stamp;
    std::string counter = "0";
    // Group 7 is the optional counter; a name without one counts as 0 and sorts before "-2" of the
    // same second.
    if (entry.gameNamed && std::regex_match(entry.fileName, parts, GAME_NAME)) {
        stamp = parts[1].str() + "-" + parts[2].str() + "-" + parts[3].str() + "_" + parts[4].str() + "-" +
                parts[5].str() + "-" + parts[6].str();
        if (parts[7].matched)
            counter = parts[7].str();
    } else {
        std::error_code error;
        const fs::file_time_type written = fs::last_write_time(path, error);
        // Hand-named files and the best run take the file's write time instead; a time that cannot
        // be read gives an all-zero stamp, which sorts oldest.
        stamp = error ? "0000-00-00_00-00-00" : LocalTime(written);
    }
    // From YYYY-MM-DD_hh-mm-ss it keeps the date, a space and hh:mm, dropping the seconds.
    entry.when = stamp.substr(0, 10) + " " + stamp.substr(11, 2) + ":" + stamp.substr(14, 2);
    // The counter is zero-padded to ten digits so that string order is number order: 9 gives
    // "#0000000009", before 10 as "#0000000010". The regex allows at most nine digits, so 10 -
    // size never goes below one.
    entry.sortKey = stamp + "#" + std::string(10 - counter.size(), '0') + counter;
    return entry;
}

// When the load fails, the entry stays not readable with mode and updates at 0; only the header
// fields are kept.
void ReadHeader(ReplayEntry& entry)
{
    std::string error;
    if (const std::optional<Replay> replay = LoadReplay(entry.path.string(), &error)) {
        entry.readable = true;
        entry.mode = replay->start.mode;
        entry.updates = replay->updates;
    }
}

}  // namespace

bool IsGameReplayName(const std::string& fileName)
{
    return std::regex_match(fileName, GAME_NAME);
}

std::vector<ReplayEntry> ListReplays(const fs::path& folder)
{
    std::vector<ReplayEntry> entries;
    std::error_code error;
    // This error_code overload turns a missing folder into an empty loop instead of an exception.
    for (const fs::directory_entry& file : fs::directory_iterator(folder / REPLAY_FOLDER, error)) {
        std::error_code kind;
        // An error from is_regular_file just skips that file.
        if (file.is_regular_file(kind) && file.path().extension() == ".tvr")
            entries.push_back(ReadEntry(file.path(), false));
    }
    std::ranges::sort(entries, [](const ReplayEntry& a, const ReplayEntry& b) {
        // Descending by sort key, ties broken by file name, so the newest come first.
        return std::tie(a.sortKey, a.fileName) > std::tie(b.sortKey, b.fileName);
    });
    // Files put there by the thousand must not hold the screen up.
    if (entries.size() > MAX_LISTED_REPLAYS)
        entries.resize(MAX_LISTED_REPLAYS);
    // Inserted after the cap, so the best run is listed even when the cap is reached.
    if (fs::is_regular_file(folder / BEST_REPLAY, error))
        entries.insert(entries.begin(), ReadEntry(folder / BEST_REPLAY, true));
    // Headers are read only for the entries kept.
    for (ReplayEntry& entry : entries)
        ReadHeader(entry);
    return entries;
}

bool DeleteReplay(const ReplayEntry& entry, std::string* error)
{
    // Judged again from the path itself, not from what the entry says.
    const fs::path folder = entry.path.parent_path();
    // The path's own file name is checked as well as the flag, so best.tvr is refused even when
    // best is unset.
    if (entry.best || entry.path.filename() == BEST_REPLAY) {
        *error = "THE BEST RUN CANNOT BE DELETED";
        return false;
    }
    // Only a game-named file directly inside a folder named REPLAY_FOLDER may go; hand-named files
    // there and any file elsewhere are refused.
    if (folder.filename() != REPLAY_FOLDER || !IsGameReplayName(entry.path.filename().string())) {
        *error = "ONLY REPLAYS THE GAME SAVED CAN BE DELETED";
        return false;
    }
    std::error_code code;
    if (!fs::remove(entry.path, code)) {
        *error = code ? "CANNOT DELETE: " + code.message() : "THE FILE IS GONE";
        return false;
    }
    // Drops the remembered result, so a new file at the same path is played again.
    KnownResults().erase(entry.path);
    return true;
}

const char* ModeLabel(std::int32_t mode)
{
    switch (mode) {
    case TwoPlayers: return "VS2P";
    case VersusComputer: return "VSCP";
    case SinglePlayer: return "SURVIVAL";
    default: return "DEMO";
    }
}

std::string PlayTime(std::uint32_t updates)
{
    // Whole seconds at 60 updates each: 3725 updates are 62 seconds, shown "1:02".
    const std::uint32_t seconds = updates / 60;
    char text[24];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

std::string ResultOf(const Game& game, bool decided)
{
    // SURVIVAL gives its score whether the match ended or not.
    if (game.mode == SinglePlayer)
        return "SCORE " + std::to_string(game.score);
    if (!decided)
        return "NO WINNER";
    // A side has lost once its fill reaches 80; both lost or neither lost is a draw.
    const bool lost[2] = {game.fill[0] >= 80.0f, game.fill[1] >= 80.0f};
    if (lost[0] == lost[1])
        return "DRAW";
    // Exactly one side lost, so the other one wins: lost[0] makes the right side, index 1, the
    // winner.
    const int winner = lost[0] ? 1 : 0;
    // When both sides are the computer the result names the side, "CPU WINS" when only the winner
    // is the computer, and the player number otherwise.
    if (game.cpu[0] && game.cpu[1])
        return winner == 0 ? "LEFT WINS" : "RIGHT WINS";
    if (game.cpu[winner])
        return "CPU WINS";
    return winner == 0 ? "1P WINS" : "2P WINS";
}

ResultScanner::ResultScanner() = default;
ResultScanner::~ResultScanner() = default;

void ResultScanner::Restart()
{
    player.reset();
    replay.reset();
    // SIZE_MAX marks no entry in play.
    current = SIZE_MAX;
}

bool ResultScanner::FillKnown(std::vector<ReplayEntry>& entries)
{
    // Entries not readable or already holding a result are skipped; a remembered result is used
    // only while the file's size and write time are unchanged.
    bool all = true;
    for (ReplayEntry& entry : entries) {
        if (!entry.readable || !entry.result.empty())
            continue;
        const auto known = KnownResults().find(entry.path);
        const std::optional<KnownResult> now = FileState(entry.path);
        if (known != KnownResults().end() && now && known->second.size == now->size &&
            known->second.written == now->written)
            entry.result = known->second.result;
        else
            all = false;
    }
    return all;
}

bool ResultScanner::Work(std::vector<ReplayEntry>& entries, std::chrono::microseconds budget, std::size_t first)
{
    // FillKnown runs first in any case, so known results show without playing; there is nothing
    // more to do only when all are known and no match is half played.
    if (FillKnown(entries) && !player)
        return false;
    const Uint64 start = SDL_GetPerformanceCounter();
    // The budget in performance-counter ticks: 2000 µs at a frequency of 1,000,000,000 gives
    // 2,000,000 ticks.
    const Uint64 ticks = static_cast<Uint64>(budget.count()) * SDL_GetPerformanceFrequency() / 1000000;
    // What a match may touch outside itself, put back before the screen goes on.
    const int nextScene = g_nextScene;
    const int nextSceneArg = g_nextSceneArg;
    const Camera camera = g_camera;
    // Becomes false only when the search finds no entry left to play; a budget run out partway
    // through returns true.
    bool missing = true;
    while (SDL_GetPerformanceCounter() - start < ticks) {
        if (!player) {
            const auto unknown = [](const ReplayEntry& e) { return e.readable && e.result.empty(); };
            // The search starts at first, clamped to the list's end, and wraps round to the top,
            // so the lines in view are played first; a second search that reaches from means none
            // remain.
            const auto from = entries.begin() + static_cast<std::ptrdiff_t>(std::min(first, entries.size()));
            auto next = std::find_if(from, entries.end(), unknown);
            if (next == entries.end()) {
                next = std::find_if(entries.begin(), from, unknown);
                if (next == from)
                    next = entries.end();
            }
            if (next == entries.end()) {
                missing = false;
                break;
            }
            current = static_cast<std::size_t>(next - entries.begin());
            std::string error;
            replay = LoadReplay(next->path.string(), &error);
            if (!replay) {
                next->readable = false;  // changed since it was listed
                continue;
            }
            player = std::make_unique<ReplayPlayer>(*replay);
            // Cleared, so a previous match's result cannot carry over.
            decided.clear();
        }
        // A slice of updates between looks at the clock.
        bool playing = true;
        // Eight silent updates between reads of the clock; each time the game-over frame is set,
        // decided takes the result of that moment, so the last one is kept.
        for (int i = 0; i < 8 && playing; ++i) {
            playing = player->Step(true);
            if (player->Match().gameOverFrame != 0)
                decided = ResultOf(player->Match(), true);
        }
        // Still playing: the loop checks the budget again, and the player is kept across calls so
        // the next call resumes it.
        if (playing)
            continue;
        ReplayEntry& entry = entries[current];
        // A match that never reached game over is reported as undecided: "NO WINNER", or the score
        // in SURVIVAL.
        entry.result = decided.empty() ? ResultOf(player->Match(), false) : decided;
        // Remembered with the file's size and time as they are now; if those cannot be read, the
        // result is set on the entry but not remembered.
        if (const std::optional<KnownResult> now = FileState(entry.path))
            KnownResults()[entry.path] = KnownResult{now->size, now->written, entry.result};
        player.reset();
        replay.reset();
    }
    // Put back after every call, whatever the match did to them.
    g_nextScene = nextScene;
    g_nextSceneArg = nextSceneArg;
    g_camera = camera;
    return missing;
}
