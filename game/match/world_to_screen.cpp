#include <cmath>

#include "game/match/game.h"

ScreenPoint WorldToScreen(float x, float y)
{
    // Half the view's height and width at the camera distance of 50.
    const float h = 50.0f * std::tan(0.39269909f);
    const float w = h * 800.0f / 600.0f;
    return {x / w * 800.0f * 0.5f + 400.0f, 300.0f - (y - 10.0f) / h * 600.0f * 0.5f};
}
