/*
 * Keeps a growable table of textures loaded from image files, and a batch that gathers quads of
 * one texture into vertex and index lists drawn by one SDL_RenderGeometry call. LoadTexture looks
 * the name up, then reads the file, decodes DDS itself or other formats through SDL_image,
 * converts to ARGB, stretches to power-of-two size and uploads into the next slot. DrawSprite
 * flushes queued lines, flushes the batch when the texture changes and appends a quad;
 * FlushSprites draws and empties it. Loading and drawing return early unless g_graphicsReady, and
 * ReleaseTextures flushes the batch before destroying every texture.
 */
#include "game/platform/textures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/platform/asset_folder.h"
#include "game/platform/dds_reader.h"
#include "game/platform/lines.h"

namespace {

// A slot stays all-default until LoadInto succeeds, which sets every field in one assignment.
struct TextureEntry {
    SDL_Texture* texture = nullptr;  // null: an empty slot
    std::string name;
    int width = 0;  // of the texture, powers of two
    int height = 0;
};

// Grows by 10 slots at a time; the used slots are the first g_textureCount.
std::vector<TextureEntry> g_textures;
// Slots at and past this index are free, even when the vector has grown for a load that failed.
int g_textureCount = 0;

// The sprite batch: quads of one texture, drawn in one renderer call.
std::vector<SDL_Vertex> g_spriteVertices;
std::vector<int> g_spriteIndices;
// Texture of the queued quads; null whenever the batch is empty.
SDL_Texture* g_spriteTexture = nullptr;

constexpr std::size_t MAX_NAME_LENGTH = 259;

std::vector<std::uint8_t> ReadWholeFile(const char* fileName)
{
    // A missing file and an empty one both give an empty vector, which LoadImage treats as
    // failure.
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return {};
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

SDL_Surface* SurfaceFromDds(const std::vector<std::uint8_t>& bytes)
{
    DdsImage image;
    if (ReadDds(bytes.data(), bytes.size(), image) != 0) {
        return nullptr;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        return nullptr;
    }
    // Rows are copied one by one because the surface pitch may exceed width * 4 while the decoded
    // rows are packed, e.g. 32 wide is 128 bytes a row.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    image.rgba.data() + y * rowBytes, rowBytes);
    }
    return surface;
}

// The image of the file as 32-bit ARGB, null when it cannot be read.
SDL_Surface* LoadImage(const char* fileName)
{
    // Read through AssetPath so short names resolve in the asset folder.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(AssetPath(fileName).c_str());
    if (bytes.empty()) {
        return nullptr;
    }
    // SDL_image reads from memory still owned by bytes; the 1 makes it close the RWops itself.
    SDL_Surface* loaded = LooksLikeDds(bytes.data(), bytes.size())
                              ? SurfaceFromDds(bytes)
                              : IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!loaded) {
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return argb;
}

// Stretches the image over the next power-of-two size, as source rectangles
// are measured in that size.
SDL_Surface* StretchToPowerOfTwo(SDL_Surface* image)
{
    // bit_ceil rounds up, e.g. 6 x 2 becomes 8 x 2; an image already in powers of two is returned
    // as it is.
    const int width = static_cast<int>(std::bit_ceil(static_cast<unsigned>(image->w)));
    const int height = static_cast<int>(std::bit_ceil(static_cast<unsigned>(image->h)));
    if (width == image->w && height == image->h) {
        return image;
    }
    SDL_Surface* stretched = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (stretched && SDL_SoftStretchLinear(image, nullptr, stretched, nullptr) != 0) {
        SDL_FreeSurface(stretched);
        stretched = nullptr;
    }
    // The input is freed on every path that gets here, so callers keep only the returned pointer,
    // null when the stretch failed.
    SDL_FreeSurface(image);
    return stretched;
}

bool LoadInto(TextureEntry& entry, const char* fileName)
{
    SDL_Surface* image = LoadImage(fileName);
    if (!image) {
        return false;
    }
    image = StretchToPowerOfTwo(image);
    if (!image) {
        return false;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(g_renderer, image);
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        // The stored size is the stretched one, so DrawSprite's texture coordinates divide by it.
        entry = {texture, std::string(fileName).substr(0, MAX_NAME_LENGTH), image->w, image->h};
    }
    SDL_FreeSurface(image);
    return texture != nullptr;
}

}  // namespace

