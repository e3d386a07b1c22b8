/*
 * Renders bodies with Draw and checks pixels on screen: blocks are outlined, not filled, in half
 * their colour; special marks stay upright with colours of their own; a bomb's seconds change font
 * and colour as its fuse runs down; and fixed bodies and the centre line are drawn in the order
 * the last test checks. Positions are given in world units and turned into pixels by
 * WorldToScreen.
 */
#include <cmath>

#include "game/match/tests/draw_fixture.h"

namespace {

TEST_F(DrawTest, BlockIsOutlinedThroughItsCornersInHalfItsColour)
{
    // Each outline channel is half a full channel of the block's colour: kind 1 gives red 128
    // alone, grey gives 128 on all three, and the paint flag leaves colour 4's outline at 128,
    // 128, 0.
    const struct {
        std::int64_t kind;
        float angle;
        Rgb expected;
    } cases[] = {
        {1, 0.0f, {128, 0, 0}},
        {3, 0.7853982f, {0, 128, 128}},
        {Grey, 0.3f, {128, 128, 128}},
        {4 | PaintSpecial, 1.0f, {128, 128, 0}},
    };
    for (const auto& c : cases) {
        Game& g = Bare();
        const float x = -8.0f;
        const float y = 18.0f;
        g.CreateBlock(c.kind, 2.0f, 1.0f, c.angle, x, y);
        g.Draw();

        // The middle of each edge: the corners rotated by the block's angle.
        for (int edge = 0; edge < 4; ++edge) {
            // This block's edges lie 1 from its centre, so the angle plus a quarter turn per edge,
            // through cos and sin, lands on each edge's middle.
            const float a = c.angle + static_cast<float>(edge) * 1.5707964f;
            EXPECT_TRUE(ColourAtWorld(x + std::cos(a), y + std::sin(a), c.expected)) << c.kind << " edge " << edge;
        }
        // Only outlined: inside, off the mark, nothing.
        EXPECT_TRUE(PixelAtWorld(x + 0.5f, y - 0.7f).IsBlack()) << c.kind;
        const ScreenPoint corner = WorldToScreen(x - 1.0f, y + 1.0f);
        // Only when unturned is the corner (x - 1, y + 1) the leftmost and topmost ink, so only
        // then is the ink box checked against it.
        if (c.angle == 0.0f) {
            // Below the fill percentages.
            const RECT ink = InkBounds({0, 45, 350, 600});
            EXPECT_NEAR(ink.left, corner.x, 1.5);
            EXPECT_NEAR(ink.top, corner.y, 1.5);
        }
    }
}

TEST_F(DrawTest, SpecialMarksSitUprightOnTheBlock)
{
    const struct {
        std::int64_t kind;
        bool (*looksRight)(Rgb);
    } cases[] = {
        // The colour-blast mark is tinted with the block's colour.
        {2 | ColourBlastSpecial, [](Rgb p) { return p.g > 100 && p.r == 0 && p.b == 0; }},
        {4 | ColourBlastSpecial, [](Rgb p) { return p.r > 100 && p.g > 100 && p.b == 0; }},
        // Paint marks carry their own light colour.
        {1 | PaintSpecial, [](Rgb p) { return p.r > 200 && p.g < 130 && p.b < 130; }},
        {3 | PaintSpecial, [](Rgb p) { return p.r < 130 && p.g > 200 && p.b > 200; }},
    };
    for (const auto& c : cases) {
        Game& g = Bare();
        // Turned, but the mark stays upright: its ink box is 24 pixels square.
        g.CreateBlock(c.kind, 2.0f, 1.0f, 0.6f, -8.0f, 18.0f);
        g.Draw();
        const ScreenPoint centre = WorldToScreen(-8.0f, 18.0f);
        // Two pixels below the centre, inside the mark.
        const Rgb middle = PixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y) + 2);
        EXPECT_TRUE(c.looksRight(middle)) << c.kind << ": " << middle.r << "," << middle.g << "," << middle.b;
        const RECT box{static_cast<int>(centre.x - 12), static_cast<int>(centre.y - 12),
                       static_cast<int>(centre.x + 12), static_cast<int>(centre.y + 12)};
        const RECT ink = InkBounds(box);
        EXPECT_GE(ink.right - ink.left, 16) << c.kind;
        EXPECT_GE(ink.bottom - ink.top, 16) << c.kind;
    }
}

