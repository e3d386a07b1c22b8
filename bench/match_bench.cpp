// The cost of the match rules against the physics they drive: a bare world
// step and a whole Game::Update on the same settled, nearly full well, and a
// headless Demo in updates per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/full_well.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/frame_clock.h"

namespace {

void Describe(benchmark::State& state, const Game& game)
{
    state.counters["blocks"] = static_cast<double>(game.blocks.size());
    state.counters["fill0"] = game.fill[0];
    state.counters["fill1"] = game.fill[1];
}

void BM_BareWorldStep(benchmark::State& state)
{
    auto well = SettledWell();
    Game& game = well->game;
    game.world->SetContactListener(nullptr);
    const int iterations = game.context.settings.iterations;
    for (auto _ : state)
        game.world->Step(0.016666668f, iterations, iterations);
    Describe(state, game);
}
BENCHMARK(BM_BareWorldStep)->Unit(benchmark::kMicrosecond);

void BM_GameUpdate(benchmark::State& state)
{
    auto well = SettledWell();
    Game& game = well->game;
    const FrameInput input;
    for (auto _ : state) {
        HoldStill(game);
        game.Update(input);
    }
    Describe(state, game);
}
BENCHMARK(BM_GameUpdate)->Unit(benchmark::kMicrosecond);

// One minute of Demo from its first frame, in updates per second.
void BM_DemoRun(benchmark::State& state)
{
    constexpr int UPDATES = 3600;
    for (auto _ : state) {
        auto match = NewMatch(Demo, 7);
        FrameClock clock;
        FrameInput input;
        for (int i = 0; i < UPDATES; ++i) {
            input.clock = clock.Now();
            match->game.Update(input);
            clock.Advance();
        }
        benchmark::DoNotOptimize(match->game.frame);
    }
    state.SetItemsProcessed(state.iterations() * UPDATES);
}
BENCHMARK(BM_DemoRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
