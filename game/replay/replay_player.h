#pragma once
// Plays a replay into a match of its own: the match starts from the recorded
// start with a context of its own, takes every frame's input from the file
// and its world is checked against each stored hash. Playback stops at the
// first hash that differs.
#include <cstdint>

#include "game/match/match_context.h"
#include "game/replay/match_run.h"
#include "game/replay/replay_file.h"

class ReplayPlayer {
public:
    // replay must outlive the player. The match starts at once.
    explicit ReplayPlayer(const Replay& replay);

    // One frame: the hash due now is checked, then the frame's input runs
    // the Update. False at the end, with no Update run: after the trailing
    // input and the final hash, or as soon as a hash differed.
    bool Step();

    Game& Match() { return run.Match(); }
    std::uint32_t UpdatesDone() const { return run.Updates(); }
    // The update count after which the world first differed from the
    // recording, -1 while it never did; and the last count where it agreed.
    std::int64_t DivergedAfter() const { return divergedAfter; }
    std::uint32_t LastAgreed() const { return lastAgreed; }

private:
    // Compares the world's hash with expected in the given bits.
    void Check(std::uint64_t expected, std::uint64_t bits);

    const Replay& replay;
    ReplayReader reader;
    MatchContext context;
    MatchRun run;
    std::int64_t divergedAfter = -1;
    std::uint32_t lastAgreed = 0;
    bool finished = false;
};
