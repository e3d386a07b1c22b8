/*
 * Wraps Game with an optional ReplayWriter so that every runner steps a match the same way. Step
 * runs the update and records the input. Every HASH_INTERVAL updates it also hashes the world,
 * handing the hash both to the caller and to the replay's checkpoint.
 */
#include "game/replay/match_run.h"

#include <cstdio>

namespace {

// The cursor steers only a person's piece on the mouse.
bool CursorMatters(const StartState& start)
{
    for (int p = 0; p < (start.mode == SinglePlayer ? 1 : 2); ++p) {
        if (!start.cpu[p] && start.context.settings.controlerMode[p] < Keyboard)
            return true;
    }
    return false;
}

}  // namespace

MatchRun::MatchRun(MatchContext& context, const StartState& start, bool record) : start(start), game(context)
{
    game.Init(start);
    if (record)
        writer.emplace(start, CursorMatters(start));
}

std::optional<std::uint64_t> MatchRun::Step(const FrameInput& input)
{
    game.Update(input);
    // updates counts Steps here; RestoredAt may reset it, while the writer keeps its own frame
    // count.
    ++updates;
    if (writer)
        writer->Frame(input);
    std::optional<std::uint64_t> hash;
    if (updates % HASH_INTERVAL == 0) {
        hash = HashBodies(*game.world);
        if (writer)
            writer->Checkpoint(*hash);
    }
    // A match left running for days stops being recorded rather than grow without end.
    if (writer && (writer->Updates() >= MAX_REPLAY_UPDATES - 1 || writer->Size() >= MAX_REPLAY_BYTES - (1 << 20))) {
        std::fprintf(stderr, "TOVRENIX: the match is too long for a replay; it is not recorded\n");
        writer.reset();
    }
    return hash;
}

void MatchRun::RestoredAt(std::uint32_t savedUpdates)
{
    updates = savedUpdates;
}

std::vector<std::uint8_t> MatchRun::Finish(const FrameInput& trailing)
{
    // The trailing messages reach the game before the final hash, so the replay's end hash
    // includes their effect.
    game.HandleMessages(trailing);
    if (!writer)
        return {};
    std::vector<std::uint8_t> bytes = writer->Finish(trailing, HashBodies(*game.world));
    writer.reset();
    return bytes;
}