TEST_F(DrawTest, BombShowsItsSecondsInAFontAndColourByTime)
{
    // Fuses of 539 and below use the middle font, 600 and above the small one; from 179 down the
    // digits turn pure red, above that red and green are both full.
    const struct {
        std::int32_t fuse;
        bool middleFont;
        bool red;
    } cases[] = {
        {1140, false, false},  // "20"
        {600, false, false},   // "11"
        {539, true, false},    // "9"
        {180, true, false},    // "4"
        {179, true, true},     // "3"
    };
    for (const auto& c : cases) {
        Game& g = Bare();
        b2Body* bomb = g.CreateBlock(TimedBomb, 2.0f, 1.0f, 0.0f, -8.0f, 18.0f);
        g.bombs.push_back({c.fuse, bomb});
        g.Draw();

        const ScreenPoint centre = WorldToScreen(-8.0f, 18.0f);
        const RECT box{static_cast<int>(centre.x - 12), static_cast<int>(centre.y - 12),
                       static_cast<int>(centre.x + 12), static_cast<int>(centre.y + 12)};
        const RECT ink = InkBounds(box);
        ASSERT_LT(ink.left, ink.right) << c.fuse;
        // Digits of the small font (cell 16) stand about 12 pixels high, of the middle one about 23.
        if (c.middleFont) {
            EXPECT_GE(ink.bottom - ink.top, 17) << c.fuse;
        } else {
            EXPECT_LE(ink.bottom - ink.top, 13) << c.fuse;
        }
        // The brightest red and green anywhere in the ink box tell the digit colour apart.
        int reddest = 0;
        int greenest = 0;
        for (int y = ink.top; y < ink.bottom; ++y) {
            for (int x = ink.left; x < ink.right; ++x) {
                reddest = std::max(reddest, PixelAt(x, y).r);
                greenest = std::max(greenest, PixelAt(x, y).g);
            }
        }
        EXPECT_EQ(reddest, 255) << c.fuse;
        EXPECT_EQ(greenest, c.red ? 0 : 255) << c.fuse;
    }
}

TEST_F(DrawTest, BombWithoutARecordShowsOnlyItsOutline)
{
    Game& g = Bare();
    g.CreateBlock(TimedBomb, 2.0f, 1.0f, 0.0f, -8.0f, 18.0f);
    g.Draw();
    const ScreenPoint centre = WorldToScreen(-8.0f, 18.0f);
    // With no entry in bombs nothing is drawn inside the 24-pixel box, while the middle of the
    // outline's top edge still shows green 128.
    EXPECT_EQ(CountInk({static_cast<int>(centre.x - 12), static_cast<int>(centre.y - 12),
                        static_cast<int>(centre.x + 12), static_cast<int>(centre.y + 12)}),
              0);
    EXPECT_EQ(PixelAtWorld(-8.0f, 19.0f).g, 128);
}

TEST_F(DrawTest, FixedBodiesAreOutlinedInWhiteAndTheCentreLineLiesBehindBlocks)
{
    Game& g = Start(TwoPlayers);
    g.frame = 400;
    // A red block across the centre line: where they cross, the block's colour is on top.
    g.CreateBlock(1, 2.0f, 1.0f, 0.0f, 0.0f, 18.0f);
    g.Draw();
    // Middle of the top edge of a red block standing on x 0: red 128, green 0, so the block covers
    // the line there.
    EXPECT_EQ(PixelAtWorld(0.0f, 19.0f).r, 128);
    EXPECT_EQ(PixelAtWorld(0.0f, 19.0f).g, 0);
    // The centre line elsewhere: half-transparent white, its three lines overlapping.
    const Rgb line = PixelAt(400, 200);
    // Equal red and green between 64 and 127: fainter than the divider's outline at 128 checked
    // below.
    EXPECT_EQ(line.r, line.g);
    EXPECT_GE(line.g, 64);
    EXPECT_LT(line.g, 128);
    // The divider's top edge, at y = -9.5 + 9.75 + 19.5.
    const Rgb divider = PixelAtWorld(-2.0f, 19.75f);
    EXPECT_EQ(divider.r, 128);
    EXPECT_EQ(divider.g, 128);
}

}  // namespace
