/*
 * Steers a computer player's held piece. A new piece drops when none is held, when more than 3000
 * ms passed since the last computer drop, or when the side is calm. The piece then gets a velocity
 * toward the last block of its colour on its side in list order, or is let go when there is none.
 */
#include "game/match/game.h"

namespace {

constexpr float STEER_SPEED = 40.0f;
// Past this fill, or with a big attack due or a chain running, the piece
// hunts its target in both axes.
constexpr float BUSY_FILL = 30.0f;
constexpr std::int32_t BIG_ATTACK = 32;
constexpr std::uint32_t CHAIN_END = 60;
constexpr std::uint32_t DROP_PATIENCE_MS = 3000;

}  // namespace

void Game::ComputerControl(int player)
{
    const std::uint32_t now = clock;
    std::uint32_t* lastComputerDrop = context.lastComputerDrop;
    // Unsigned difference: a clear at frame 100 keeps the chain running through frame 159, and so
    // do a match's first 60 frames, as lastClearFrame starts at 0.
    const bool chainRunning = frame - lastClearFrame[player] < CHAIN_END;
    const bool quiet = fill[player] < BUSY_FILL && attack[player] < BIG_ATTACK && !chainRunning;
    if (!held[player] || now - lastComputerDrop[player] > DROP_PATIENCE_MS || quiet) {
        DropPiece(player);
        lastComputerDrop[player] = now;
    }
    b2Body* piece = held[player];
    if (!piece)
        return;

    const int colour = ColourOf(KindOf(piece));
    b2Body* target = nullptr;
    for (b2Body* block : blocks) {
        if (block != piece && ColourOf(KindOf(block)) == colour && SideOf(block) == player &&
            block->GetPosition().y > -999999.0f)
            target = block;
    }
    if (!target) {
        DropPiece(player);
        return;
    }

    const b2Vec2 h = piece->GetPosition();
    const b2Vec2 t = target->GetPosition();
    b2Vec2 v(0.0f, 0.0f);
    // Dead zone of one unit: a piece at x 5 with its target at 3.5 gets a push of -40.
    if (h.x - t.x > 1.0f)
        v.x = -STEER_SPEED;
    else if (t.x - h.x > 1.0f)
        v.x = STEER_SPEED;
    // Vertical steering only under pressure; in a calm side the piece just drifts sideways.
    if (fill[player] > BUSY_FILL || attack[player] >= BIG_ATTACK || chainRunning) {
        if (h.y > t.y)
            v.y = -STEER_SPEED;
        else if (h.y < t.y)
            v.y = STEER_SPEED;
    }
    piece->SetLinearVelocity(v);
}
