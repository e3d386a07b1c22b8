#pragma once
// The random draws the rules share. A choice written as Next() / 32767
// times n lands on n exactly once in 32768 draws, as the rules expect.
#include <cstdint>

#include "game/platform/random.h"

// A playing colour 1..4; the top draw 32767 yields the rare kind 5.
inline std::int64_t DrawKind(GameRandom& random)
{
    return static_cast<std::int64_t>(random.Next() / 32767.0f * 4.0f + 1.0f);
}

// An angle in 0..2 pi for garbage.
inline float DrawAngle(GameRandom& random)
{
    return random.Next() / 32767.0f * 2.0f * 3.1415927f;
}
