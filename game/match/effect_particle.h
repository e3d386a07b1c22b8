#pragma once
#include <cstdint>

// One bubble of a burst; life is the frames left and the sprite's size in pixels.
struct EffectParticle {
    float x, y, z;
    float vx, vy, vz;
    std::int32_t life;
    std::uint32_t colour;
    bool operator==(const EffectParticle&) const = default;
};
