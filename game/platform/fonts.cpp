#include "game/platform/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/settings/settings.h"
#include "game/platform/lines.h"
#include "game/platform/textures.h"

// One of the three fonts, with the strings it has already rendered: text is
// formatted anew each frame, but a string is rasterised once.
struct Font {
    struct RenderedLine {
        SDL_Texture* texture = nullptr;  // white ink; tinted when drawn
        int width = 0;
        int height = 0;
        std::uint64_t lastUse = 0;
    };

    TTF_Font* face = nullptr;
    int cellHeight = 0;  // the line advance in picture pixels; the face fits inside
    std::unordered_map<std::string, RenderedLine> rendered;
    // How the face was opened, to open it again for another output scale;
    // rendered strings hold `scale` texels per picture pixel.
    std::string path;
    int index = 0;
    int height = 0;
    float scale = 1.0f;
};

Font* g_fontSmall = nullptr;
Font* g_fontMiddle = nullptr;
Font* g_fontLarge = nullptr;

namespace {

constexpr int DT_VCENTER = 4;
// Strings not drawn in the last this many DrawText calls are let go once the
// cache holds more than this many, so changing numbers do not pile up. Small:
// a frame draws fewer strings than this, so nothing drawn every frame is let
// go, and the cache is full early in a match instead of growing for an hour.
constexpr std::size_t CACHE_LIMIT = 32;
// The cell of a font whose height is 0: the size of the small text, the
// smallest the game's own settings use, and about a desktop's usual text.
constexpr int DEFAULT_CELL_HEIGHT = 16;
// The tallest cell or em a font may have: no text taller than the 600-pixel
// picture is of use, and far taller faces take seconds to rasterise a string.
constexpr int MAX_FONT_PIXELS = 600;

std::uint64_t g_textUses = 0;
bool g_ttfStarted = false;

struct FaceFile {
    std::string path;
    int index = 0;
};

FaceFile MatchFace(const char* family)
{
    FaceFile face;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        face.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
    }
    if (match) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}

// The face fontconfig offers for the name; a name with no face on this
// system ("Small Fonts") gets the nearest, and failing that a sans face.
FaceFile FindFace(const char* family)
{
    FaceFile face = MatchFace(family);
    return face.path.empty() ? MatchFace("sans-serif") : face;
}

// Opens the face so that its cell (ascent plus descent) is cellHeight pixels.
TTF_Font* OpenCell(const FaceFile& file, int cellHeight)
{
    TTF_Font* face = TTF_OpenFontIndex(file.path.c_str(), cellHeight, file.index);
    if (!face) {
        return nullptr;
    }
    // Wide: the square of a cell height overflows an int long before the clamp would matter.
    int size = static_cast<int>(std::int64_t{cellHeight} * cellHeight / std::max(1, TTF_FontHeight(face)));
    TTF_SetFontSize(face, size);
    while (size > 1 && TTF_FontHeight(face) > cellHeight) {
        TTF_SetFontSize(face, --size);
    }
    return face;
}

void FreeFont(Font*& font)
{
    if (!font) {
        return;
    }
    for (auto& [text, line] : font->rendered) {
        SDL_DestroyTexture(line.texture);
    }
    TTF_CloseFont(font->face);
    delete font;
    font = nullptr;
}

// The pixels of a height from the settings: above 0 the cell height, below 0
// minus the em height, 0 the default cell. Held to 1..MAX_FONT_PIXELS.
int HeightPixels(int height)
{
    const std::int64_t wide = height;
    return height == 0 ? DEFAULT_CELL_HEIGHT
                       : static_cast<int>(std::min<std::int64_t>(wide < 0 ? -wide : wide, MAX_FONT_PIXELS));
}

// The face for a height at an output scale. SDL_ttf's size at its 72 dpi is
// the em in pixels; with an em height the face's own cell is the line advance.
// Scaled faces stay within MAX_FONT_PIXELS too: beyond it text is stretched
// rather than rasterised for seconds.
TTF_Font* OpenFace(const FaceFile& file, int height, float scale)
{
    const int pixels = HeightPixels(height);
    const int scaled = std::clamp(static_cast<int>(std::lround(pixels * scale)), 1, std::max(pixels, MAX_FONT_PIXELS));
    return height >= 0 ? OpenCell(file, scaled) : TTF_OpenFontIndex(file.path.c_str(), scaled, file.index);
}

void MakeFont(Font*& slot, const FaceFile& file, int height)
{
    FreeFont(slot);
    if (file.path.empty()) {
        return;
    }
    TTF_Font* face = OpenFace(file, height, 1.0f);
    if (!face) {
        std::fprintf(stderr, "TOVRENIX: no font of height %d (%s)\n", height, TTF_GetError());
        return;
    }
    slot = new Font{face, height >= 0 ? HeightPixels(height) : TTF_FontHeight(face), {}, file.path, file.index,
                    height, 1.0f};
}

