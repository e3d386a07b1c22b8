#pragma once
// An online match on top of a started peer: the frame step that the online
// screen and the headless sim share.
//
// Lockstep: a tick sends this player's input when one is due, waits briefly
// for the other's, and plays the frame once both are known: its input is
// built from both, the match runs it, the replay records it and the world's
// hash goes to the other machine when due.
//
// Rollback: a tick plays the next frame as soon as this player's input for it
// is known, guessing the other's by repeating his last known input (held keys
// stay held, no new presses). When his real input for a frame played on a
// guess arrives and differs, the match goes back to the snapshot taken before
// that frame and plays up to the present again, within the tick. A frame is
// confirmed once both inputs are known and it ran on them: only confirmed
// frames are recorded and have their hashes compared, so both machines keep
// the same replay and the same desync check as in lockstep. At most
// ROLLBACK_WINDOW frames run ahead of the confirmed ones; beyond that the
// tick waits. A sound belongs to the frame that made it: it is heard when
// the frame first runs, and a frame played again adds only the sounds its
// corrected run makes beyond those. The side ahead of the other in time
// gives way a tick now and then, so that neither runs ahead for long.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "game/match/frame_input.h"
#include "game/match/match_context.h"
#include "game/match/match_snapshot.h"
#include "game/net/net_peer.h"
#include "game/replay/match_run.h"
#include "game/replay/replay_file.h"

// A frame waits this long for a late input before it is held: the picture of
// the frame still comes in time.
constexpr std::uint32_t LATE_INPUT_WAIT_MS = 8;

// Frames a rollback peer may run ahead of its confirmed ones.
constexpr std::uint32_t ROLLBACK_WINDOW = 10;
// A rollback peer that leads the other by this many frames more than the
// other leads it (about half of it in time) gives way...
constexpr int GIVE_WAY_LEAD = 3;
// ...for one tick in this many at most: slowed a little, never stopped.
constexpr std::uint64_t GIVE_WAY_EVERY = 6;

enum class NetStep { Lockstep, Rollback };

// What rollback did over a match, and what each side felt.
struct NetMatchStats {
    std::uint64_t rollbacks = 0;
    std::uint32_t maxRollback = 0;  // the most frames played again at once
    std::uint64_t resimulated = 0;  // updates played again
    std::uint64_t slowed = 0;       // ticks given way to the side behind
    // The most time one tick spent on the match: restores, updates played
    // again and the new frame, with their snapshots (the thread's own time).
    double slowestTickUs = 0.0;
    // Ticks from giving a local input with a key press to the tick that first
    // played its frame, summed over such inputs.
    std::uint64_t feltTicks = 0;
    std::uint64_t presses = 0;
    double FeltDelay() const { return presses ? static_cast<double>(feltTicks) / static_cast<double>(presses) : 0.0; }
};

enum class NetFrame {
    Held,       // the other input is not known yet
    Played,     // the frame ran
    Slowed,     // this side is ahead of the other: the tick gives way
    Ended,      // the session is over and every known frame has run
    OutOfSync,  // the worlds differ; the other machine has been told
};

class NetMatch {
public:
    // peer must be Started and outlive the match. record: keep a replay.
    NetMatch(NetPeer& peer, bool record, NetStep step = NetStep::Lockstep);

    // One frame tick. localInput is asked for this player's input only when
    // one is due and the session is still on.
    NetFrame Tick(const std::function<NetInput()>& localInput);
    // The replay of the frames played, the same on both machines; empty when
    // not recording. Call once. A rollback match goes back to its last
    // confirmed frame first.
    std::vector<std::uint8_t> Finish();
    // No frame from `frames` on is played, not even on a guess.
    void StopAt(std::uint32_t frames) { lastFrame = frames; }
    // Frames confirmed on both sides (the lockstep's frame), and frames the
    // match has run, guesses included.
    std::uint32_t Confirmed() const { return peer.Steps().Frame(); }
    std::uint32_t Present() const { return step == NetStep::Rollback ? present : Confirmed(); }
    const NetMatchStats& Stats() const { return stats; }

    Game& Match() { return run.Match(); }
    const Game& Match() const { return run.Match(); }
    // Both sides' inputs of the frame whose update began the match's quit
    // (quitFrame), the host's first. Rollback may learn of that frame late
    // and play it again under newer ones, so the last frame's inputs may not
    // show who quit.
    const NetInput* QuitInputs() const { return quitInputs; }

private:
    NetFrame TickLockstep(const std::function<NetInput()>& localInput);
    NetFrame TickRollback(const std::function<NetInput()>& localInput);
    // Gives this player's next input, noting when it was given.
    void GiveLocalInput(const std::function<NetInput()>& localInput);
    // Counts the felt delay of frame's local input as the frame first runs.
    void FeelFrame(std::uint32_t frame);
    // Rollback: runs frame `present` on the known or guessed inputs, saving
    // the match before it. again: the frame ran before, and played its
    // sounds then.
    void PlayAhead(bool again);
    // Rollback: the frames already played whose guess proved wrong are played
    // again; then the frames both inputs of which are known are confirmed.
    // False when the match is out of sync.
    bool CorrectAndConfirm(bool connected);
    // The host's input first.
    void FillInput(std::uint32_t frame, NetInput mine, NetInput other);
    // Rollback: runs the match's update on input, playing the sounds frame
    // asks for that it has not played before.
    void UpdateWithSounds(std::uint32_t frame, bool again);
    // After an update: keeps the frame's inputs when it began the quit.
    void NoteQuit(bool quittingBefore);
    // Rollback: this side leads the other by GIVE_WAY_LEAD frames or more
    // and gave no way for GIVE_WAY_EVERY ticks.
    bool FarAhead() const;

    // Frames of local input kept for the felt delay; more than the furthest
    // an input is given ahead of its frame.
    static constexpr std::uint32_t GIVEN_RING = 64;
    static constexpr std::uint32_t RING = ROLLBACK_WINDOW + 1;

    NetPeer& peer;
    NetStep step;
    int side;
    MatchContext context;
    MatchRun run;
    FrameInput input;
    NetInput lastInputs[2] = {0, 0};
    NetInput quitInputs[2] = {0, 0};
    std::uint64_t ticks = 0;
    std::array<std::uint64_t, GIVEN_RING> givenAt{};
    std::uint32_t lastFrame = UINT32_MAX;
    NetMatchStats stats;

    // Rollback, by frame modulo RING: the match before the frame, the other
    // input it ran on, and the world's hash after it when one is due.
    std::uint32_t present = 0;
    // A match that cannot be saved plays only frames whose inputs are known.
    bool canSave = true;
    std::array<MatchSnapshot, RING> before;
    std::array<NetInput, RING> guessed{};
    std::array<std::uint64_t, RING> hashAfter{};
    // The sounds each frame has played, by index, in the order asked.
    std::array<std::vector<int>, RING> heard;
    std::uint64_t gaveWayAt = 0;
    // Rollback records the confirmed frames itself: the run plays guesses.
    std::optional<ReplayWriter> writer;
};
