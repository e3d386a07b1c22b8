#pragma once
// The size the game window opens at.
#include <optional>

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The first window's picture area, given the desktop's usable area (none
// when the system cannot tell) and the size config.ini remembers (none when
// it remembers nothing). A remembered size wins, held to the usable area.
// Otherwise the 800 x 600 picture at the largest whole multiple that fits,
// when that is 2 or more: on a screen that large, 800 x 600 looks tiny.
// Otherwise 800 x 600.
WindowSize FirstWindowSize(std::optional<WindowSize> usable, std::optional<WindowSize> remembered);
