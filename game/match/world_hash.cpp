/*
 * Folds the raw bits of each body's x, y and angle into a 64-bit FNV-1a hash, low byte first, in
 * the world's body-list order, so the result depends on exact float bits and on body order.
 */
#include <cstring>

#include "game/match/game.h"

namespace {

std::uint64_t Mix(std::uint64_t hash, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        hash ^= (bits >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

}  // namespace

std::uint64_t HashBodies(const b2World& world)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        hash = Mix(hash, body->GetPosition().x);
        hash = Mix(hash, body->GetPosition().y);
        hash = Mix(hash, body->GetAngle());
    }
    return hash;
}
