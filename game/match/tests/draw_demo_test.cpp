#include <cstdio>
#include <filesystem>
#include <string>

#include "game/match/tests/draw_fixture.h"

namespace {

int CountColoured(RECT area = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT})
{
    SDL_Surface* surface = HeadlessSurface();
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const Rgb p = PixelOf(surface, x, y);
            count += p.r != p.g || p.g != p.b ? 1 : 0;
        }
    }
    return count;
}

// A whole match of the computer against itself, drawn as the game draws it;
// pictures of its stages are kept in artifacts/ beside the tests.
TEST_F(DrawTest, ComputerMatchIsDrawnFromIntroToResult)
{
    const std::filesystem::path artifacts = home / "artifacts";
    std::filesystem::remove_all(artifacts);
    std::filesystem::create_directories(artifacts);
    const auto save = [&](const std::string& name) {
        EXPECT_EQ(SavePicture((artifacts / name).string().c_str()), 1) << name;
    };

    // Two computers without the demo's restart, so that the result stays up.
    Game& g = Start(TwoPlayers);
    g.cpu[0] = g.cpu[1] = true;
    bool sawBubbles = false;
    const auto play = [&](std::uint32_t untilFrame) {
        while (g.frame < untilFrame && !g.resultShown) {
            Updates(1);
            // Drawn as often as the game would for the last frames before a
            // picture, so that the bubbles fly as they would.
            if (untilFrame - g.frame <= 25 || g.gameOverFrame != 0) {
                g.Draw();
                sawBubbles = sawBubbles || !g.effects.empty();
            }
        }
    };

    play(60);
    save("match_0060_intro.png");
    EXPECT_GT(CountInk(), 0);

    play(200);
    save("match_0200_countdown.png");
    // "2", white, in the middle.
    EXPECT_GT(CountInk({370, 270, 430, 330}), 50);

    for (std::uint32_t shot = 900; shot <= 2700; shot += 900) {
        play(shot);
        if (g.resultShown) {
            break;
        }
        char name[32];
        std::snprintf(name, sizeof name, "match_%04u_play.png", static_cast<unsigned>(shot));
        save(name);
        EXPECT_GT(CountColoured(), 200) << shot;
    }
    play(20000);
    ASSERT_TRUE(g.resultShown);
    EXPECT_TRUE(sawBubbles);
    g.Draw();
    save("match_result.png");
    // "WIN!!" in red on one half, "LOSE..." in blue on the other (or both lose).
    int red = 0;
    int blue = 0;
    SDL_Surface* surface = HeadlessSurface();
    for (int y = 250; y < 350; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const Rgb p = PixelOf(surface, x, y);
            red += p.r > 200 && p.g < 60 && p.b < 60 ? 1 : 0;
            blue += p.b > 200 && p.r < 60 && p.g < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(red > 20, g.fill[0] < 80.0f || g.fill[1] < 80.0f);
}

}  // namespace
