#include "game/platform/clock.h"

#include <SDL.h>

namespace {
bool manual = false;
double manualMs = 0.0;
}

std::uint32_t timeGetTime()
{
    if (manual)
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(manualMs));
    return RealTimeMs();
}

std::uint32_t RealTimeMs()
{
    return static_cast<std::uint32_t>(SDL_GetTicks64());
}

void UseManualClock(std::uint32_t startMs)
{
    manual = true;
    manualMs = startMs;
}

void AdvanceManualClock(double ms)
{
    manualMs += ms;
}

void UseRealClock()
{
    manual = false;
}
