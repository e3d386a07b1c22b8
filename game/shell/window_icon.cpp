/*
 * Draws the game's 32 x 32 RGBA window icon in memory: a black field, white walls on the left,
 * right and bottom edges with a post up the middle, and four 10-pixel blocks, each a coloured
 * frame around a black centre.
 */
#include "game/shell/window_icon.h"

#include <SDL.h>

namespace {

// The inner square is inset by 2 on every side, so a size of 10 leaves a 2-pixel coloured frame
// around a 6 x 6 black middle.
void FillBlock(SDL_Surface* icon, int x, int y, int size, Uint32 colour)
{
    const SDL_Rect outer{x, y, size, size};
    const SDL_Rect inner{x + 2, y + 2, size - 4, size - 4};
    SDL_FillRect(icon, &outer, colour);
    SDL_FillRect(icon, &inner, SDL_MapRGBA(icon->format, 0, 0, 0, 255));
}

}  // namespace

SDL_Surface* MakeWindowIcon()
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return nullptr;
    SDL_FillRect(icon, nullptr, SDL_MapRGBA(icon->format, 0, 0, 0, 255));
    // Left wall, right wall, floor, then a post 2 wide at x 15 running from y 12 down to the
    // floor.
    const SDL_Rect walls[] = {{0, 0, 2, 32}, {30, 0, 2, 32}, {0, 30, 32, 2}, {15, 12, 2, 18}};
    for (const SDL_Rect& wall : walls)
        SDL_FillRect(icon, &wall, SDL_MapRGBA(icon->format, 255, 255, 255, 255));
    FillBlock(icon, 3, 20, 10, SDL_MapRGBA(icon->format, 255, 0, 0, 255));
    FillBlock(icon, 4, 9, 10, SDL_MapRGBA(icon->format, 0, 255, 0, 255));
    FillBlock(icon, 19, 20, 10, SDL_MapRGBA(icon->format, 0, 255, 255, 255));
    FillBlock(icon, 18, 3, 10, SDL_MapRGBA(icon->format, 255, 255, 0, 255));
    return icon;
}
