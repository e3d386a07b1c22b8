// The menu's block letters, written as pictures: X = a block, . = empty,
// row 0 on top. They are turned into cells at compile time, so a row of the
// wrong length or a stray character does not build.
#include <cstddef>

#include "game/menu/menu.h"

namespace {

// Each row literal holds Columns characters plus its terminating null, hence Columns + 1. A short
// row puts that null among the first Columns characters, which fails the X/. check below.
template <std::size_t Rows, std::size_t Columns>
constexpr BlockBitmap<Rows, Columns> FromArt(const char (&art)[Rows][Columns + 1])
{
    BlockBitmap<Rows, Columns> cells{};
    for (std::size_t r = 0; r < Rows; ++r) {
        for (std::size_t c = 0; c < Columns; ++c) {
            if (art[r][c] != 'X' && art[r][c] != '.')
                throw "a row is too short or holds a character other than X and .";
            cells[r][c] = art[r][c] == 'X' ? 1 : 0;
        }
    }
    return cells;
}

// Title rows hold 43 characters, 44 with the null; Init places column c at 1.125(c - 21.5).
constexpr char titleArt[6][44] = {
    ".XXXXX..XX..X...X.XXX..XXXX.X..X.XXX.X...X.",
    "...X...X..X.X...X.X..X.X....XX.X..X...X.X..",
    "...X...X..X.X...X.X..X.XXX..XX.X..X....X...",
    "...X...X..X..X.X..XXX..X....X.XX..X....X...",
    "...X...X..X..X.X..X.X..X....X.XX..X...X.X..",
    "...X....XX....X...X..X.XXXX.X..X.XXX.X...X.",
};

// Item rows hold 42 characters, in item-number order: 0..2 are the match modes, then the online,
// replays and exit items.
constexpr char itemArt[ITEM_COUNT][6][43] = {
    {
        // VS2P
        "...........X...X..XX...XX..XXX............",
        "...........X...X.X..X.X..X.X..X...........",
        "............X.X...X......X.X..X...........",
        "............X.X....XX...X..XXX............",
        ".............X...X..X..X...X..............",
        ".............X....XX..XXXX.X..............",
    },
    {
        // VSCP
        "...........X...X..XX...XX..XXX............",
        "...........X...X.X..X.X..X.X..X...........",
        "............X.X..XX...X....X..X...........",
        "............X.X....XX.X....XXX............",
        ".............X...X..X.X..X.X..............",
        ".............X....XX...XX..X..............",
    },
    {
        // SURVIVAL
        ".XX..X...X.XXX..X...X.XXX.X...X...X...X...",
        "X..X.X...X.X..X.X...X..X..X...X..X.X..X...",
        "XX...X...X.X..X..X.X...X...X.X..X...X.X...",
        "..XX.X...X.XXX...X.X...X...X.X..XXXXX.X...",
        "X..X.X...X.X..X...X....X....X...X...X.X...",
        ".XX...XXX..X..X...X...XXX...X...X...X.XXXX",
    },
    {
        // ONLINE
        "........XX..X..X.X....XXX.X..X.XXXX.......",
        ".......X..X.XX.X.X.....X..XX.X.X..........",
        ".......X..X.XX.X.X.....X..XX.X.X..........",
        ".......X..X.X.XX.X.....X..X.XX.XXXX.......",
        ".......X..X.X.XX.X.....X..X.XX.X..........",
        "........XX..X..X.XXXX.XXX.X..X.XXXX.......",
    },
    {
        // REPLAYS
        "...XXX..XXXX.XXX..X......X...X...X..XX....",
        "...X..X.X....X..X.X.....X.X..X...X.X..X...",
        "...X..X.X....X..X.X....X...X..X.X..XX.....",
        "...XXX..XXXX.XXX..X....XXXXX...X.....XX...",
        "...X..X.X....X....X....X...X...X...X..X...",
        "...X..X.XXXX.X....XXXX.X...X...X....XX....",
    },
    {
        // EXIT
        "...........XXXX.X..X.XXX.XXXXX............",
        "...........X....X..X..X....X..............",
        "...........X.....XX...X....X..............",
        "...........XXXX..XX...X....X..............",
        "...........X....X..X..X....X..............",
        "...........XXXX.X..X.XXX...X..............",
    },
};

}  // namespace

// The header's earlier extern declaration keeps these tables externally linked despite constexpr.
// Being constexpr, they make FromArt run at compile time.
constexpr BlockBitmap<6, 43> titleBitmap = FromArt<6, 43>(titleArt);

// Listed in item order, so itemLabels[i] is item i's label.
constexpr std::array<BlockBitmap<6, 42>, ITEM_COUNT> itemLabels = {
    FromArt<6, 42>(itemArt[0]), FromArt<6, 42>(itemArt[1]), FromArt<6, 42>(itemArt[2]),
    FromArt<6, 42>(itemArt[3]), FromArt<6, 42>(itemArt[4]), FromArt<6, 42>(itemArt[5]),
};
