#include "game/replay/replay_store.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <regex>
#include <system_error>

#include "game/match/game.h"
#include "game/replay/replay_file.h"

namespace {

namespace fs = std::filesystem;

std::mutex savesLock;
std::vector<std::future<void>> saves;

const char* ModeName(int mode)
{
    switch (mode) {
    case TwoPlayers: return "two-players";
    case VersusComputer: return "versus-computer";
    case SinglePlayer: return "survival";
    default: return "demo";
    }
}

// One of ours: "YYYY-MM-DD_HH-MM-SS_" then the mode. Files put there by hand
// are left alone.
bool IsSavedReplay(const fs::path& path)
{
    static const std::regex name(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}_[a-z-]+(-\d+)?\.tvr)");
    return std::regex_match(path.filename().string(), name);
}

// Names begin with the date and time, so the name order is the age order.
void KeepNewest(const fs::path& folder)
{
    std::vector<fs::path> kept;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && IsSavedReplay(entry.path()))
            kept.push_back(entry.path());
    }
    if (kept.size() <= KEPT_REPLAYS)
        return;
    std::ranges::sort(kept);
    for (std::size_t i = 0; i + KEPT_REPLAYS < kept.size(); ++i)
        fs::remove(kept[i], error);
}

}  // namespace

std::string ReplayFileName(int mode, std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string(stamp) + "_" + ModeName(mode) + ".tvr";
}

bool SaveReplay(const std::vector<std::uint8_t>& bytes, int mode, bool newBest, std::int64_t unixSeconds)
{
    std::error_code code;
    fs::create_directories(REPLAY_FOLDER, code);
    const std::string name = ReplayFileName(mode, unixSeconds);
    fs::path path = fs::path(REPLAY_FOLDER) / name;
    // Two matches ended within one second: the later one gets a number.
    for (int n = 2; fs::exists(path, code); ++n)
        path = fs::path(REPLAY_FOLDER) / (name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".tvr");
    std::string error;
    bool saved = WriteReplayFile(path.string(), bytes, &error);
    if (saved)
        KeepNewest(REPLAY_FOLDER);
    if (newBest && saved)
        saved = WriteReplayFile(BEST_REPLAY, bytes, &error);
    if (!saved)
        std::fprintf(stderr, "TOVRENIX: cannot save the replay: %s\n", error.c_str());
    return saved;
}

void SaveReplayInBackground(const std::vector<std::uint8_t>& bytes, int mode, bool newBest)
{
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::lock_guard lock(savesLock);
    std::erase_if(saves, [](std::future<void>& save) {
        return save.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    try {
        saves.push_back(std::async(std::launch::async, [bytes, mode, newBest, now] {
            SaveReplay(bytes, mode, newBest, now);
        }));
    } catch (const std::system_error&) {
        SaveReplay(bytes, mode, newBest, now);  // no thread to be had: a small file, written now
    }
}

void WaitForReplaySaves()
{
    std::lock_guard lock(savesLock);
    for (std::future<void>& save : saves)
        save.wait();
    saves.clear();
}
