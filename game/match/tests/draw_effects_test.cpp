/*
 * Checks the bubble effects, which Game::Draw both draws and ages: where one bubble shows, how it
 * shrinks and when it is removed, that a burst is batched into one renderer call, and that a
 * negative effectNum spawns nothing. RedInk finds bubbles by the bounding box of the pixels with
 * more red than green.
 */
#include "game/match/tests/draw_fixture.h"

namespace {

// The bounds of the pixels with more red than green: the red bubbles on
// black and over the grey lines.
RECT RedInk()
{
    SDL_Surface* surface = HeadlessSurface();
    // Starts inverted, so the first matching pixel sets every side; with none found, left is not
    // below right and an all-zero RECT comes back.
    RECT ink{SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const Rgb p = PixelOf(surface, x, y);
            if (p.r > p.g) {
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
            }
        }
    }
    return ink.left < ink.right ? ink : RECT{};
}

TEST_F(DrawTest, BubbleIsDrawnTwentyTimesShrinkingThenRemoved)
{
    context.settings.effectNum = 1;
    Game& g = Bare();
    // The bubbles keep flying while the match is paused.
    g.paused = true;
    g.SpawnEffect(1, 0.0f, 10.0f);
    ASSERT_EQ(g.effects.size(), 1u);

    g.Draw();
    const RECT first = RedInk();
    EXPECT_GE(first.left, 390);
    EXPECT_GE(first.top, 290);
    EXPECT_LE(first.right, 410);
    EXPECT_LE(first.bottom, 310);
    EXPECT_GE(first.right - first.left, 16);
    ASSERT_EQ(g.effects.size(), 1u);
    // Drawing also ages the bubble: after one Draw its life is 19 and it has left x 0.
    EXPECT_EQ(g.effects[0].life, 19);
    EXPECT_NE(g.effects[0].x, 0.0f);

    for (int drawn = 2; drawn <= 19; ++drawn) {
        g.Draw();
        ASSERT_EQ(g.effects.size(), 1u) << drawn;
        // As many pixels across as the life it had.
        const RECT ink = RedInk();
        // Draw 2 allows at most 19 pixels across, draw 19 at most 2.
        EXPECT_LE(ink.right - ink.left, 21 - drawn) << drawn;
        EXPECT_LE(ink.bottom - ink.top, 21 - drawn) << drawn;
    }
    // The twentieth Draw removes the bubble, and the next leaves no red.
    g.Draw();
    EXPECT_TRUE(g.effects.empty());
    g.Draw();
    EXPECT_EQ(RedInk().right, 0);
}

TEST_F(DrawTest, BurstsOfManyBubblesAreOneRendererCall)
{
    context.settings.effectNum = 8;
    Game& g = Bare();
    for (int i = 0; i < 40; ++i) {
        g.SpawnEffect(1 + i % 4, -10.0f + 0.5f * static_cast<float>(i), 10.0f);
    }
    ResetDrawCallCount();
    g.Draw();
    const int withBubbles = DrawCallCount();
    g.effects.clear();
    ResetDrawCallCount();
    g.Draw();
    // Forty bubbles add exactly one call, so they go out as one batch.
    EXPECT_EQ(withBubbles - DrawCallCount(), 1);
}

TEST_F(DrawTest, NegativeEffectNumSpawnsNothing)
{
    context.settings.effectNum = -3;
    Game& g = Bare();
    g.SpawnEffect(2, 0.0f, 10.0f);
    EXPECT_TRUE(g.effects.empty());
}

}  // namespace
