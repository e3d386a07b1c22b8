#include "game/match/colour_marks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "game/match/game.h"
#include "game/platform/lines.h"

namespace {

struct Segment {
    b2Vec2 from;
    b2Vec2 to;
};

// Each mark in a circle of radius 1. The dot is a small square crossed once,
// which a line a pixel wide fills.
constexpr float DOT = 0.3f;
constexpr float CROSS = 0.7071068f;
constexpr float RING = 0.7071068f;
const Segment DOT_MARK[] = {
    {{-DOT, -DOT}, {DOT, -DOT}}, {{DOT, -DOT}, {DOT, DOT}}, {{DOT, DOT}, {-DOT, DOT}},
    {{-DOT, DOT}, {-DOT, -DOT}}, {{-DOT, 0.0f}, {DOT, 0.0f}},
};
const Segment CROSS_MARK[] = {{{-CROSS, -CROSS}, {CROSS, CROSS}}, {{-CROSS, CROSS}, {CROSS, -CROSS}}};
const Segment BAR_MARK[] = {{{-1.0f, 0.0f}, {1.0f, 0.0f}}};
const Segment RING_MARK[] = {
    {{1.0f, 0.0f}, {RING, RING}},     {{RING, RING}, {0.0f, 1.0f}},    {{0.0f, 1.0f}, {-RING, RING}},
    {{-RING, RING}, {-1.0f, 0.0f}},   {{-1.0f, 0.0f}, {-RING, -RING}}, {{-RING, -RING}, {0.0f, -1.0f}},
    {{0.0f, -1.0f}, {RING, -RING}},   {{RING, -RING}, {1.0f, 0.0f}},
};

std::span<const Segment> MarkOf(int colour)
{
    switch (colour) {
    case 1: return DOT_MARK;
    case 2: return CROSS_MARK;
    case 3: return BAR_MARK;
    case 4: return RING_MARK;
    default: return {};
    }
}

// A mark fills half the circle that fits inside what it marks.
constexpr float MARK_SIZE = 0.5f;

// Draws the mark with `frame` taking its unit circle onto the world, scaled by `radius`.
void DrawMark(int colour, const b2Transform& frame, float radius)
{
    for (const Segment& s : MarkOf(colour)) {
        const b2Vec2 from = b2Mul(frame, radius * s.from);
        const b2Vec2 to = b2Mul(frame, radius * s.to);
        DrawLine(colourTable[colour], from.x, from.y, 0, to.x, to.y, 0);
    }
}

// The distance from the centroid to the nearest edge: the largest circle
// around the centroid that stays inside.
float InnerRadius(const b2PolygonShape& polygon)
{
    float radius = std::numeric_limits<float>::max();
    for (int i = 0; i < polygon.m_count; ++i)
        radius = std::min(radius, b2Dot(polygon.m_normals[i], polygon.m_vertices[i] - polygon.m_centroid));
    return radius;
}

}  // namespace

void DrawColourMark(const b2PolygonShape& polygon, const b2Transform& pose, int colour)
{
    if (MarkOf(colour).empty() || polygon.m_count < 3)
        return;
    // A block's turn can sit in its polygon as well as in its body: the first
    // edge gives the polygon's own direction.
    const b2Vec2 edge = polygon.m_vertices[1] - polygon.m_vertices[0];
    const b2Transform inBody(polygon.m_centroid, b2Rot(std::atan2(edge.y, edge.x)));
    DrawMark(colour, b2Mul(pose, inBody), MARK_SIZE * InnerRadius(polygon));
}

void DrawColourMark(float x, float y, float halfSize, int colour)
{
    DrawMark(colour, b2Transform(b2Vec2(x, y), b2Rot(0.0f)), MARK_SIZE * halfSize);
}
