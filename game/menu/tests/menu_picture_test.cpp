/*
 * Tests of the headless menu picture that run the menu's frames and count non-black pixels in
 * parts of the screen. The fixture resets the settings and the next scene, brings up headless
 * graphics before Init, and releases them after each test. LitPixels maps two world points to
 * screen pixels and counts inside that rectangle. The tests check that a notice appears below the
 * items, that the title and name are lit with dark space around them, and that the picture goes
 * dark after Confirm.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/menu/menu.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/scene/notice.h"

namespace {

// Lit pixels of the headless picture inside the screen rectangle spanned by
// two world points (the camera at the end of its intro).
int LitPixels(float x0, float y0, float x1, float y1)
{
    SDL_Surface* surface = HeadlessSurface();
    const ScreenPoint a = WorldToScreen(x0, y0);
    const ScreenPoint b = WorldToScreen(x1, y1);
    // Taking min and max of both points lets the corners come in any order. A world y that is
    // higher can land on a smaller screen y. The cast truncates, and the clamps keep the loops
    // inside the surface.
    const int left = std::max(0, static_cast<int>(std::min(a.x, b.x)));
    const int right = std::min(SCREEN_WIDTH - 1, static_cast<int>(std::max(a.x, b.x)));
    const int top = std::max(0, static_cast<int>(std::min(a.y, b.y)));
    const int bottom = std::min(SCREEN_HEIGHT - 1, static_cast<int>(std::max(a.y, b.y)));
    int lit = 0;
    for (int y = top; y <= bottom; ++y) {
        // Each row's start is found from the byte pointer and the pitch before it is read as
        // 32-bit pixels, because the pitch is in bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                 y * surface->pitch);
        for (int x = left; x <= right; ++x)
            lit += (row[x] & 0xFFFFFF) != 0 ? 1 : 0;
    }
    return lit;
}

class MenuPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_settings = Settings{};
        g_nextScene = NoScene;
        // ASSERT in SetUp stops the test when headless graphics cannot start, so Init and Draw run
        // only on a working surface.
        ASSERT_EQ(InitHeadlessGraphics(), 1);
        menu.Init(0);
    }
    void TearDown() override { ReleaseGraphics(); }
    // Frames without pictures, then one picture: drawing is slow headless.
    void RunFramesAndDraw(int count)
    {
        for (int i = 0; i < count; ++i)
            menu.Update();
        menu.Draw();
    }

    Menu menu;
};

// A notice shows under the items, and only while it lasts.
TEST_F(MenuPictureTest, ANoticeShowsUnderTheItems)
{
    CreateFonts();
    const auto litUnderTheItems = [] {
        SDL_Surface* surface = HeadlessSurface();
        int lit = 0;
        // Rows 560 to 589 across the full width form the band under the items. Unlike LitPixels,
        // only pure white pixels count here.
        for (int y = 560; y < 590; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                     y * surface->pitch);
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                lit += (row[x] & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        }
        return lit;
    };
    RunFramesAndDraw(130);
    EXPECT_EQ(litUnderTheItems(), 0);
    PostNotice("THE REPLAY OF THE LAST MATCH COULD NOT BE SAVED");
    menu.Draw();
    EXPECT_GT(litUnderTheItems(), 100);
    // This asks for the notice frame by frame until the text comes back empty. The next Draw
    // should then show nothing in the band.
    while (!NoticeForFrame().empty()) {
    }
    menu.Draw();
    EXPECT_EQ(litUnderTheItems(), 0);
}

TEST_F(MenuPictureTest, TitleAndNameAreOutlinedAndTheRestIsDark)
{
    RunFramesAndDraw(130);
    // Kept with the test run for a look at the letters.
    EXPECT_EQ(SavePicture("menu_title.png"), 1);
    // The world rectangles are y 13.8 to 20.6 for the title and 0.5 to -4 for the name. The two
    // bands checked below must stay fully dark.
    EXPECT_GT(LitPixels(-25.0f, 13.8f, 24.0f, 20.6f), 2000) << "title";
    EXPECT_GT(LitPixels(-9.0f, 0.5f, 9.0f, -4.0f), 500) << "name";
    EXPECT_EQ(LitPixels(-27.0f, 12.5f, 27.0f, 1.5f), 0) << "between title and name";
    EXPECT_EQ(LitPixels(-27.0f, -5.0f, 27.0f, -10.0f), 0) << "below the name";
}

TEST_F(MenuPictureTest, PictureFadesToBlackAfterAChoice)
{
    RunFramesAndDraw(130);
    menu.Confirm();
    RunFramesAndDraw(60);
    // Sixty frames after the choice something is still lit, and after 120 frames the whole menu
    // area is black.
    EXPECT_GT(LitPixels(-27.0f, 30.0f, 27.0f, -10.0f), 0);
    RunFramesAndDraw(60);
    EXPECT_EQ(LitPixels(-27.0f, 30.0f, 27.0f, -10.0f), 0);
}

}  // namespace
