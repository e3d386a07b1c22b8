#include "game/online/net_match.h"

#include <chrono>
#include <cstdio>

#include "game/online/net_record.h"

namespace {

constexpr std::uint64_t NO_PRESS = UINT64_MAX;
constexpr NetInput PRESS_BITS = NET_INPUT_BITS & ~HELD_BITS;

}  // namespace

NetMatch::NetMatch(NetPeer& peer, bool record, NetStep step)
    : peer(peer),
      step(step),
      side(peer.GetSession().IsHost() ? 0 : 1),
      context(NetStartState(peer.MatchStart()).context),
      run(context, NetStartState(peer.MatchStart()), record && step == NetStep::Lockstep)
{
    givenAt.fill(NO_PRESS);
    // Online both play on the keyboard, so the cursor is never recorded, as
    // in the run's own recording.
    if (record && step == NetStep::Rollback)
        writer.emplace(run.Start(), false);
    if (step == NetStep::Rollback && !SaveMatch(run.Match(), before[0])) {
        std::fprintf(stderr, "tovrenix: this match cannot be saved, so it waits for the other's input\n");
        canSave = false;
    }
}

NetFrame NetMatch::Tick(const std::function<NetInput()>& localInput)
{
    ++ticks;
    return step == NetStep::Lockstep ? TickLockstep(localInput) : TickRollback(localInput);
}

void NetMatch::GiveLocalInput(const std::function<NetInput()>& localInput)
{
    Lockstep& steps = peer.Steps();
    const std::uint32_t frame = steps.NextLocalFrame();
    const NetInput given = localInput();
    givenAt[frame % GIVEN_RING] = (given & PRESS_BITS) ? ticks : NO_PRESS;
    steps.AddLocalInput(given);
}

void NetMatch::FeelFrame(std::uint32_t frame)
{
    std::uint64_t& given = givenAt[frame % GIVEN_RING];
    if (given == NO_PRESS)
        return;
    stats.feltTicks += ticks - given;
    ++stats.presses;
    given = NO_PRESS;
}

void NetMatch::FillInput(std::uint32_t frame, NetInput mine, NetInput other)
{
    lastInputs[side] = mine;
    lastInputs[1 - side] = other;
    FillNetFrameInput(input, peer.MatchStart(), frame, lastInputs[0], lastInputs[1]);
}

