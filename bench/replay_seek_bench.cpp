// What a seek in the replay viewer costs on a 10-minute replay: back to a
// target just short of the next snapshot (the most re-simulation a seek back
// does), and 10 s forward beyond what was played; with the memory the
// snapshots of the whole replay take.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/input/virtual_keys.h"
#include "game/match/game.h"
#include "game/platform/frame_clock.h"
#include "game/replay/match_run.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_player.h"

namespace {

constexpr std::uint32_t TEN_MINUTES = 10 * 60 * 60;

// The computer against the computer for ten minutes, a new match chosen
// from the result menu each time one ends, recorded.
const Replay& TenMinuteReplay()
{
    static const std::optional<Replay> replay = [] {
        MatchContext context;
        context.random.state = 20261216;
        StartState start = MakeStart(TwoPlayers, context, 100000);
        start.cpu[0] = start.cpu[1] = true;
        MatchRun run(context, start, true);
        FrameClock clock(start.clock);
        FrameInput input;
        const auto press = [&input](WPARAM key) { input.messages.push_back({WM_KEYDOWN, key, 1}); };
        for (std::uint32_t i = 0; i < TEN_MINUTES; ++i) {
            const Game& game = run.Match();
            input.messages.clear();
            // Player 1's DOWN to Retry, then NEXT; slower than the menu's repeat guard.
            if (game.gameOverFrame != 0 && game.resultShown && i % 40 == 0)
                press(game.menuItem == Retry ? ' ' : 'S');
            input.clock = clock.Now();
            run.Step(input);
            run.Match().AgeEffects();
            clock.Advance();
        }
        input.messages.clear();
        input.clock = clock.Now();
        std::string error;
        return ParseReplay(run.Finish(input), &error);
    }();
    return *replay;
}

// Seeks back from the end, each time to the update before a snapshot (the
// most a seek back re-simulates), timed from the key to the target.
void BM_SeekBackOnTenMinutes(benchmark::State& state)
{
    const Replay& replay = TenMinuteReplay();
    ReplayPlayer player(replay, MAX_SNAPSHOTS);
    while (player.Step(true)) {
    }
    state.counters["snapshot_MB"] = static_cast<double>(player.SnapshotBytes()) / (1 << 20);
    state.counters["snapshots"] = static_cast<double>(player.SnapshotCount());
    state.counters["replay_minutes"] = replay.updates / 3600.0;
    std::uint32_t next = replay.updates / SNAPSHOT_INTERVAL;
    for (auto _ : state) {
        const std::uint32_t target = next * SNAPSHOT_INTERVAL - 1;
        next = next > 1 ? next - 1 : replay.updates / SNAPSHOT_INTERVAL;
        if (!player.SeekTo(target))
            state.SkipWithError("no snapshot to go back to");
        while (player.UpdatesDone() < target && player.Step(true)) {
        }
        benchmark::DoNotOptimize(player.UpdatesDone());
    }
}
BENCHMARK(BM_SeekBackOnTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(40);

// 10 s forward into what was never played: 600 updates simulated, one seek
// after another from the start.
void BM_SeekForwardUnplayed(benchmark::State& state)
{
    const Replay& replay = TenMinuteReplay();
    ReplayPlayer player(replay, MAX_SNAPSHOTS);
    for (auto _ : state) {
        const std::uint32_t target = player.UpdatesDone() + 600;
        player.SeekTo(target);
        while (player.UpdatesDone() < target && player.Step(true)) {
        }
        benchmark::DoNotOptimize(player.UpdatesDone());
    }
}
BENCHMARK(BM_SeekForwardUnplayed)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
