#pragma once
// The one random generator of every game rule: 15-bit results 0..32767, so
// that a choice written as GameRand() / 32767.0 * n lands on n exactly once
// in 32768 draws, as the rules expect.
#include <cstdint>

constexpr int GAME_RAND_MAX = 32767;

void SeedRandom(std::uint32_t seed);
int GameRand();
// The generator's whole state: SeedRandom(RandomState()) continues the same
// sequence (replays keep it).
std::uint32_t RandomState();
// A seed that differs from start to start (wall clock and a random device).
std::uint32_t FreshSeed();
