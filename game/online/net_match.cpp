#include "game/online/net_match.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "game/online/net_record.h"
#include "game/platform/sound.h"

namespace {

constexpr std::uint64_t NO_PRESS = UINT64_MAX;
constexpr NetInput PRESS_BITS = NET_INPUT_BITS & ~HELD_BITS;

// The time this thread has run: a tick's work, not the time another process
// took the core from it.
double ThreadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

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
    const bool quitting = run.Match().quitFrame != 0;
    const std::optional<std::uint64_t> hash = run.Step(input);
    NoteQuit(quitting);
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
    UpdateWithSounds(frame, again);
    if ((frame + 1) % HASH_INTERVAL == 0)
        hashAfter[frame % RING] = HashBodies(*game.world);
    ++present;
}

void NetMatch::UpdateWithSounds(std::uint32_t frame, bool again)
{
    std::vector<int> asked;
    const bool quitting = run.Match().quitFrame != 0;
    {
        SoundCapture capture(asked);
        run.Match().Update(input);
    }
    NoteQuit(quitting);
    std::vector<int>& played = heard[frame % RING];
    if (!again)
        played.clear();
    // The n-th time a frame asks for a sound is new only when it has played
    // that sound fewer than n times: a correction can add a sound, never
    // repeat one, and cannot take back one already heard.
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const int sound = asked[i];
        const auto nth = std::count(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(i) + 1, sound);
        if (std::count(played.begin(), played.end(), sound) >= nth)
            continue;
        played.push_back(sound);
        PlaySound(false, sound);
    }
}

void NetMatch::NoteQuit(bool quittingBefore)
{
    if (!quittingBefore && run.Match().quitFrame != 0) {
        quitInputs[0] = lastInputs[0];
        quitInputs[1] = lastInputs[1];
    }
}

bool NetMatch::FarAhead() const
{
    // Each side's lead: its own inputs given beyond those the other has
    // shown it holds. In step both leads are the one-way trip; a side ahead
    // in time by x frames leads by 2x more than the other, whatever the trip.
    const Lockstep& steps = peer.Steps();
    const int mine = static_cast<int>(steps.NextLocalFrame() - steps.KnownFromOther());
    const int his = static_cast<int>(steps.KnownFromOther() - steps.AcknowledgedByOther());
    return mine - his >= GIVE_WAY_LEAD && ticks - gaveWayAt >= GIVE_WAY_EVERY;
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
    // Decided before the keys are read: keys pressed while this side gives
    // way go into the next tick's input.
    const bool giveWay = connected && present < lastFrame && FarAhead();
    if (connected) {
        if (!giveWay && present < lastFrame && steps.NeedsLocalInputAt(present))
            GiveLocalInput(localInput);
        peer.SendInputs(0);
        peer.Service(0);
    }
    const double begin = ThreadMicroseconds();
    const auto measured = [&](NetFrame result) {
        stats.slowestTickUs = std::max(stats.slowestTickUs, ThreadMicroseconds() - begin);
        return result;
    };
    if (!CorrectAndConfirm(connected))
        return measured(NetFrame::OutOfSync);
    // Once the session is over nothing more can be learnt: only frames whose
    // both inputs are known still play; so in a match that cannot be saved.
    const bool inWindow =
        connected && canSave ? present - steps.Frame() < ROLLBACK_WINDOW : present < steps.KnownFromOther();
    if (present < lastFrame && inWindow && giveWay) {
        gaveWayAt = ticks;
        ++stats.slowed;
        return measured(NetFrame::Slowed);
    }
    if (present < lastFrame && inWindow && present < steps.NextLocalFrame()) {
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
