/*
 * Truncates SDL's 64-bit millisecond count, so readings wrap modulo 2^32.
 */
#include "game/platform/clock.h"

#include <SDL.h>

std::uint32_t timeGetTime()
{
    return static_cast<std::uint32_t>(SDL_GetTicks64());
}
