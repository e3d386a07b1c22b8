// The cost of the match rules against the physics they drive: a bare world
// step and a whole Game::Update on the same settled, nearly full well, and a
// headless Demo in updates per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/full_well.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/platform/random.h"

namespace {

void Describe(benchmark::State& state, const Game& game)
{
    state.counters["blocks"] = static_cast<double>(game.blocks.size());
    state.counters["fill0"] = game.fill[0];
    state.counters["fill1"] = game.fill[1];
}

void BM_BareWorldStep(benchmark::State& state)
{
    auto game = SettledWell();
    game->world->SetContactListener(nullptr);
    const int iterations = g_settings.iterations;
    for (auto _ : state)
        game->world->Step(0.016666668f, iterations, iterations);
    Describe(state, *game);
}
BENCHMARK(BM_BareWorldStep)->Unit(benchmark::kMicrosecond);

void BM_GameUpdate(benchmark::State& state)
{
    auto game = SettledWell();
    for (auto _ : state) {
        HoldStill(*game);
        game->Update();
    }
    Describe(state, *game);
}
BENCHMARK(BM_GameUpdate)->Unit(benchmark::kMicrosecond);

// One minute of Demo from its first frame, in updates per second.
void BM_DemoRun(benchmark::State& state)
{
    constexpr int UPDATES = 3600;
    SeedRandom(7);
    UseManualClock(0);
    for (auto _ : state) {
        Game game;
        game.Init(Demo);
        for (int i = 0; i < UPDATES; ++i) {
            game.Update();
            AdvanceManualClock(1000.0 / 60.0);
        }
        benchmark::DoNotOptimize(game.frame);
    }
    state.SetItemsProcessed(state.iterations() * UPDATES);
}
BENCHMARK(BM_DemoRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
