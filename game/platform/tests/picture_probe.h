#pragma once
// Reading back the headless picture: pixels and the bounds of what was drawn.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "game/platform/graphics.h"

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool IsBlack() const { return r == 0 && g == 0 && b == 0; }
};

inline Rgb PixelOf(SDL_Surface* surface, int x, int y)
{
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return {r, g, b};
}

inline Rgb PixelAt(int x, int y) { return PixelOf(HeadlessSurface(), x, y); }

// The smallest rectangle (right and bottom exclusive) holding every pixel of
// the area that is not black; empty (left == right) when there is none.
inline RECT InkBounds(RECT area = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT})
{
    SDL_Surface* surface = HeadlessSurface();
    RECT ink{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (!PixelOf(surface, x, y).IsBlack()) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
        }
    }
    if (ink.left >= ink.right) {
        return {0, 0, 0, 0};
    }
    return ink;
}

inline int CountInk(RECT area = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT})
{
    SDL_Surface* surface = HeadlessSurface();
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            count += PixelOf(surface, x, y).IsBlack() ? 0 : 1;
        }
    }
    return count;
}
