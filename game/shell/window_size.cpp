/*
 * Picks the size the first window opens at: a remembered size clamped to the usable area, or else
 * the picture at the largest whole multiple from two up.
 */
#include "game/shell/window_size.h"

#include <algorithm>

#include "game/platform/graphics.h"

WindowSize FirstWindowSize(std::optional<WindowSize> usable, std::optional<WindowSize> remembered)
{
    if (remembered) {
        if (!usable)
            return *remembered;
        return {std::min(remembered->width, usable->width), std::min(remembered->height, usable->height)};
    }
    // With no usable area known the multiple counts as 1, which falls to the plain picture size.
    const int multiple = usable ? std::min(usable->width / SCREEN_WIDTH, usable->height / SCREEN_HEIGHT) : 1;
    if (multiple < 2)
        return {SCREEN_WIDTH, SCREEN_HEIGHT};
    return {SCREEN_WIDTH * multiple, SCREEN_HEIGHT * multiple};
}