int LoadTexture(const char* fileName)
{
    if (!g_graphicsReady) {
        return -1;
    }
    for (int i = 0; i < g_textureCount; ++i) {
        // Exact, case-sensitive comparison; a hit returns the earlier index without reading the
        // file.
        if (g_textures[i].name == fileName) {
            return i;
        }
    }
    // Grows by 10 only when every slot is used, e.g. the eleventh load makes 20; resize keeps the
    // earlier entries and their indices.
    if (g_textureCount == static_cast<int>(g_textures.size())) {
        g_textures.resize(g_textures.size() + 10);
    }
    // A failed load leaves the slot empty for the next file.
    if (!LoadInto(g_textures[g_textureCount], fileName)) {
        return -1;
    }
    // Returns the filled slot's index and then counts it as used.
    return g_textureCount++;
}

int DrawSprite(int index, D3DCOLOR colour, RECT dest, RECT src)
{
    // Checked against the table size, not the count; slots past the count hold no texture and are
    // refused too.
    if (!g_graphicsReady || index < 0 || index >= static_cast<int>(g_textures.size()) ||
        !g_textures[index].texture) {
        return 0;
    }
    // Lines queued earlier are drawn first, so the order of drawing is kept.
    FlushLines();
    const TextureEntry& entry = g_textures[index];
    if (g_spriteTexture != entry.texture) {
        FlushSprites();
        g_spriteTexture = entry.texture;
    }
    // The colour is packed as ARGB, e.g. 0x80000000 gives red, green and blue 0 with alpha 128.
    const SDL_Color tint{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                         static_cast<Uint8>(colour), static_cast<Uint8>(colour >> 24)};
    // Source edges divided by the stretched size, e.g. src right 2 in a 4-wide texture gives u
    // 0.5.
    const float u0 = static_cast<float>(src.left) / entry.width;
    const float v0 = static_cast<float>(src.top) / entry.height;
    const float u1 = static_cast<float>(src.right) / entry.width;
    const float v1 = static_cast<float>(src.bottom) / entry.height;
    const auto left = static_cast<float>(dest.left);
    const auto top = static_cast<float>(dest.top);
    const auto right = static_cast<float>(dest.right);
    const auto bottom = static_cast<float>(dest.bottom);
    const int first = static_cast<int>(g_spriteVertices.size());
    g_spriteVertices.push_back({{left, top}, tint, {u0, v0}});
    g_spriteVertices.push_back({{right, top}, tint, {u1, v0}});
    g_spriteVertices.push_back({{right, bottom}, tint, {u1, v1}});
    g_spriteVertices.push_back({{left, bottom}, tint, {u0, v1}});
    // Two triangles per quad, corners 0-1-2 and 0-2-3, offset by the quad's first vertex.
    for (int corner : {0, 1, 2, 0, 2, 3}) {
        g_spriteIndices.push_back(first + corner);
    }
    return 1;
}

void FlushSprites()
{
    if (g_spriteIndices.empty()) {
        return;
    }
    // Without a device the queue is only cleared.
    if (g_graphicsReady) {
        SDL_RenderGeometry(g_renderer, g_spriteTexture, g_spriteVertices.data(),
                           static_cast<int>(g_spriteVertices.size()), g_spriteIndices.data(),
                           static_cast<int>(g_spriteIndices.size()));
        CountDrawCall();
    }
    g_spriteVertices.clear();
    g_spriteIndices.clear();
    // With no texture recorded, the next DrawSprite starts a batch for its own texture.
    g_spriteTexture = nullptr;
}

int TextureCount() { return g_textureCount; }
int TextureCapacity() { return static_cast<int>(g_textures.size()); }

void ReleaseTextures()
{
    // Queued quads point at table textures, so they are drawn before those textures are destroyed.
    FlushSprites();
    for (TextureEntry& entry : g_textures) {
        if (entry.texture) {
            SDL_DestroyTexture(entry.texture);
        }
    }
    g_textures.clear();
    g_textureCount = 0;
}
