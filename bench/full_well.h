#pragma once
// The benchmarks' matches: each with the context it keeps, and the full well,
// both halves stacked just under the losing fill.
#include <memory>

#include "game/match/game.h"

constexpr std::uint32_t PLAY_FRAME = 1000;

struct OwnedMatch {
    MatchContext context;
    Game game{context};
};

// A match of the mode from a fresh context seeded with seed, its clock at 0.
inline std::unique_ptr<OwnedMatch> NewMatch(std::int32_t mode, std::uint32_t seed)
{
    auto match = std::make_unique<OwnedMatch>();
    match->context.random.state = seed;
    match->game.Init(MakeStart(mode, match->context, 0));
    return match;
}

// Both halves stacked with 122 blocks and a held piece: just under the losing
// fill, at rest, with no special block to come.
inline std::unique_ptr<OwnedMatch> SettledWell()
{
    auto match = NewMatch(TwoPlayers, 1);
    Game& game = match->game;
    game.specialsEnabled = false;
    for (float sideX : {-19.0f, 4.5f}) {
        for (int i = 0; i < 122; ++i) {
            const int row = i / 8;
            const int column = i % 8;
            game.CreateBlock(1 + (row + column) % 4, 2.0f, 1.0f, 0.0f, sideX + 2.05f * column, -9.0f + 2.05f * row);
        }
    }
    game.frame = 300;
    game.DropPiece(0);
    game.DropPiece(1);
    for (int i = 0; i < 600; ++i) {
        game.StepWorld();
        game.DestroyDoomed();
    }
    game.MeasureFill();
    return match;
}

// Keeps the well as it is: the same frame of play, no drop due.
inline void HoldStill(Game& game)
{
    game.frame = PLAY_FRAME;
    game.lastDropFrame[0] = game.lastDropFrame[1] = PLAY_FRAME;
}
