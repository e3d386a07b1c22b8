#pragma once
// A match drawn headless: the software picture, the fonts, the match's
// pictures copied beside it and the camera at its final place.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "game/match/tests/match_fixture.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/tests/picture_probe.h"

class DrawTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        for (const char* picture : {"bubble.dds", "special.png", "mask.bmp"}) {
            std::filesystem::copy_file(home / picture, folder / picture);
        }
        ASSERT_EQ(InitHeadlessGraphics(), 1);
        CreateFonts();
        SetCamera(0, 10, -50, 0, 10, 0, 0, 1, 0);
    }

    void TearDown() override
    {
        MatchTest::TearDown();
        ReleaseGraphics();
    }

    // A match past its countdown, with the well, floor and divider moved out
    // of sight so that only what a test places is drawn, and colourless
    // coming kinds.
    Game& Bare(int mode = TwoPlayers)
    {
        Game& g = Start(mode);
        g.frame = 400;
        for (b2Body* body : {g.floorBody, g.wellBody, g.dividerBody}) {
            body->SetTransform(b2Vec2(0.0f, -900.0f), 0.0f);
        }
        for (auto& kinds : g.nextKinds) {
            std::fill(std::begin(kinds), std::end(kinds), 0);
        }
        return g;
    }

    // Whether the pixel under a world point, or one beside it, has the colour.
    static bool ColourAtWorld(float x, float y, Rgb colour)
    {
        const ScreenPoint at = WorldToScreen(x, y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb p = PixelAt(static_cast<int>(std::lround(at.x)) + dx, static_cast<int>(std::lround(at.y)) + dy);
                if (p.r == colour.r && p.g == colour.g && p.b == colour.b) {
                    return true;
                }
            }
        }
        return false;
    }

    // The pixel under a world point of the plane z = 0.
    static Rgb PixelAtWorld(float x, float y)
    {
        const ScreenPoint at = WorldToScreen(x, y);
        return PixelAt(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
    }
};
