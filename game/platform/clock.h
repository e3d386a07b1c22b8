#pragma once
// The millisecond clock of the game (the menu repeat guard, the blinking
// "PAUSE", the computer player's 3000 ms rule).
#include <cstdint>

// Milliseconds of the clock in use; wraps like a 32-bit counter.
std::uint32_t timeGetTime();

// Switches to a clock that moves only when told to, for tests and headless
// runs: it starts at startMs.
void UseManualClock(std::uint32_t startMs);
// Moves the manual clock on; fractions add up, so 1000/60 per update stays exact.
void AdvanceManualClock(double ms);
// Back to the real clock.
void UseRealClock();
// The real clock's milliseconds, whichever clock is in use.
std::uint32_t RealTimeMs();
