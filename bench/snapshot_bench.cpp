// Saving and restoring a whole Box2D world held in an arena, next to one step
// of the same world: several hundred boxes at rest in contact in a container.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <vector>

#include "game/snapshot/tests/box_pile.h"
#include "game/snapshot/world_arena.h"

namespace {

constexpr int BOXES = 300;

struct RestingPile {
    RestingPile()
    {
        CurrentArena current(arena);
        BuildBoxPile(arena, pile, counter, BOXES, 1);
        RunFrames(*arena.World(), counter, 600);
        arena.Save(snapshot);
    }

    WorldArena arena;
    ContactCounter counter;
    BoxPile pile;
    WorldSnapshot snapshot;
};

RestingPile& Pile()
{
    static RestingPile pile;
    return pile;
}

void Describe(benchmark::State& state)
{
    RestingPile& pile = Pile();
    state.counters["bodies"] = pile.arena.World()->GetBodyCount();
    state.counters["contacts"] = pile.arena.World()->GetContactCount();
    state.counters["snapshotBytes"] = static_cast<double>(pile.snapshot.bytes.size());
}

void BM_WorldStep(benchmark::State& state)
{
    RestingPile& pile = Pile();
    CurrentArena current(pile.arena);
    for (auto _ : state)
        StepPile(*pile.arena.World());
    pile.arena.Restore(pile.snapshot);
    Describe(state);
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State& state)
{
    RestingPile& pile = Pile();
    WorldSnapshot snapshot;
    for (auto _ : state) {
        pile.arena.Save(snapshot);
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_Restore(benchmark::State& state)
{
    RestingPile& pile = Pile();
    for (auto _ : state) {
        pile.arena.Restore(pile.snapshot);
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMicrosecond);

// As rollback keeps them: one snapshot per frame in a ring of RING, each
// touched again only RING frames later, so the copies come from cold memory.
constexpr int RING = 12;

void BM_SaveIntoRing(benchmark::State& state)
{
    RestingPile& pile = Pile();
    std::vector<WorldSnapshot> ring(RING);
    int next = 0;
    for (auto _ : state) {
        pile.arena.Save(ring[next]);
        next = (next + 1) % RING;
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_SaveIntoRing)->Unit(benchmark::kMicrosecond);

void BM_RestoreFromRing(benchmark::State& state)
{
    RestingPile& pile = Pile();
    std::vector<WorldSnapshot> ring(RING, pile.snapshot);
    int next = 0;
    for (auto _ : state) {
        pile.arena.Restore(ring[next]);
        next = (next + 1) % RING;
        benchmark::ClobberMemory();
    }
    Describe(state);
}
BENCHMARK(BM_RestoreFromRing)->Unit(benchmark::kMicrosecond);

// What one frame of rollback costs at the least: back to the save, one step.
void BM_RestoreAndStep(benchmark::State& state)
{
    RestingPile& pile = Pile();
    CurrentArena current(pile.arena);
    for (auto _ : state) {
        pile.arena.Restore(pile.snapshot);
        StepPile(*pile.arena.World());
    }
    pile.arena.Restore(pile.snapshot);
    Describe(state);
}
BENCHMARK(BM_RestoreAndStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
