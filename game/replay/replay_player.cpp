#include "game/replay/replay_player.h"

ReplayPlayer::ReplayPlayer(const Replay& replay)
    : replay(replay), reader(replay), context(replay.start.context), run(context, replay.start, false)
{
    // A watched match never touches score.dat.
    run.Match().writesHighScore = false;
}

void ReplayPlayer::Check(std::uint64_t expected, std::uint64_t bits)
{
    if (((HashBodies(*run.Match().world) ^ expected) & bits) == 0)
        lastAgreed = run.Updates();
    else
        divergedAfter = run.Updates();
}

bool ReplayPlayer::Step()
{
    if (finished)
        return false;
    std::optional<std::uint32_t> checkpoint;
    const bool update = reader.NextFrame(checkpoint);
    if (checkpoint)
        Check(*checkpoint, 0xFFFFFFFF);
    if (!update) {
        run.Finish(reader.Input());
        Check(replay.finalHash, ~std::uint64_t{0});
    }
    finished = !update || divergedAfter >= 0;
    if (finished)
        return false;
    run.Step(reader.Input());
    return true;
}
