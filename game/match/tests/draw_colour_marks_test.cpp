#include <cmath>
#include <vector>

#include "game/match/tests/draw_fixture.h"

namespace {

// A point of a mark, in units of the mark's radius, and whether it is inked.
struct Probe {
    float x;
    float y;
    bool inked;
};

// What tells each colour's mark from the others: dot, cross, bar, ring.
const std::vector<Probe> MARK_PROBES[5] = {
    {},
    {{0.0f, 0.0f, true}, {0.9f, 0.0f, false}, {0.0f, 0.9f, false}, {0.6f, 0.6f, false}},
    {{0.5f, 0.5f, true}, {-0.5f, 0.5f, true}, {0.8f, 0.0f, false}, {0.0f, 0.8f, false}},
    {{0.8f, 0.0f, true}, {-0.8f, 0.0f, true}, {0.0f, 0.9f, false}, {0.7f, 0.7f, false}},
    {{1.0f, 0.0f, true}, {0.0f, -1.0f, true}, {0.0f, 0.0f, false}, {0.35f, 0.0f, false}},
};
const Rgb HALF_TINT[5] = {{}, {128, 0, 0}, {0, 128, 0}, {0, 128, 128}, {128, 128, 0}};

class ColourMarkTest : public DrawTest {
protected:
    // Checks each probe of the colour's mark centred at (x, y), turned by
    // `angle`, of the given radius; with `marked` false every probe must be
    // blank.
    static void ExpectMark(int colour, float x, float y, float angle, float radius, bool marked)
    {
        for (const Probe& p : MARK_PROBES[colour]) {
            const float px = x + radius * (p.x * std::cos(angle) - p.y * std::sin(angle));
            const float py = y + radius * (p.x * std::sin(angle) + p.y * std::cos(angle));
            const bool inked = marked && p.inked;
            EXPECT_EQ(ColourAtWorld(px, py, HALF_TINT[colour]), inked)
                << "colour " << colour << " angle " << angle << " probe " << p.x << "," << p.y;
            if (!inked) {
                EXPECT_TRUE(PixelAtWorld(px, py).IsBlack()) << "colour " << colour << " probe " << p.x << "," << p.y;
            }
        }
    }
};

TEST_F(ColourMarkTest, EachPlayingColourHasItsOwnMarkThatTurnsWithTheBlock)
{
    const struct {
        bool on;
        float shapeAngle;  // as blocks are made: the turn in the polygon
        float bodyAngle;   // as they tumble: the turn of the body
    } cases[] = {
        {false, 0.0f, 0.0f},
        {true, 0.0f, 0.0f},
        {true, 0.6f, 0.0f},
        {true, 0.0f, 1.1f},
        {true, 0.4f, -0.9f},
    };
    for (const auto& c : cases) {
        for (int colour = 1; colour <= 4; ++colour) {
            SCOPED_TRACE(testing::Message() << (c.on ? "on" : "off") << " " << c.shapeAngle << "+" << c.bodyAngle);
            g_settings.colourMarks = c.on;
            Game& g = Bare();
            b2Body* block = g.CreateBlock(colour, 2.0f, 1.0f, c.shapeAngle, -8.0f, 18.0f);
            block->SetTransform(block->GetPosition(), c.bodyAngle);
            g.Draw();
            // A block of half size 1 has a mark of radius 0.5.
            ExpectMark(colour, -8.0f, 18.0f, c.shapeAngle + c.bodyAngle, 0.5f, c.on);
        }
    }
}

TEST_F(ColourMarkTest, GreyAndColourlessBlocksStayUnmarked)
{
    g_settings.colourMarks = true;
    for (const std::int64_t kind : {std::int64_t{0}, std::int64_t{Grey}}) {
        Game& g = Bare();
        g.CreateBlock(kind, 2.0f, 1.0f, 0.0f, -8.0f, 18.0f);
        g.Draw();
        const ScreenPoint centre = WorldToScreen(-8.0f, 18.0f);
        const RECT inside{static_cast<int>(centre.x) - 10, static_cast<int>(centre.y) - 10,
                          static_cast<int>(centre.x) + 10, static_cast<int>(centre.y) + 10};
        const RECT ink = InkBounds(inside);
        EXPECT_EQ(ink.left, ink.right) << kind;
    }
}

TEST_F(ColourMarkTest, ComingKindSquaresCarryTheMarks)
{
    for (const bool on : {false, true}) {
        g_settings.colourMarks = on;
        Game& g = Bare();
        const std::int64_t kinds[4] = {3, 1, 4, 2};
        std::copy(std::begin(kinds), std::end(kinds), g.nextKinds[1]);
        g.Draw();
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << (on ? "on" : "off") << " square " << k);
            const float y = k == 0 ? 15.0f : 13.0f - 1.7f * static_cast<float>(k);
            ExpectMark(static_cast<int>(kinds[k]), 1.75f, y, 0.0f, 0.375f, on);
        }
    }
}

}  // namespace
