#include "game/platform/lines.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "game/platform/textures.h"

bool g_thickLines = true;

namespace {

// Every queued line is a quad one pixel across its major axis; a frame's
// lines go to the renderer in one call.
std::vector<SDL_Vertex> g_vertices;
std::vector<int> g_indices;

// Segments are cut this many picture half-widths from the centre: far enough
// that no visible end is cut, near enough that the rasteriser never sees huge
// coordinates.
constexpr float GUARD_BAND = 4.0f;

// Lit by the ambient grey of 128 alone, a line shows half its red, green and
// blue; its alpha stays.
SDL_Color LineShade(D3DCOLOR colour)
{
    const auto half = [](D3DCOLOR channel) { return static_cast<Uint8>(((channel & 0xFF) * 128 + 127) / 255); };
    return {half(colour >> 16), half(colour >> 8), half(colour), static_cast<Uint8>(colour >> 24)};
}

bool IsFinite(const glm::vec4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Cuts the clip-space segment a-b to the near and far planes and the guard
// band. False when nothing of it is left.
bool ClipSegment(glm::vec4& a, glm::vec4& b)
{
    if (!IsFinite(a) || !IsFinite(b)) {
        return false;
    }
    const auto distances = [](const glm::vec4& c) {
        return std::array<float, 6>{c.z,
                                    c.w - c.z,
                                    GUARD_BAND * c.w + c.x,
                                    GUARD_BAND * c.w - c.x,
                                    GUARD_BAND * c.w + c.y,
                                    GUARD_BAND * c.w - c.y};
    };
    const std::array<float, 6> da = distances(a);
    const std::array<float, 6> db = distances(b);
    float enter = 0.0f;
    float leave = 1.0f;
    for (std::size_t i = 0; i < da.size(); ++i) {
        if (da[i] < 0.0f && db[i] < 0.0f) {
            return false;
        }
        if (da[i] < 0.0f) {
            enter = std::max(enter, da[i] / (da[i] - db[i]));
        } else if (db[i] < 0.0f) {
            leave = std::min(leave, da[i] / (da[i] - db[i]));
        }
    }
    if (enter > leave) {
        return false;
    }
    const glm::vec4 along = b - a;
    b = a + along * leave;
    a = a + along * enter;
    return true;
}

// Pixel position of a clip-space point. Direct3D puts pixel centres on whole
// coordinates, SDL on halves: the half pixel keeps lines on the same pixels.
SDL_FPoint ToPixel(const glm::vec4& c)
{
    return {(c.x / c.w + 1.0f) * 0.5f * SCREEN_WIDTH + 0.5f, (1.0f - c.y / c.w) * 0.5f * SCREEN_HEIGHT + 0.5f};
}

float Distance(SDL_FPoint a, SDL_FPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct ScreenSegment {
    SDL_FPoint from;
    SDL_FPoint to;
};

// The segment's pixels after clipping; false when nothing of it is left or
// it is seen end on, where a Direct3D line covers no pixel either.
bool Project(const glm::mat4& toClip, const glm::vec3& p, const glm::vec3& q, ScreenSegment& out)
{
    glm::vec4 a = toClip * glm::vec4(p, 1.0f);
    glm::vec4 b = toClip * glm::vec4(q, 1.0f);
    if (!ClipSegment(a, b)) {
        return false;
    }
    out = {ToPixel(a), ToPixel(b)};
    return Distance(out.from, out.to) >= 1e-4f;
}

// Half a pixel across the segment's major axis: a line lights one pixel per
// step along that axis whatever its slope, so a diagonal is no heavier than
// a level line.
SDL_FPoint HalfPixelAcross(const ScreenSegment& s)
{
    const float dx = s.to.x - s.from.x;
    const float dy = s.to.y - s.from.y;
    return std::abs(dx) >= std::abs(dy) ? SDL_FPoint{0.0f, 0.5f} : SDL_FPoint{0.5f, 0.0f};
}

SDL_FPoint Add(SDL_FPoint a, SDL_FPoint b, float scale) { return {a.x + b.x * scale, a.y + b.y * scale}; }

void QueueQuad(SDL_Color shade, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_FPoint d)
{
    const int first = static_cast<int>(g_vertices.size());
    for (SDL_FPoint corner : {a, b, c, d}) {
        g_vertices.push_back({corner, shade, {0.0f, 0.0f}});
    }
    for (int corner : {0, 1, 2, 0, 2, 3}) {
        g_indices.push_back(first + corner);
    }
}

void QueueSegment(const glm::mat4& toClip, SDL_Color shade, const glm::vec3& p, const glm::vec3& q)
{
    ScreenSegment s;
    if (!Project(toClip, p, q, s)) {
        return;
    }
    const SDL_FPoint across = HalfPixelAcross(s);
    QueueQuad(shade, Add(s.from, across, 1.0f), Add(s.from, across, -1.0f), Add(s.to, across, -1.0f),
              Add(s.to, across, 1.0f));
}

glm::vec3 NormalizeOrZero(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

}  // namespace

int DrawLine(D3DCOLOR colour, float x0, float y0, float z0, float x1, float y1, float z1)
{
    if (!g_graphicsReady) {
        return 1;
    }
    FlushSprites();
    const SDL_Color shade = LineShade(colour);
    const glm::mat4 toClip = g_projection * g_camera.view;
    const glm::vec3 p{x0, y0, z0};
    const glm::vec3 q{x1, y1, z1};
    if (!g_thickLines) {
        QueueSegment(toClip, shade, p, q);
        return 1;
    }
    // Two copies beside the line, as far apart on the screen at any depth:
    // k grows with the distance from the eye.
    const float k = glm::length(g_camera.eye - (p + q) * 0.5f) / 50.0f;
    const glm::vec3 across = NormalizeOrZero(glm::cross(q - p, g_camera.target - g_camera.eye));
    const glm::vec3 offset = across * (0.04f * k);
    QueueSegment(toClip, shade, p, q);
    QueueSegment(toClip, shade, p + offset, q + offset);
    QueueSegment(toClip, shade, p - offset, q - offset);
    return 1;
}

void FlushLines()
{
    if (g_indices.empty()) {
        return;
    }
    if (g_graphicsReady) {
        SDL_RenderGeometry(g_renderer, nullptr, g_vertices.data(), static_cast<int>(g_vertices.size()),
                           g_indices.data(), static_cast<int>(g_indices.size()));
        CountDrawCall();
    }
    g_vertices.clear();
    g_indices.clear();
}
