#pragma once
// The start of an online match: the host's seed, start options and match
// settings, agreed before the first frame so that both machines begin alike.
#include <cstdint>

#include "game/net/net_message.h"

class Game;

// The host's start from its settings (clamped to what may travel), the seed
// and the start options held (bit k: key '1' + k). The input delay is set
// later, once measured.
Start HostStart(std::uint32_t seed, std::uint8_t startKeys);
// Takes over the start's settings and side keys, seeds the generator and
// starts a two-player match on game with the start options held.
void BeginMatch(Game& game, const Start& start);
