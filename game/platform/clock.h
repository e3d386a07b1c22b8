#pragma once
// The millisecond clock of the system: a match reads it only through its
// frame's input, which the live game fills from it.
#include <cstdint>

// Milliseconds since SDL started; wraps like a 32-bit counter.
std::uint32_t timeGetTime();
