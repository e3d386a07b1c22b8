#pragma once
// The benchmarks' full well: both halves stacked just under the losing fill.
#include <memory>

#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/platform/random.h"

constexpr std::uint32_t PLAY_FRAME = 1000;

// Both halves stacked with 122 blocks and a held piece: just under the losing
// fill, at rest, with no special block to come.
inline std::unique_ptr<Game> SettledWell()
{
    SeedRandom(1);
    UseManualClock(0);
    auto game = std::make_unique<Game>();
    game->Init(TwoPlayers);
    game->specialsEnabled = false;
    for (float sideX : {-19.0f, 4.5f}) {
        for (int i = 0; i < 122; ++i) {
            const int row = i / 8;
            const int column = i % 8;
            game->CreateBlock(1 + (row + column) % 4, 2.0f, 1.0f, 0.0f, sideX + 2.05f * column, -9.0f + 2.05f * row);
        }
    }
    game->frame = 300;
    game->DropPiece(0);
    game->DropPiece(1);
    for (int i = 0; i < 600; ++i) {
        game->StepWorld();
        game->DestroyDoomed();
    }
    game->MeasureFill();
    return game;
}

// Keeps the well as it is: the same frame of play, no drop due.
inline void HoldStill(Game& game)
{
    game.frame = PLAY_FRAME;
    game.lastDropFrame[0] = game.lastDropFrame[1] = PLAY_FRAME;
}

