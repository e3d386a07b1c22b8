/*
 * Makes a 32-bit seed that varies between starts by XOR-mixing the clock's tick count with one
 * random-device draw.
 */
#include "game/platform/random.h"

#include <chrono>
#include <random>

std::uint32_t FreshSeed()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    std::random_device device;
    // The high 32 bits are folded onto the low ones, so changes in either half of the count still
    // alter the seed.
    return static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32) ^ device();
}
