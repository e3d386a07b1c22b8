/*
 * Builds the PlaySettings a match reads by copying the fields that shape play out of a full
 * Settings record.
 */
#include "game/match/match_context.h"

#include <algorithm>

PlaySettings PlaySettingsOf(const Settings& settings)
{
    PlaySettings play;
    play.iterations = settings.iterations;
    play.effectNum = settings.effectNum;
    std::ranges::copy(settings.controlerMode, play.controlerMode);
    // Both players' key and button tables, one row per player.
    for (int p = 0; p < 2; ++p) {
        std::ranges::copy(settings.keyCode[p], play.keyCode[p]);
        std::ranges::copy(settings.joyButton[p], play.joyButton[p]);
    }
    std::ranges::copy(settings.useAxis, play.useAxis);
    return play;
}
