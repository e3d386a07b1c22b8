/*
 * Plays a replay into a MatchRun of its own, one frame per Step: the ReplayReader yields each
 * frame's input and any stored checkpoint, and Check compares the world's hash with it. A mismatch
 * records the update count and ends playback. Before each frame, KeepSnapshot may save the whole
 * match with a copy of the reader and lastAgreed, so SeekTo can Restore the latest snapshot at or
 * before a target. Snapshots stay evenly spaced: when the limit is reached, the interval doubles
 * and every other snapshot is dropped.
 */
#include "game/replay/replay_player.h"

#include <algorithm>
#include <iterator>

ReplayPlayer::ReplayPlayer(const Replay& replay, std::size_t snapshotsKept)
    : replay(replay), reader(replay), context(replay.start.context), run(context, replay.start, false),
      snapshotsKept(snapshotsKept)
{
    // A watched match never touches score.dat.
    run.Match().writesHighScore = false;
}

void ReplayPlayer::Check(std::uint64_t expected, std::uint64_t bits)
{
    // Checkpoints compare only the low 32 bits (mask 0xFFFFFFFF), while the final hash compares
    // all 64, so a difference only in bit 40 agrees at a checkpoint but diverges at the end.
    if (((HashBodies(*run.Match().world) ^ expected) & bits) == 0)
        lastAgreed = run.Updates();
    else
        divergedAfter = run.Updates();
}

bool ReplayPlayer::Step(bool silent)
{
    if (finished)
        return false;
    // Taken before NextFrame, so the saved reader and the saved match stand at the same update
    // count.
    KeepSnapshot();
    std::optional<std::uint32_t> checkpoint;
    const bool update = reader.NextFrame(checkpoint);
    if (checkpoint)
        Check(*checkpoint, 0xFFFFFFFF);
    if (!update) {
        run.Finish(reader.Input());
        Check(replay.finalHash, ~std::uint64_t{0});
    }
    // On a divergence the frame's Update is not run and every later Step returns false until a
    // Restore.
    finished = !update || divergedAfter >= 0;
    if (finished)
        return false;
    if (!silent) {
        run.Step(reader.Input());
        return true;
    }
    // The three sound fields are set to -1 only around run.Step and restored at once, so no
    // snapshot taken in KeepSnapshot sees them silenced.
    Game& game = run.Match();
    // Given back before the next snapshot, so that none holds a silenced match.
    const int sounds[3] = {game.bombSound, game.selectSound, game.enterSound};
    game.bombSound = game.selectSound = game.enterSound = -1;
    run.Step(reader.Input());
    game.bombSound = sounds[0];
    game.selectSound = sounds[1];
    game.enterSound = sounds[2];
    game.AgeEffects();  // as the picture would
    return true;
}

void ReplayPlayer::KeepSnapshot()
{
    const std::uint32_t at = run.Updates();
    // The last test skips counts already held, which a replay passes again after seeking back.
    if (snapshotsKept == 0 || at % interval != 0 || (!saved.empty() && saved.back().updates >= at))
        return;
    if (saved.size() >= snapshotsKept) {
        // Example: with a limit of 128 at an interval of 300, snapshots run from 0 to 38100; at
        // 38400 the interval becomes 600, 64 remain (0, 600, ..., 37800), and 38400 is then saved.
        interval *= 2;
        std::erase_if(saved, [this](const Saved& s) { return s.updates % interval != 0; });
        if (at % interval != 0)
            return;
    }
    saved.push_back(Saved{at, {}, reader, lastAgreed});
    // A match whose world left its arena cannot be saved: it plays on, and
    // seeks only forward.
    if (!SaveMatch(run.Match(), saved.back().match)) {
        saved.pop_back();
        // A zero limit stops further snapshots; those already held still serve SeekTo.
        snapshotsKept = 0;
    }
}

void ReplayPlayer::Restore(const Saved& from)
{
    RestoreMatch(run.Match(), from.match);
    reader = from.reader;
    run.RestoredAt(from.updates);
    lastAgreed = from.lastAgreed;
    divergedAfter = -1;
    finished = false;
}

bool ReplayPlayer::SeekTo(std::uint32_t target)
{
    const std::uint32_t now = run.Updates();
    // upper_bound finds the first snapshot past target, so the one before it is the latest at or
    // before target.
    const auto after = std::upper_bound(saved.begin(), saved.end(), target,
                                        [](std::uint32_t t, const Saved& s) { return t < s.updates; });
    if (after == saved.begin())
        return target >= now;
    const Saved& nearest = *std::prev(after);
    // Going back needs the snapshot; going forward uses it only if it lies ahead of now (now 100,
    // target 1000, snapshot 900: restore and step 100 instead of 900).
    if (target < now || nearest.updates > now)
        Restore(nearest);
    return true;
}

std::size_t ReplayPlayer::SnapshotBytes() const
{
    std::size_t bytes = 0;
    for (const Saved& s : saved)
        bytes += s.match.Bytes();
    return bytes;
}

std::string ReplayPlayer::RecordedElsewhere() const
{
    if (!replay.recordedOn)
        return "the recording does not name the machine it was made on";
    std::string text;
    for (const FingerprintDifference& d : CompareFingerprints(ThisFingerprint(), *replay.recordedOn))
        text += (text.empty() ? "it was recorded with " : ", ") + d.part + " " + d.there + " (this build " + d.here + ")";
    return text;
}
