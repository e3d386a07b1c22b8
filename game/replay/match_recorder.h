#pragma once
// Records one match screen, from Init to leaving it, as a replay. The game's
// shell and the headless runner drive it around their frames.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/replay/frame_input.h"
#include "game/replay/replay_file.h"
#include "game/replay/start_state.h"

class Game;

class MatchRecorder {
public:
    // Just before Game::Init(mode).
    void Begin(int mode);
    // Once Init has run and the computer players are chosen.
    void Started(const Game& game);
    // A match whose start and inputs are not this machine's (an online one,
    // made alike on both machines): once Init has run from `given`. Each
    // frame then takes its input from GivenFrame in place of BeginFrame.
    void Started(const StartState& given, const Game& game);
    void GivenFrame(const FrameInput& frame);
    // A message the scene received between frames; only key and mouse-button
    // messages are kept (nothing else reaches a screen's rules).
    void NoteMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Just before the frame's Update, once the clock reads the frame's time.
    void BeginFrame();
    // Just after the frame's Update.
    void EndFrame(const Game& game);
    // The replay, with the messages since the last frame as its trailing input
    // and the world's hash now; recording stops. Empty when nothing was recorded.
    std::vector<std::uint8_t> Finish(const Game& game);

    bool Active() const { return writer.has_value(); }
    const StartState& Start() const { return start; }

private:
    StartState start;
    std::optional<ReplayWriter> writer;
    FrameInput input;
    bool begun = false;
    bool inputsGiven = false;
};
