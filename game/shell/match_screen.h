#pragma once
// The match as a screen of the live game: each frame it captures the input
// from the devices once and steps the match with it, recording every match a
// person plays. The messages the match reads wait for the next frame's input.
#include <optional>

#include "game/match/frame_input.h"
#include "game/match/match_context.h"
#include "game/platform/frame_clock.h"
#include "game/replay/match_run.h"
#include "game/scene/scene.h"

class MatchScreen : public Scene {
public:
    // context: the run's, which carries over from match to match.
    explicit MatchScreen(MatchContext& context);
    // Ends the match with the messages still waiting and saves its replay.
    ~MatchScreen() override;

    // arg: the match mode.
    void Init(int arg) override;
    void Draw() override;
    void Update() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    Game& Match() { return run->Match(); }

private:
    // The keys, the cursor and the clock as they stand now.
    void CaptureState();

    MatchContext& context;
    std::optional<MatchRun> run;
    FrameInput input;
    // Moves 1000/60 ms a frame and is set back to the real clock only when
    // the two drift further apart than CLOCK_DRIFT_MS: a replay then holds a
    // clock record now and then instead of one per frame.
    FrameClock clock;
    bool firstFrame = true;
};
