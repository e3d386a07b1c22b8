#include "game/online/net_match.h"

#include <cstdio>

#include "game/online/net_record.h"

NetMatch::NetMatch(NetPeer& peer, bool record)
    : peer(peer), context(NetStartState(peer.MatchStart()).context), run(context, NetStartState(peer.MatchStart()), record)
{
}

NetFrame NetMatch::Tick(const std::function<NetInput()>& localInput)
{
    Lockstep& steps = peer.Steps();
    Session& session = peer.GetSession();
    const bool connected = session.State() == SessionState::Connected;
    // A side that finished first leaves; what it sent still plays out.
    if (!connected && !steps.Ready())
        return NetFrame::Ended;
    if (connected)
        peer.SendInputs(steps.NeedsLocalInput() ? localInput() : 0);
    if (!(connected ? peer.WaitForFrame(LATE_INPUT_WAIT_MS) : steps.Ready()))
        return NetFrame::Held;
    lastInputs[0] = steps.InputOf(0);
    lastInputs[1] = steps.InputOf(1);
    FillNetFrameInput(input, peer.MatchStart(), steps.Frame(), lastInputs[0], lastInputs[1]);
    const std::optional<std::uint64_t> hash = run.Step(input);
    if (steps.Advance() && connected)
        peer.SendHash(hash ? *hash : HashBodies(*run.Match().world));
    if (steps.OutOfSync()) {
        std::fprintf(stderr, "tovrenix: the two machines' matches differ at frame %u\n", steps.Frame());
        session.LeaveOutOfSync();
        return NetFrame::OutOfSync;
    }
    return NetFrame::Played;
}

std::vector<std::uint8_t> NetMatch::Finish()
{
    // The match ends on its last frame's state: this machine's keys and
    // cursor are none of its inputs, and the last frame's presses have run.
    input.messages.clear();
    return run.Finish(input);
}
