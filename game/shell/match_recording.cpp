#include "game/shell/match_recording.h"

#include <cstdint>
#include <utility>

#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/replay/match_recorder.h"
#include "game/replay/replay_store.h"

namespace {

// While a match records, it reads a clock that moves 1000/60 ms per frame and
// is set back to the real one only when they drift this far apart: one clock
// record now and then instead of one per frame. The clock serves only the
// menu repeat guard, the PAUSE blink and the computer's 3000 ms rule.
constexpr std::int32_t CLOCK_DRIFT_MS = 50;

MatchRecorder recorder;
Game* recorded = nullptr;
bool insideUpdate = false;
bool frameClock = false;
bool firstFrame = false;

void TickFrameClock()
{
    if (!std::exchange(firstFrame, false))
        AdvanceManualClock(1000.0 / 60.0);
    const std::uint32_t real = RealTimeMs();
    const auto drift = static_cast<std::int32_t>(real - timeGetTime());
    if (drift > CLOCK_DRIFT_MS || drift < -CLOCK_DRIFT_MS)
        UseManualClock(real);
}

}  // namespace

void BeginMatchRecording(int sceneId, int arg)
{
    if (sceneId != GameScene || arg < TwoPlayers || arg > SinglePlayer)
        return;
    UseManualClock(RealTimeMs());
    frameClock = firstFrame = true;
    recorder.Begin(arg);
}

void MatchRecordingStarted(Scene* scene)
{
    recorded = dynamic_cast<Game*>(scene);
    if (recorded)
        recorder.Started(*recorded);
}

void RecordFrameStart()
{
    if (frameClock)
        TickFrameClock();
    if (!recorder.Active())
        return;
    recorder.BeginFrame();
    insideUpdate = true;
}

void RecordFrameEnd()
{
    if (!recorder.Active())
        return;
    insideUpdate = false;
    recorder.EndFrame(*recorded);
}

void RecordMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!insideUpdate)
        recorder.NoteMessage(message, wParam, lParam);
}

void EndMatchRecording()
{
    if (std::exchange(frameClock, false))
        UseRealClock();
    if (!recorder.Active())
        return;
    const bool newBest = recorded->mode == SinglePlayer && recorded->highScore > recorder.Start().highScore;
    const int mode = recorded->mode;
    SaveReplayInBackground(recorder.Finish(*recorded), mode, newBest);
    recorded = nullptr;
}
