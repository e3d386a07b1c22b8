#pragma once
// The one random generator of every game rule: 15-bit results 0..32767, so
// that a choice written as Next() / 32767.0 * n lands on n exactly once in
// 32768 draws, as the rules expect. A value: whoever owns a match's context
// owns its generator, and copying it continues the same sequence elsewhere.
#include <cstdint>

constexpr int GAME_RAND_MAX = 32767;

struct GameRandom {
    // The whole state; a generator made from it continues the same sequence.
    std::uint32_t state = 1;

    int Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    bool operator==(const GameRandom&) const = default;
};

// A seed that differs from start to start (wall clock and a random device).
std::uint32_t FreshSeed();
