// What opening REPLAYS costs before its first frame: listing a folder of 50
// saves (the game keeps 50) and reading each up to its checked header, next
// to one frame's share of the results found by playing them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "game/replay/replay_store.h"
#include "game/replay_screens/replay_list.h"

namespace {

namespace fs = std::filesystem;

// 50 copies of a fixture under the game's names, in a folder of its own
// that goes when the program ends.
struct FiftySaves {
    FiftySaves() : folder(fs::temp_directory_path() / ("tovrenix_list_bench_" + std::to_string(::getpid())))
    {
        fs::remove_all(folder);
        fs::create_directories(folder / REPLAY_FOLDER);
        for (int i = 0; i < KEPT_REPLAYS; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "2026-01-01_00-00-%02d_two-players.tvr", i);
            fs::copy_file(fs::path(REPLAY_FIXTURES) / "two-players.tvr", folder / REPLAY_FOLDER / name);
        }
    }
    ~FiftySaves() { fs::remove_all(folder); }
    fs::path folder;
};

const fs::path& FiftySavesFolder()
{
    static const FiftySaves saves;
    return saves.folder;
}

void BM_ListFiftyReplays(benchmark::State& state)
{
    const fs::path& folder = FiftySavesFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListReplays(folder));
}
BENCHMARK(BM_ListFiftyReplays)->Unit(benchmark::kMillisecond);

// The time one frame of the list spends on results, as the screen gives it.
void BM_ResultSlice(benchmark::State& state)
{
    const fs::path& folder = FiftySavesFolder();
    std::vector<ReplayEntry> entries = ListReplays(folder);
    ResultScanner scanner;
    for (auto _ : state)
        scanner.Work(entries, std::chrono::milliseconds(8));
}
BENCHMARK(BM_ResultSlice)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
