// Saving and restoring a whole match on the full well, next to one
// Game::Update of the same well in the same run: what a rollback of n frames
// costs is one restore and n updates, with a save after each.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/full_well.h"
#include "game/match/match_snapshot.h"

namespace {

struct SavedWell {
    SavedWell() : well(SettledWell())
    {
        HoldStill(well->game);
        SaveMatch(well->game, snapshot);
    }

    std::unique_ptr<OwnedMatch> well;
    MatchSnapshot snapshot;
};

SavedWell& Well()
{
    static SavedWell saved;
    return saved;
}

void Describe(benchmark::State& state)
{
    const SavedWell& saved = Well();
    const Game& game = saved.well->game;
    state.counters["blocks"] = static_cast<double>(game.blocks.size());
    state.counters["contacts"] = game.world->GetContactCount();
    state.counters["arenaBytes"] = static_cast<double>(saved.snapshot.world.bytes.size());
    state.counters["snapshotBytes"] = static_cast<double>(saved.snapshot.Bytes());
}

void BM_GameUpdate(benchmark::State& state)
{
    SavedWell& saved = Well();
    Game& game = saved.well->game;
    const FrameInput input;
    for (auto _ : state) {
        HoldStill(game);
        game.Update(input);
    }
    RestoreMatch(game, saved.snapshot);
    Describe(state);
}
BENCHMARK(BM_GameUpdate)->Unit(benchmark::kMicrosecond);

void BM_SaveMatch(benchmark::State& state)
{
    SavedWell& saved = Well();
    MatchSnapshot snapshot;
    for (auto _ : state) {
        SaveMatch(saved.well->game, snapshot);
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_SaveMatch)->Unit(benchmark::kMicrosecond);

void BM_RestoreMatch(benchmark::State& state)
{
    SavedWell& saved = Well();
    for (auto _ : state) {
        RestoreMatch(saved.well->game, saved.snapshot);
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_RestoreMatch)->Unit(benchmark::kMicrosecond);

// As rollback keeps them: a ring of one snapshot per frame, each touched again
// only a ring's length later, so the copies go to and come from cold memory.
constexpr int RING = 12;

void BM_SaveMatchIntoRing(benchmark::State& state)
{
    SavedWell& saved = Well();
    std::vector<MatchSnapshot> ring(RING);
    int next = 0;
    for (auto _ : state) {
        SaveMatch(saved.well->game, ring[next]);
        next = (next + 1) % RING;
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_SaveMatchIntoRing)->Unit(benchmark::kMicrosecond);

void BM_RestoreMatchFromRing(benchmark::State& state)
{
    SavedWell& saved = Well();
    std::vector<MatchSnapshot> ring(RING, saved.snapshot);
    int next = 0;
    for (auto _ : state) {
        RestoreMatch(saved.well->game, ring[next]);
        next = (next + 1) % RING;
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_RestoreMatchFromRing)->Unit(benchmark::kMicrosecond);

// The work of one displayed frame that rolls back eight: a restore, then
// eight updates each followed by a save into the ring.
void BM_RollBackEight(benchmark::State& state)
{
    SavedWell& saved = Well();
    Game& game = saved.well->game;
    std::vector<MatchSnapshot> ring(RING, saved.snapshot);
    const FrameInput input;
    for (auto _ : state) {
        RestoreMatch(game, saved.snapshot);
        for (int i = 0; i < 8; ++i) {
            HoldStill(game);
            game.Update(input);
            SaveMatch(game, ring[i]);
        }
    }
    RestoreMatch(game, saved.snapshot);
    Describe(state);
}
BENCHMARK(BM_RollBackEight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
