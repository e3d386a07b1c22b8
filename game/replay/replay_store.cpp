#include "game/replay/replay_store.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <system_error>
#include <tuple>

#include "game/match/game.h"
#include "game/replay/replay_file.h"
#include "game/scene/notice.h"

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

// One of ours: "YYYY-MM-DD_HH-MM-SS_" then the mode, and "-N" when it was
// the Nth of its name within one second. Files put there by hand are left
// alone.
const std::regex SAVED_NAME(R"((\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})_[a-z-]+(?:-(\d+))?\.tvr)");

struct SavedReplay {
    fs::path path;
    std::string stamp;  // fixed width, so it sorts as the time does
    std::uint64_t counter = 1;  // the first of a second has none
};

std::optional<SavedReplay> AsSavedReplay(const fs::path& path)
{
    const std::string name = path.filename().string();
    std::smatch parts;
    if (!std::regex_match(name, parts, SAVED_NAME))
        return std::nullopt;
    SavedReplay saved{path, parts[1].str()};
    if (parts[2].matched) {
        const std::string digits = parts[2].str();
        // A counter too long for the type counts as the newest of its second.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), saved.counter).ec != std::errc{})
            saved.counter = UINT64_MAX;
    }
    return saved;
}

// Oldest first: by the time in the name, then by the counter, never by the
// name itself ("X-2" would sort before "X", and "X-10" before "X-9").
void KeepNewest(const fs::path& folder)
{
    std::vector<SavedReplay> kept;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error))
            continue;
        if (std::optional<SavedReplay> saved = AsSavedReplay(entry.path()))
            kept.push_back(std::move(*saved));
    }
    if (kept.size() <= KEPT_REPLAYS)
        return;
    std::ranges::sort(kept, [](const SavedReplay& a, const SavedReplay& b) {
        return std::tie(a.stamp, a.counter, a.path) < std::tie(b.stamp, b.counter, b.path);
    });
    for (std::size_t i = 0; i + KEPT_REPLAYS < kept.size(); ++i)
        fs::remove(kept[i].path, error);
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
    if (!saved) {
        std::fprintf(stderr, "TOVRENIX: cannot save the replay: %s\n", error.c_str());
        PostNotice("THE REPLAY OF THE LAST MATCH COULD NOT BE SAVED");
    }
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
