#include "game/platform/random.h"

#include <chrono>
#include <random>

namespace {
std::uint32_t state = 1;
}

void SeedRandom(std::uint32_t seed)
{
    state = seed;
}

int GameRand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

std::uint32_t RandomState()
{
    return state;
}

std::uint32_t FreshSeed()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    std::random_device device;
    return static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32) ^ device();
}
