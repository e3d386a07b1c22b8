#pragma once
// The whole of a match at one moment: the arena its world lives in (every
// body, fixture, contact with its warm-starting impulses, and the broad-phase
// tree), every value the Game holds, and the context it shares with its
// caller (the random generator among them). Restored into the same Game, the
// match goes on exactly as it went on from the save: the same inputs give the
// same world, bit for bit.
//
// What it does not hold: whatever a frame does outside the match (sounds
// played, the camera set, a scene asked for), and the match's identity (its
// context's address, its contact listener), which stay where they are.
#include <cstddef>

#include "game/match/game.h"
#include "game/match/match_context.h"
#include "game/snapshot/world_arena.h"

struct MatchSnapshot {
    WorldSnapshot world;
    MatchState state;
    MatchContext context;

    // What the snapshot holds: the arena's bytes and the Game's values with
    // the lists they own.
    std::size_t Bytes() const;
};

// Copies the match into snapshot, reusing its memory. Between frames only.
// Returns 0 when the world is not wholly in its arena (no arena could be
// had, or it once ran out of room): such a match cannot be saved.
int SaveMatch(const Game& game, MatchSnapshot& snapshot);

// Puts the match back as it was at the save. Between frames only. Returns 0,
// changing nothing, for a snapshot of another match.
int RestoreMatch(Game& game, const MatchSnapshot& snapshot);
