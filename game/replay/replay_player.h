#pragma once
// Plays a replay into a match of its own: the match starts from the recorded
// start with a context of its own, takes every frame's input from the file
// and its world is checked against each stored hash. Playback stops at the
// first hash that differs.
//
// A seekable player keeps a snapshot of the whole match every few seconds as
// it plays, so that it can go back without starting over: SeekTo puts it at
// the nearest snapshot before the target, and silent steps bring it the rest
// of the way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/match/match_context.h"
#include "game/match/match_snapshot.h"
#include "game/replay/match_run.h"
#include "game/replay/replay_file.h"

// Updates between two snapshots at first: 5 s of play, re-simulated in well
// under the 300 ms a seek may take.
constexpr std::uint32_t SNAPSHOT_INTERVAL = 300;
// Some 400 to 530 KB each (49 MB measured for a busy 10 minutes): 128 hold
// 10 minutes and 40 s at the first interval. A longer replay keeps every
// other one and doubles the interval, as often as it must.
constexpr std::size_t MAX_SNAPSHOTS = 128;

class ReplayPlayer {
public:
    // replay must outlive the player. The match starts at once. snapshotsKept:
    // at most this many snapshots for SeekTo (MAX_SNAPSHOTS for a viewer),
    // 0 for a player that only plays on.
    explicit ReplayPlayer(const Replay& replay, std::size_t snapshotsKept = 0);

    // One frame: the hash due now is checked, then the frame's input runs
    // the Update. False at the end, with no Update run: after the trailing
    // input and the final hash, or as soon as a hash differed. silent: the
    // frame plays no sound and ages the bubbles as a drawn frame would, for
    // frames played again or played without a picture.
    bool Step(bool silent = false);

    // Moves back to the latest snapshot at or before target (updates done)
    // when that is nearer than going on from here; the caller then steps
    // silently until UpdatesDone() reaches the target. Returns false, changing
    // nothing, when target lies behind and no snapshot serves (a player that
    // keeps none, or a match that could not be saved). The camera and
    // the sounds of the frames skipped are the caller's to set.
    bool SeekTo(std::uint32_t target);

    Game& Match() { return run.Match(); }
    std::uint32_t UpdatesDone() const { return run.Updates(); }
    std::uint32_t TotalUpdates() const { return replay.updates; }
    bool Ended() const { return finished; }
    // The update count after which the world first differed from the
    // recording, -1 while it never did; and the last count where it agreed.
    std::int64_t DivergedAfter() const { return divergedAfter; }
    std::uint32_t LastAgreed() const { return lastAgreed; }
    // The snapshots kept: how many, and their bytes.
    std::size_t SnapshotCount() const { return saved.size(); }
    std::size_t SnapshotBytes() const;
    std::uint32_t SnapshotInterval() const { return interval; }
    // Why a divergence may not be a fault, for its message: the parts of the
    // recording's machine that differ from this one ("it was recorded with
    // C LIBRARY 2.37 (this build 2.36)"), or that the file does not say;
    // empty when it was recorded on a machine like this one.
    std::string RecordedElsewhere() const;

private:
    // Everything needed to go on from one moment as if played to it.
    struct Saved {
        std::uint32_t updates;
        MatchSnapshot match;
        ReplayReader reader;
        std::uint32_t lastAgreed;
    };

    // Compares the world's hash with expected in the given bits.
    void Check(std::uint64_t expected, std::uint64_t bits);
    // Saves the match when a snapshot is due and not yet held.
    void KeepSnapshot();
    void Restore(const Saved& from);

    const Replay& replay;
    ReplayReader reader;
    MatchContext context;
    MatchRun run;
    std::int64_t divergedAfter = -1;
    std::uint32_t lastAgreed = 0;
    bool finished = false;
    std::size_t snapshotsKept = 0;
    std::uint32_t interval = SNAPSHOT_INTERVAL;
    std::vector<Saved> saved;  // by update count, the first at 0
};
