/*
 * Tests the texture table and the sprite batch against the headless renderer. SetUp starts
 * headless graphics, clears and begins a scene; TearDown releases graphics, which empties the
 * table, so every test loads from index 0. Images are BMPs written into a per-process temporary
 * folder, plus bubble.dds read from the working folder, and drawing is checked by reading pixels
 * back through picture_probe after SpriteEnd has flushed the batch.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/platform/asset_folder.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/lines.h"
#include "game/platform/tests/picture_probe.h"
#include "game/platform/textures.h"

namespace {

namespace fs = std::filesystem;

// Writes a BMP of the given size whose left half is red and right half blue,
// both opaque.
std::string WriteHalvesBmp(const fs::path& folder, const std::string& name, int width, int height)
{
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    const SDL_Rect left{0, 0, width / 2, height};
    // Width / 2 rounds down, so an odd width gives blue the extra column, e.g. 5 wide: red 2, blue
    // 3.
    const SDL_Rect right{width / 2, 0, width - width / 2, height};
    SDL_FillRect(image, &left, SDL_MapRGBA(image->format, 255, 0, 0, 255));
    SDL_FillRect(image, &right, SDL_MapRGBA(image->format, 0, 0, 255, 255));
    const std::string path = (folder / name).string();
    SDL_SaveBMP(image, path.c_str());
    SDL_FreeSurface(image);
    return path;
}

class TexturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tovrenix_textures_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // 1 means the headless device was made; every drawing check relies on it.
        ASSERT_EQ(InitHeadlessGraphics(), 1);
        ClearScene(0);
        BeginScene();
    }
    void TearDown() override
    {
        ReleaseGraphics();
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(TexturesTest, SameNameGivesSameIndexAndOtherCaseLoadsAgain)
{
    const std::string path = WriteHalvesBmp(folder, "a.bmp", 4, 4);
    const std::string upper = WriteHalvesBmp(folder, "A.bmp", 4, 4);
    EXPECT_EQ(LoadTexture(path.c_str()), 0);
    EXPECT_EQ(LoadTexture(path.c_str()), 0);
    EXPECT_EQ(TextureCount(), 1);
    // Names compare exactly, so A.bmp becomes a second texture.
    EXPECT_EQ(LoadTexture(upper.c_str()), 1);
    EXPECT_EQ(TextureCount(), 2);
}

TEST_F(TexturesTest, ShortNamesOpenInTheAssetFolder)
{
    WriteHalvesBmp(folder, "halves.bmp", 4, 4);
    // With no asset folder set, the short name is not found and the load fails.
    EXPECT_EQ(LoadTexture("halves.bmp"), -1) << "found in the working folder";
    SetAssetFolder(folder);
    EXPECT_EQ(LoadTexture("halves.bmp"), 0);
    // Reset so later tests resolve names as before.
    SetAssetFolder({});
}

TEST_F(TexturesTest, TableGrowsByTenAndKeepsEarlierIndices)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i) {
        paths.push_back(WriteHalvesBmp(folder, "t" + std::to_string(i) + ".bmp", 2, 2));
    }
    // Ten loads fill the first block exactly; the eleventh must grow capacity to 20 and reloads
    // keep their indices.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(LoadTexture(paths[i].c_str()), i);
    }
    EXPECT_EQ(TextureCapacity(), 10);
    EXPECT_EQ(LoadTexture(paths[10].c_str()), 10);
    EXPECT_EQ(TextureCapacity(), 20);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(LoadTexture(paths[i].c_str()), i);
    }
    EXPECT_EQ(TextureCount(), 11);
}

TEST_F(TexturesTest, FailedLoadUsesNoSlot)
{
    const std::string missing = (folder / "missing.png").string();
    const std::string truncated = (folder / "truncated.dds").string();
    {
        // A DDS header promising 32 x 32 pixels, with none following.
        std::ifstream bubble("bubble.dds", std::ios::binary);
        ASSERT_TRUE(bubble) << "bubble.dds missing from the working folder";
        std::string bytes(200, '\0');
        bubble.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string good = WriteHalvesBmp(folder, "good.bmp", 4, 4);

    EXPECT_EQ(LoadTexture(missing.c_str()), -1);
    EXPECT_EQ(LoadTexture(truncated.c_str()), -1);
    // Both failures leave the count at 0, so the good file still takes index 0.
    EXPECT_EQ(TextureCount(), 0);
    EXPECT_EQ(LoadTexture(good.c_str()), 0);
    EXPECT_EQ(LoadTexture("bubble.dds"), 1);
}

TEST_F(TexturesTest, SpriteAtDoubleSizeLandsOnItsDestination)
{
    const int index = LoadTexture(WriteHalvesBmp(folder, "halves.bmp", 4, 4).c_str());
    SpriteBegin();
    // The red half (0, 0, 2, 4) twice as large.
    EXPECT_EQ(DrawSprite(index, 0xFFFFFFFF, {100, 50, 104, 58}, {0, 0, 2, 4}), 1);
    SpriteEnd();

    // A margin around the destination is searched, so any ink spilling past it would widen the
    // bounds.
    const RECT ink = InkBounds({80, 30, 130, 80});
    EXPECT_EQ(ink.left, 100);
    EXPECT_EQ(ink.top, 50);
    EXPECT_EQ(ink.right, 104);
    EXPECT_EQ(ink.bottom, 58);
    EXPECT_EQ(PixelAt(101, 51).r, 255);
    EXPECT_EQ(PixelAt(101, 51).b, 0);
}

TEST_F(TexturesTest, ImageIsStretchedToPowerOfTwoSize)
{
    // 6 x 2 becomes 8 x 2: red over texels 0 to 3, blue up to the last texel.
    const int index = LoadTexture(WriteHalvesBmp(folder, "wide.bmp", 6, 2).c_str());
    SpriteBegin();
    DrawSprite(index, 0xFFFFFFFF, {0, 0, 80, 20}, {0, 0, 8, 2});
    SpriteEnd();

    // 80 pixels over 8 texels is 10 per texel: x 15 lies in texel 1, red, and x 65 and 75 in
    // texels 6 and 7, blue.
    EXPECT_EQ(PixelAt(15, 10).r, 255);
    EXPECT_EQ(PixelAt(65, 10).b, 255);
    EXPECT_EQ(PixelAt(65, 10).r, 0);
    EXPECT_EQ(PixelAt(75, 10).b, 255);
}

TEST_F(TexturesTest, TintMultipliesColourAndAlpha)
{
    const int index = LoadTexture(WriteHalvesBmp(folder, "halves.bmp", 4, 4).c_str());
    SpriteBegin();
    DrawSprite(index, 0xFFFFFFFF, {0, 0, 40, 40}, {0, 0, 4, 4});
    // Half-transparent black over the red half: red halved.
    DrawSprite(index, 0x80000000, {0, 0, 40, 40}, {0, 0, 4, 4});
    // Green tint over red texels: nothing of either is left.
    DrawSprite(index, 0xFF00FF00, {100, 0, 140, 40}, {0, 0, 4, 4});
    SpriteEnd();

    // Black at alpha 128 over red leaves about 255 * (1 - 128 / 255) = 127.
    EXPECT_NEAR(PixelAt(10, 10).r, 127, 1);
    EXPECT_TRUE(PixelAt(110, 10).IsBlack());
}

TEST_F(TexturesTest, ManySpritesOfOneTextureAreOneRendererCall)
{
    const int index = LoadTexture("bubble.dds");
    ASSERT_GE(index, 0);
    // The 200 sprites share one texture and nothing flushes between them, so one geometry call is
    // expected.
    ResetDrawCallCount();
    SpriteBegin();
    for (int i = 0; i < 200; ++i) {
        DrawSprite(index, 0xFFFF0000, {i * 3, 100, i * 3 + 20, 120}, {0, 0, 32, 32});
    }
    SpriteEnd();
    EXPECT_EQ(DrawCallCount(), 1);
}

TEST(NoDeviceTest, EveryDrawingServiceDoesNothing)
{
    // Runs without the fixture; releasing first ensures no device remains from another test.
    ReleaseGraphics();
    ASSERT_FALSE(g_graphicsReady);
    EXPECT_EQ(LoadTexture("bubble.dds"), -1);
    EXPECT_EQ(DrawSprite(0, 0xFFFFFFFF, {0, 0, 10, 10}, {0, 0, 1, 1}), 0);
    // DrawLine is expected to report 1 even without a device.
    EXPECT_EQ(DrawLine(0xFFFFFFFF, 0, 0, 0, 1, 1, 0), 1);
    CreateFonts();
    EXPECT_EQ(g_fontSmall, nullptr);
    EXPECT_EQ(g_fontMiddle, nullptr);
    EXPECT_EQ(g_fontLarge, nullptr);
    ClearScene(0);
    Present();
    EXPECT_EQ(HeadlessSurface(), nullptr);
    EXPECT_EQ(SavePicture("never.png"), 0);
}

}  // namespace
