// What replays cost: recording around Game::Update on a full well against the
// bare Update (and the recording alone), a headless match played live against the same match played
// from its replay, and the bytes per minute of an input that changes every
// frame (a person steering by mouse, two sticks moving, keys repeating).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "bench/full_well.h"
#include "common/input/virtual_keys.h"
#include "game/match/game.h"
#include "game/platform/frame_clock.h"
#include "game/platform/messages.h"
#include "game/replay/match_run.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_player.h"

namespace {

constexpr int MINUTE = 3600;

void BM_FullWellUpdate(benchmark::State& state)
{
    auto well = SettledWell();
    const FrameInput input;
    for (auto _ : state) {
        HoldStill(well->game);
        well->game.Update(input);
    }
}
BENCHMARK(BM_FullWellUpdate)->Unit(benchmark::kMicrosecond);

void BM_FullWellUpdateRecorded(benchmark::State& state)
{
    auto well = SettledWell();
    ReplayWriter writer(MakeStart(TwoPlayers, well->context, 0), false);
    const FrameInput input;
    for (auto _ : state) {
        HoldStill(well->game);
        well->game.Update(input);
        writer.Frame(input);
        if (writer.Updates() % HASH_INTERVAL == 0)
            writer.Checkpoint(HashBodies(*well->game.world));
    }
    state.counters["bytes"] = static_cast<double>(writer.Finish(input, 0).size());
}
BENCHMARK(BM_FullWellUpdateRecorded)->Unit(benchmark::kMicrosecond);

// The recording alone, on the same well: its share of an Update is this over
// BM_FullWellUpdate, free of the Update's own spread.
void BM_FullWellRecordingAlone(benchmark::State& state)
{
    auto well = SettledWell();
    ReplayWriter writer(MakeStart(TwoPlayers, well->context, 0), false);
    const FrameInput input;
    for (auto _ : state) {
        writer.Frame(input);
        if (writer.Updates() % HASH_INTERVAL == 0)
            writer.Checkpoint(HashBodies(*well->game.world));
    }
}
BENCHMARK(BM_FullWellRecordingAlone)->Unit(benchmark::kMicrosecond);

// The start of a minute against the computer (it plays the left half too).
StartState MinuteStart(MatchContext& context)
{
    context.random.state = 11;
    StartState start = MakeStart(VersusComputer, context, 0);
    start.cpu[0] = true;
    return start;
}

// That minute played through the frame step every runner uses.
std::vector<std::uint8_t> RecordMinute()
{
    MatchContext context;
    MatchRun run(context, MinuteStart(context), true);
    FrameClock clock;
    FrameInput input;
    for (int i = 0; i < MINUTE; ++i) {
        input.clock = clock.Now();
        run.Step(input);
        clock.Advance();
    }
    input.clock = clock.Now();
    return run.Finish(input);
}

void BM_MinutePlayedLive(benchmark::State& state)
{
    for (auto _ : state) {
        MatchContext context;
        Game game(context);
        game.Init(MinuteStart(context));
        FrameClock clock;
        FrameInput input;
        for (int i = 0; i < MINUTE; ++i) {
            input.clock = clock.Now();
            game.Update(input);
            clock.Advance();
        }
        benchmark::DoNotOptimize(game.frame);
    }
    state.SetItemsProcessed(state.iterations() * MINUTE);
}
BENCHMARK(BM_MinutePlayedLive)->Unit(benchmark::kMillisecond);

void BM_MinutePlayedFromReplay(benchmark::State& state)
{
    std::string error;
    const std::optional<Replay> replay = ParseReplay(RecordMinute(), &error);
    if (!replay) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        ReplayPlayer player(*replay);
        while (player.Step()) {
        }
        if (player.DivergedAfter() >= 0)
            state.SkipWithError("the replay diverged");
    }
    state.SetItemsProcessed(state.iterations() * MINUTE);
    state.counters["bytes_per_minute"] = static_cast<double>(replay->bytes.size());
}
BENCHMARK(BM_MinutePlayedFromReplay)->Unit(benchmark::kMillisecond);

// Every frame the cursor moves with the button held, both sticks move and a
// key message comes (a press, repeats, a release): far busier than play.
void BM_BusiestMinuteBytes(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        StartState start;
        start.context.settings.controlerMode[0] = Mouse;
        start.context.joysticks.count = 2;
        ReplayWriter writer(start, true);
        FrameInput input;
        input.joysticksRead = 3;
        input.keys.set(VK_LBUTTON);
        for (int f = 0; f < MINUTE; ++f) {
            input.messages.clear();
            const WPARAM key = 'A' + f / 40 % 4;
            const int phase = f % 40;
            if (phase == 0)
                input.messages.push_back({WM_KEYDOWN, key, 1});
            else if (phase < 39)
                input.messages.push_back({WM_KEYDOWN, key, 1 | (LPARAM{1} << 30)});
            else
                input.messages.push_back({WM_KEYUP, key, 1 | (LPARAM{3} << 30)});
            input.keys[key] = phase < 39;
            input.cursor = POINT{400 + f % 97, 300 - f % 61};
            input.clock = static_cast<std::uint32_t>(f * FRAME_MS);
            for (int j = 0; j < 2; ++j) {
                input.joysticks[j].lX = (f * 37 + j * 100) % 2001 - 1000;
                input.joysticks[j].lY = (f * 53 + j * 300) % 2001 - 1000;
            }
            writer.Frame(input);
            if ((f + 1) % HASH_INTERVAL == 0)
                writer.Checkpoint(static_cast<std::uint64_t>(f));
        }
        bytes = writer.Finish(input, 0).size();
    }
    state.counters["bytes_per_minute"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BusiestMinuteBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
