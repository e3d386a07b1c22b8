#pragma once
// One match as every runner plays it: the live game, the replay viewer,
// online play and the sim. Each frame is the same step: the input (captured,
// decoded or received) runs the update, is recorded when the match is, and
// the world is hashed when a hash is due.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/match/frame_input.h"
#include "game/match/game.h"
#include "game/match/start_state.h"
#include "game/replay/replay_file.h"

class MatchRun {
public:
    // Starts the match from start, keeping its history in context (the live
    // game's own, or a copy of start.context); context must outlive the run.
    // record: keep a replay of it.
    MatchRun(MatchContext& context, const StartState& start, bool record);

    // One frame. The world's hash when one is due after it (every
    // HASH_INTERVAL updates), for the replay's checkpoint and online play.
    std::optional<std::uint64_t> Step(const FrameInput& input);
    // The match ends: it takes the messages that came after its last frame,
    // and the replay is made of the run with `trailing` as its last input.
    // Empty when not recording. Call once.
    std::vector<std::uint8_t> Finish(const FrameInput& trailing);

    // After a snapshot of Match() was restored: the update count it was saved
    // at. Not while recording, whose record cannot go back.
    void RestoredAt(std::uint32_t savedUpdates);

    Game& Match() { return game; }
    const Game& Match() const { return game; }
    const StartState& Start() const { return start; }
    std::uint32_t Updates() const { return updates; }
    bool Recording() const { return writer.has_value(); }

private:
    StartState start;
    Game game;
    std::optional<ReplayWriter> writer;
    std::uint32_t updates = 0;
};
