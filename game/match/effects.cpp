/*
 * Bubble bursts drawn over the match: SpawnEffect adds a burst of effectNum bubbles at a point,
 * AgeEffects moves, slows and pulls down each bubble and drops it once its life reaches zero.
 */
#include "game/match/game.h"

void Game::SpawnEffect(std::int64_t kind, float x, float y)
{
    for (int i = 0; i < context.settings.effectNum; ++i) {
        // Four draws per bubble, in this order: speeds, then directions.
        float vx = context.random.Next() / 32767.0f + 0.5f;
        float vy = context.random.Next() / 32767.0f + 0.5f;
        if (context.random.Next() % 2 == 0)
            vx = -vx;
        if (context.random.Next() % 2 == 0)
            vy = -vy;
        // kind indexes colourTable directly, so only 0..6 may be passed.
        effects.push_back({x, y, 0.0f, vx, vy, 0.0f, 20, colourTable[kind]});
    }
}

void Game::AgeEffects()
{
    std::size_t kept = 0;
    for (EffectParticle particle : effects) {
        particle.x += particle.vx;
        particle.y += particle.vy;
        particle.z += particle.vz;
        particle.vx *= 0.99f;
        particle.vy *= 0.99f;
        particle.vz *= 0.99f;
        particle.vy -= 0.05f;
        particle.life -= 1;
        if (particle.life != 0)
            effects[kept++] = particle;
    }
    effects.resize(kept);
}
