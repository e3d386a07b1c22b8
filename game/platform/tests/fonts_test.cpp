/*
 * Tests font creation and DrawText on a headless picture. The value DrawText returns is taken as
 * the height of the lines it laid out, and the ink it leaves is located with the picture probe
 * helpers. MetricsOf reads a face's proportions straight from fontconfig and FreeType, so the
 * expected sizes for negative heights come from outside the text code. Tests that change
 * g_settings rely on the fixture to write the saved copy back.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "common/settings/settings.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/tests/picture_probe.h"

namespace {

// What the face file itself says, read apart from the text library, in units
// of its em.
struct FaceMetrics {
    double cell = 0;  // ascent plus descent
    double capital = 0;  // the ink of "H" from top to bottom
};

// Resolves the family as fontconfig would, applying configuration and then default substitutions,
// and opens the matched file and face index with FreeType. FT_LOAD_NO_SCALE keeps metrics in font
// units, so dividing by units_per_EM gives fractions of an em. Any failure, or a face that isn't
// scalable, returns zeros.
FaceMetrics MetricsOf(const char* family)
{
    FaceMetrics metrics;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
        && FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch && FT_Init_FreeType(&library) == 0
        && FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
        const double em = face->units_per_EM;
        if (FT_IS_SCALABLE(face) && FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE) == 0) {
            metrics = {(face->ascender - face->descender) / em, face->glyph->metrics.height / em};
        }
        FT_Done_Face(face);
    }
    // The face is released before its library. The library and the match are freed even when the
    // face could not be opened.
    if (library) {
        FT_Done_FreeType(library);
    }
    if (match) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return metrics;
}

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CreateFonts needs the graphics device, so it runs only after headless initialisation has
        // succeeded.
        ASSERT_EQ(InitHeadlessGraphics(), 1);
        CreateFonts();
        ASSERT_NE(g_fontMiddle, nullptr);
        ClearScene(0);
        BeginScene();
    }
    void TearDown() override
    {
        ReleaseGraphics();
        g_settings = settings;
    }

    // Copied when the fixture is constructed, before SetUp runs, and restored in TearDown, so
    // changed heights or names don't reach later tests.
    const Settings settings = g_settings;
};

TEST_F(FontsTest, HeightsInTheSettingsAreCellHeights)
{
    ASSERT_NE(g_fontSmall, nullptr);
    ASSERT_NE(g_fontLarge, nullptr);
    const RECT anywhere{0, 0, 800, 600};
    // Positive settings heights are whole cell heights: the small, middle and large fonts return
    // 16, 32 and 40 for one line.
    EXPECT_EQ(DrawText(g_fontSmall, "1", anywhere, DT_LEFT, 0xFFFFFFFF), 16);
    EXPECT_EQ(DrawText(g_fontMiddle, "1", anywhere, DT_LEFT, 0xFFFFFFFF), 32);
    EXPECT_EQ(DrawText(g_fontLarge, "1", anywhere, DT_LEFT, 0xFFFFFFFF), 40);
    // A closing "\n" starts no further line.
    EXPECT_EQ(DrawText(g_fontMiddle, "000000001\n000000002\n", anywhere, DT_LEFT, 0xFFFFFFFF), 64);
}

TEST_F(FontsTest, NegativeHeightsAreEmHeightsAndZeroIsADefaultCell)
{
    const FaceMetrics face = MetricsOf(g_settings.fontName);
    ASSERT_GT(face.cell, 0) << "no scalable face to measure";
    // A negative height sets the em in pixels, so the cell is the face's ascent plus descent
    // scaled by it: a 1.2-em cell at -32 gives about 38 pixels. Zero gives a 16-pixel cell, and
    // its capital is only checked to end inside that cell.
    const struct {
        int height;
        double cell;  // the line advance DrawText returns
        double capital;  // -1: only inside the cell
    } cases[] = {
        {-32, 32 * face.cell, 32 * face.capital},
        {-64, 64 * face.cell, 64 * face.capital},
        {0, 16, -1},
    };
    for (const auto& c : cases) {
        g_settings.middleFont = c.height;
        CreateFonts();
        ASSERT_NE(g_fontMiddle, nullptr) << c.height;
        ClearScene(0);
        const int cell = DrawText(g_fontMiddle, "H", {0, 0, 800, 600}, DT_LEFT, 0xFFFFFFFF);
        EXPECT_NEAR(cell, c.cell, 1.0) << c.height;
        const RECT ink = InkBounds();
        ASSERT_LT(ink.top, ink.bottom) << c.height;
        if (c.capital > 0) {
            EXPECT_NEAR(ink.bottom - ink.top, c.capital, 1.5) << c.height;
        } else {
            EXPECT_LE(ink.bottom, cell) << c.height;
        }
    }
}

TEST_F(FontsTest, HeightsBeyondThePictureAreHeldTo600Pixels)
{
    g_settings.middleFont = -600;
    CreateFonts();
    ASSERT_NE(g_fontMiddle, nullptr);
    // This is the cell of a 600-pixel em, which every larger negative height must also produce.
    const int em600Cell = DrawText(g_fontMiddle, "H", {0, 0, 800, 600}, DT_LEFT, 0xFFFFFFFF);
    // Positive heights above 600 give a 600-pixel cell. 46341 squared is 2147488281, which is past
    // INT_MAX, and INT_MIN has no positive counterpart in an int.
    const struct {
        int height;
        int cell;
    } cases[] = {
        {600, 600},
        {8000, 600},
        {46341, 600},  // its square overflows an int
        {50000, 600},
        {INT_MAX, 600},
        {-8000, em600Cell},
        {INT_MIN + 1, em600Cell},
        {INT_MIN, em600Cell},
    };
    for (const auto& c : cases) {
        g_settings.middleFont = c.height;
        CreateFonts();
        ASSERT_NE(g_fontMiddle, nullptr) << c.height;
        ClearScene(0);
        EXPECT_EQ(DrawText(g_fontMiddle, "H", {0, 0, 800, 600}, DT_LEFT, 0xFFFFFFFF), c.cell) << c.height;
        // Text must still be drawn at the cap.
        EXPECT_GT(CountInk(), 0) << c.height;
    }
}

TEST_F(FontsTest, FormatsPlaceTheInkInTheRectangle)
{
    // The box's centre is (400, 200), the target for centred ink within a few pixels.
    const RECT box{100, 100, 700, 300};
    const struct {
        int format;
        int left;  // expected ink bounds; -1: not checked
        int centreX;
        int right;
        int centreY;
    } cases[] = {
        {DT_LEFT, 100, -1, -1, -1},
        {DT_CENTER, -1, 400, -1, -1},
        {DT_RIGHT, -1, -1, 700, -1},
        {DT_CENTER_VCENTER, -1, 400, -1, 200},
    };
    for (const auto& c : cases) {
        ClearScene(0);
        DrawText(g_fontMiddle, "HIGH SCORE", box, c.format, 0xFFFFFFFF);
        const RECT ink = InkBounds();
        ASSERT_LT(ink.left, ink.right) << c.format;
        if (c.left >= 0) {
            EXPECT_NEAR(ink.left, c.left, 4) << c.format;
        }
        if (c.right >= 0) {
            EXPECT_NEAR(ink.right, c.right, 4) << c.format;
        }
        if (c.centreX >= 0) {
            EXPECT_NEAR((ink.left + ink.right) / 2, c.centreX, 3) << c.format;
        }
        if (c.centreY >= 0) {
            EXPECT_NEAR((ink.top + ink.bottom) / 2, c.centreY, 6) << c.format;
        } else {
            // Top-aligned: the capitals sit inside the first cell.
            EXPECT_GE(ink.top, 100) << c.format;
            // 132 is the box top plus one 32-pixel middle cell.
            EXPECT_LE(ink.bottom, 132) << c.format;
        }
    }
}

TEST_F(FontsTest, LinesFollowOneCellApart)
{
    DrawText(g_fontMiddle, "I\nI", {100, 100, 700, 300}, DT_LEFT, 0xFFFFFFFF);
    const RECT first = InkBounds({100, 100, 700, 132});
    const RECT second = InkBounds({100, 132, 700, 164});
    ASSERT_LT(first.top, first.bottom);
    EXPECT_EQ(second.top - first.top, 32);
}

TEST_F(FontsTest, InkTakesTheColourAlsoWhenTheStringIsReused)
{
    // The same string is drawn three times, and each copy must take its own colour, not one kept
    // from an earlier draw.
    DrawText(g_fontMiddle, "8", {0, 0, 100, 100}, DT_LEFT, 0xFFFF0000);
    DrawText(g_fontMiddle, "8", {200, 0, 300, 100}, DT_LEFT, 0xFF00FF00);
    DrawText(g_fontMiddle, "8", {400, 0, 500, 100}, DT_LEFT, 0x80FFFFFF);
    // Takes the brightest value of each channel over the 40x40 area where one 8 was drawn.
    const auto brightest = [](int left) {
        Rgb most;
        for (int y = 0; y < 40; ++y) {
            for (int x = left; x < left + 40; ++x) {
                const Rgb p = PixelAt(x, y);
                most = {std::max(most.r, p.r), std::max(most.g, p.g), std::max(most.b, p.b)};
            }
        }
        return most;
    };
    const Rgb red = brightest(0);
    const Rgb green = brightest(200);
    const Rgb halfWhite = brightest(400);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(green.r, 0);
    // 0x80FFFFFF is white at alpha 128, which gives about 128 over black.
    EXPECT_NEAR(halfWhite.r, 128, 2);
}

TEST_F(FontsTest, InkStaysInsideTheRectangle)
{
    // At 30 by 20 pixels, the box is far too small for eight Ws, so the ink must be clipped to it.
    const RECT narrow{100, 100, 130, 120};
    DrawText(g_fontMiddle, "WWWWWWWW", narrow, DT_CENTER_VCENTER, 0xFFFFFFFF);
    const RECT ink = InkBounds();
    ASSERT_LT(ink.left, ink.right);
    EXPECT_GE(ink.left, narrow.left);
    EXPECT_GE(ink.top, narrow.top);
    EXPECT_LE(ink.right, narrow.right);
    EXPECT_LE(ink.bottom, narrow.bottom);
}

TEST_F(FontsTest, FaceNamesWithoutAFaceFallBackToOne)
{
    // fontName is a fixed char array. It is saved whole, and every name, including an empty one,
    // must still yield all three fonts.
    char saved[sizeof g_settings.fontName];
    std::memcpy(saved, g_settings.fontName, sizeof saved);
    for (const char* name : {"Small Fonts", "No Such Face Anywhere", ""}) {
        std::strcpy(g_settings.fontName, name);
        CreateFonts();
        EXPECT_NE(g_fontSmall, nullptr) << name;
        EXPECT_NE(g_fontMiddle, nullptr) << name;
        EXPECT_NE(g_fontLarge, nullptr) << name;
    }
    std::memcpy(g_settings.fontName, saved, sizeof saved);
}

}  // namespace