NetFrame NetMatch::TickLockstep(const std::function<NetInput()>& localInput)
{
    Lockstep& steps = peer.Steps();
    Session& session = peer.GetSession();
    const bool connected = session.State() == SessionState::Connected;
    // A side that finished first leaves; what it sent still plays out.
    if (!connected && !steps.Ready())
        return NetFrame::Ended;
    if (connected) {
        if (steps.NeedsLocalInput())
            GiveLocalInput(localInput);
        peer.SendInputs(0);
    }
    if (!(connected ? peer.WaitForFrame(LATE_INPUT_WAIT_MS) : steps.Ready()))
        return NetFrame::Held;
    lastInputs[0] = steps.InputOf(0);
    lastInputs[1] = steps.InputOf(1);
    FillNetFrameInput(input, peer.MatchStart(), steps.Frame(), lastInputs[0], lastInputs[1]);
    FeelFrame(steps.Frame());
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

void NetMatch::PlayAhead(bool again)
{
    const Lockstep& steps = peer.Steps();
    const std::uint32_t frame = present;
    NetInput other;
    if (frame < steps.KnownFromOther())
        other = steps.OtherInputAt(frame);
    else if (steps.KnownFromOther() > 0)
        other = steps.OtherInputAt(steps.KnownFromOther() - 1) & HELD_BITS;
    else
        other = 0;
    Game& game = run.Match();
    if (canSave)
        SaveMatch(game, before[frame % RING]);
    guessed[frame % RING] = other;
    FillInput(frame, steps.LocalInputAt(frame), other);
    if (again) {
        // Silenced after the save, and given back before the next one, so no
        // snapshot holds a silenced match.
        const int sounds[3] = {game.bombSound, game.selectSound, game.enterSound};
        game.bombSound = game.selectSound = game.enterSound = -1;
        game.Update(input);
        game.bombSound = sounds[0];
        game.selectSound = sounds[1];
        game.enterSound = sounds[2];
    } else {
        game.Update(input);
    }
    if ((frame + 1) % HASH_INTERVAL == 0)
        hashAfter[frame % RING] = HashBodies(*game.world);
    ++present;
}

bool NetMatch::CorrectAndConfirm(bool connected)
{
    Lockstep& steps = peer.Steps();
    const std::uint32_t known = std::min(present, steps.KnownFromOther());
    std::uint32_t wrong = steps.Frame();
    while (wrong < known && steps.OtherInputAt(wrong) == guessed[wrong % RING])
        ++wrong;
    if (wrong < known) {
        const std::uint32_t redo = present - wrong;
        RestoreMatch(run.Match(), before[wrong % RING]);
        present = wrong;
        for (std::uint32_t i = 0; i < redo; ++i)
            PlayAhead(true);
        ++stats.rollbacks;
        stats.maxRollback = std::max(stats.maxRollback, redo);
        stats.resimulated += redo;
    }
    while (steps.Frame() < present && steps.Frame() < steps.KnownFromOther()) {
        const std::uint32_t frame = steps.Frame();
        if (writer) {
            FillInput(frame, steps.LocalInputAt(frame), steps.OtherInputAt(frame));
            writer->Frame(input);
        }
        if (steps.Advance()) {
            const std::uint64_t hash = hashAfter[frame % RING];
            if (writer)
                writer->Checkpoint(hash);
            if (connected)
                peer.SendHash(hash);
        }
        if (steps.OutOfSync()) {
            std::fprintf(stderr, "tovrenix: the two machines' matches differ at frame %u\n", steps.Frame());
            peer.GetSession().LeaveOutOfSync();
            return false;
        }
    }
    return true;
}

NetFrame NetMatch::TickRollback(const std::function<NetInput()>& localInput)
{
    Lockstep& steps = peer.Steps();
    const bool connected = peer.GetSession().State() == SessionState::Connected;
    if (connected) {
        if (present < lastFrame && steps.NeedsLocalInputAt(present))
            GiveLocalInput(localInput);
        peer.SendInputs(0);
        peer.Service(0);
    }
    const auto begin = std::chrono::steady_clock::now();
    const auto measured = [&](NetFrame result) {
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
        stats.slowestTickUs = std::max(stats.slowestTickUs, spent.count());
        return result;
    };
    if (!CorrectAndConfirm(connected))
        return measured(NetFrame::OutOfSync);
    // Once the session is over nothing more can be learnt: only frames whose
    // both inputs are known still play; so in a match that cannot be saved.
    const bool ahead = connected && canSave ? present - steps.Frame() < ROLLBACK_WINDOW : present < steps.KnownFromOther();
    if (present < lastFrame && ahead && present < steps.NextLocalFrame()) {
        FeelFrame(present);
        PlayAhead(false);
        if (!CorrectAndConfirm(connected))
            return measured(NetFrame::OutOfSync);
        return measured(NetFrame::Played);
    }
    return measured(connected ? NetFrame::Held : NetFrame::Ended);
}

std::vector<std::uint8_t> NetMatch::Finish()
{
    const Lockstep& steps = peer.Steps();
    if (step == NetStep::Rollback) {
        // Back to the last confirmed frame, on its real inputs.
        if (present > steps.Frame())
            RestoreMatch(run.Match(), before[steps.Frame() % RING]);
        present = steps.Frame();
        if (steps.Frame() > 0) {
            const std::uint32_t last = steps.Frame() - 1;
            FillInput(last, steps.LocalInputAt(last), steps.OtherInputAt(last));
        }
    }
    // The match ends on its last frame's state: this machine's keys and
    // cursor are none of its inputs, and the last frame's presses have run.
    input.messages.clear();
    std::vector<std::uint8_t> bytes = run.Finish(input);
    if (writer) {
        bytes = writer->Finish(input, HashBodies(*run.Match().world));
        writer.reset();
    }
    return bytes;
}
