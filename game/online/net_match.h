#pragma once
// An online match on top of a started peer: the lockstep frame step that the
// online screen and the headless sim share. A tick sends this player's input
// when one is due, waits briefly for the other's, and plays the frame once
// both are known: its input is built from both, the match runs it, the
// replay records it and the world's hash goes to the other machine when due.
#include <cstdint>
#include <functional>
#include <vector>

#include "game/match/frame_input.h"
#include "game/match/match_context.h"
#include "game/net/net_peer.h"
#include "game/replay/match_run.h"

// A frame waits this long for a late input before it is held: the picture of
// the frame still comes in time.
constexpr std::uint32_t LATE_INPUT_WAIT_MS = 8;

enum class NetFrame {
    Held,       // the other input is not known yet
    Played,     // the frame ran
    Ended,      // the session is over and every known frame has run
    OutOfSync,  // the worlds differ; the other machine has been told
};

class NetMatch {
public:
    // peer must be Started and outlive the match. record: keep a replay.
    NetMatch(NetPeer& peer, bool record);

    // One frame tick. localInput is asked for this player's input only when
    // one is due and the session is still on.
    NetFrame Tick(const std::function<NetInput()>& localInput);
    // The replay of the frames played, the same on both machines; empty when
    // not recording. Call once.
    std::vector<std::uint8_t> Finish();

    Game& Match() { return run.Match(); }
    const Game& Match() const { return run.Match(); }
    // Both sides' inputs of the last frame played (the host's first).
    const NetInput* LastInputs() const { return lastInputs; }

private:
    NetPeer& peer;
    MatchContext context;
    MatchRun run;
    FrameInput input;
    NetInput lastInputs[2] = {0, 0};
};
