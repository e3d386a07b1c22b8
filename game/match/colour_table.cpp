#include "game/match/game.h"

const std::uint32_t colourTable[7] = {
    0xFFFFFFFF,  // colourless blocks and the fixed bodies
    0xFFFF0000,  // red
    0xFF00FF00,  // green
    0xFF00FFFF,  // cyan
    0xFFFFFF00,  // yellow
    0xFFFFFFFF,  // grey garbage is outlined in white
    0x80FFFFFF,  // half-transparent white of the bomb flash
};
