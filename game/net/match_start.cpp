/*
 * Builds the host's start from its own settings, then applies a start to this machine and opens a
 * two-player match from it.
 */
#include "game/net/match_start.h"

#include <algorithm>

#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/net/side_keys.h"
#include "game/platform/messages.h"
#include "game/platform/random.h"

Start HostStart(std::uint32_t seed, std::uint8_t startKeys)
{
    Start start;
    start.seed = seed;
    // Only the five start keys are kept, the same bits DecodeStart accepts.
    start.startKeys = startKeys & 0x1F;
    start.iterations = std::clamp(g_settings.iterations, 0, ITERATIONS_MAX);
    start.effectNum = std::clamp(g_settings.effectNum, 0, EFFECTS_MAX);
    return start;
}

void BeginMatch(Game& game, const Start& start)
{
    g_settings.iterations = start.iterations;
    g_settings.effectNum = start.effectNum;
    UseSideKeys();
    SeedRandom(start.seed);
    ResetKeyStates();
    // The start options are held only while game.Init runs and are released right after, so none
    // stays held into the match.
    for (int k = 0; k < 5; ++k)
        SetKeyState('1' + k, (start.startKeys >> k & 1) != 0);
    game.Init(TwoPlayers);
    ResetKeyStates();
}