// Opens the face again when the picture is shown at another scale; the
// strings rendered at the old one go. Keeps the old face if the new fails.
void FollowOutputScale(Font& font)
{
    const float scale = OutputScale();
    if (std::abs(scale - font.scale) < 0.001f) {
        return;
    }
    TTF_Font* face = OpenFace(FaceFile{font.path, font.index}, font.height, scale);
    if (!face) {
        return;
    }
    TTF_CloseFont(font.face);
    font.face = face;
    font.scale = scale;
    for (auto& [text, line] : font.rendered) {
        SDL_DestroyTexture(line.texture);
    }
    font.rendered.clear();
}

// The rendered string, rasterised on its first use; null for an empty string
// or when rendering fails.
const Font::RenderedLine* Rendered(Font& font, const std::string& text)
{
    if (text.empty()) {
        return nullptr;
    }
    auto found = font.rendered.find(text);
    if (found == font.rendered.end()) {
        SDL_Surface* ink = TTF_RenderUTF8_Blended(font.face, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!ink) {
            return nullptr;
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(g_renderer, ink);
        const int width = ink->w;
        const int height = ink->h;
        SDL_FreeSurface(ink);
        if (!texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        found = font.rendered.emplace(text, Font::RenderedLine{texture, width, height, 0}).first;
    }
    found->second.lastUse = ++g_textUses;
    return &found->second;
}

void ForgetOldStrings(Font& font)
{
    if (font.rendered.size() <= CACHE_LIMIT) {
        return;
    }
    for (auto it = font.rendered.begin(); it != font.rendered.end();) {
        if (it->second.lastUse + CACHE_LIMIT < g_textUses) {
            SDL_DestroyTexture(it->second.texture);
            it = font.rendered.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *c;
        }
    }
    // A closing "\n" ends the last line; it starts no empty one.
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The line's width in picture pixels.
int PictureWidth(const Font& font, const Font::RenderedLine& line)
{
    return static_cast<int>(std::lround(line.width / font.scale));
}

// Copies the line with its top-left at (x, y), clipped to the rectangle; in
// picture pixels, each holding font.scale texels of the line.
void DrawClipped(const Font& font, const Font::RenderedLine& line, int x, int y, RECT rect, D3DCOLOR colour)
{
    const float left = static_cast<float>(std::max(x, rect.left));
    const float top = static_cast<float>(std::max(y, rect.top));
    const float right = std::min(x + line.width / font.scale, static_cast<float>(rect.right));
    const float bottom = std::min(y + line.height / font.scale, static_cast<float>(rect.bottom));
    if (right <= left || bottom <= top) {
        return;
    }
    const auto texels = [&font](float pixels) { return static_cast<int>(std::lround(pixels * font.scale)); };
    const SDL_Rect source{texels(left - x), texels(top - y), texels(right - left), texels(bottom - top)};
    if (source.w <= 0 || source.h <= 0) {
        return;
    }
    const SDL_FRect visible{left, top, right - left, bottom - top};
    SDL_SetTextureColorMod(line.texture, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    SDL_SetTextureAlphaMod(line.texture, colour >> 24);
    SDL_RenderCopyF(g_renderer, line.texture, &source, &visible);
    CountDrawCall();
}

}  // namespace

void CreateFonts()
{
    if (!g_graphicsReady) {
        return;
    }
    if (!g_ttfStarted) {
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "TOVRENIX: no text (%s)\n", TTF_GetError());
            return;
        }
        g_ttfStarted = true;
    }
    const FaceFile file = FindFace(g_settings.fontName);
    MakeFont(g_fontMiddle, file, g_settings.middleFont);
    MakeFont(g_fontSmall, file, g_settings.smallFont);
    MakeFont(g_fontLarge, file, g_settings.largeFont);
}

void ReleaseFonts()
{
    FreeFont(g_fontMiddle);
    FreeFont(g_fontSmall);
    FreeFont(g_fontLarge);
    if (g_ttfStarted) {
        TTF_Quit();
        // fontconfig's caches go with the fonts: nothing is left behind.
        FcFini();
        g_ttfStarted = false;
    }
}

int DrawText(Font* font, const char* text, RECT rect, int format, D3DCOLOR colour)
{
    if (!g_graphicsReady || !font || !text) {
        return 0;
    }
    FlushLines();
    FlushSprites();
    FollowOutputScale(*font);
    const std::vector<std::string> lines = SplitLines(text);
    const int total = static_cast<int>(lines.size()) * font->cellHeight;
    int y = rect.top;
    if (format & DT_VCENTER) {
        y += (rect.bottom - rect.top - total) / 2;
    }
    for (const std::string& lineText : lines) {
        if (const Font::RenderedLine* line = Rendered(*font, lineText)) {
            const int width = PictureWidth(*font, *line);
            int x = rect.left;
            if (format & DT_CENTER) {
                x += (rect.right - rect.left - width) / 2;
            } else if (format & DT_RIGHT) {
                x = rect.right - width;
            }
            DrawClipped(*font, *line, x, y, rect, colour);
        }
        y += font->cellHeight;
    }
    ForgetOldStrings(*font);
    return total;
}
