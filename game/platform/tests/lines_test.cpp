#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/platform/graphics.h"
#include "game/platform/lines.h"
#include "game/platform/tests/picture_probe.h"

namespace {

// A black picture seen through the start-up camera: (0, 10, 0) is the centre.
class LinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitHeadlessGraphics(), 1);
        SetCamera(0, 10, -50, 0, 10, 0, 0, 1, 0);
        g_thickLines = false;
        ClearScene(0);
        BeginScene();
    }
    void TearDown() override
    {
        g_thickLines = true;
        ReleaseGraphics();
    }
};

TEST_F(LinesTest, LineShowsHalfItsColourOnThePixelsItProjectsTo)
{
    DrawLine(0xFFFF0000, -5, 10, 0, 5, 10, 0);
    DrawLine(0xFF00FFFF, 0, 0, 0, 0, 5, 0);
    EndScene();

    const Rgb red = PixelAt(400, 300);
    EXPECT_EQ(red.r, 128);
    EXPECT_EQ(red.g, 0);
    EXPECT_TRUE(PixelAt(400, 299).IsBlack());
    EXPECT_TRUE(PixelAt(400, 301).IsBlack());
    // 5 units left of the centre at distance 50: 5 / (50 tan(pi/8) * 4/3) * 400 pixels.
    const RECT ink = InkBounds({0, 290, 800, 310});
    EXPECT_NEAR(ink.left, 400 - 72.4, 1.0);
    EXPECT_NEAR(ink.right, 400 + 72.4, 1.0);

    const Rgb cyan = PixelAt(400, 400);
    EXPECT_EQ(cyan.r, 0);
    EXPECT_EQ(cyan.g, 128);
    EXPECT_EQ(cyan.b, 128);
}

TEST_F(LinesTest, LineLightsOnePixelPerStepAlongItsMajorAxisAtAnySlope)
{
    // A diagonal is as light as a level line: one pixel per column (or per
    // row when steep), not a band a pixel wide across the slope.
    const struct {
        float dx;
        float dy;
    } slopes[] = {{10, 10}, {10, -10}, {10, 4}, {7, 2.1f}, {3, 10}, {1.3f, 25}, {16, -25}};
    for (const auto& s : slopes) {
        ClearScene(0);
        DrawLine(0xFFFFFFFF, -5.13f, 3.3f, 0, -5.13f + s.dx, 3.3f + s.dy, 0);
        EndScene();
        const RECT ink = InkBounds();
        const bool steep = ink.bottom - ink.top > ink.right - ink.left;
        const int first = steep ? ink.top : ink.left;
        const int last = steep ? ink.bottom : ink.right;
        // The end pixels aside.
        for (int step = first + 1; step < last - 1; ++step) {
            const RECT across = steep ? RECT{0, step, SCREEN_WIDTH, step + 1} : RECT{step, 0, step + 1, SCREEN_HEIGHT};
            ASSERT_EQ(CountInk(across), 1) << s.dx << "/" << s.dy << " at " << step;
        }
    }
}

TEST_F(LinesTest, HalfTransparentLineBlendsOverWhatIsBehind)
{
    DrawLine(0xFFFFFFFF, -5, 10, 0, 5, 10, 0);
    DrawLine(0x800000FF, -5, 10, 0, 5, 10, 0);
    EndScene();

    // Blue 128 at alpha 128 over grey 128.
    const Rgb pixel = PixelAt(400, 300);
    EXPECT_NEAR(pixel.r, 64, 1);
    EXPECT_NEAR(pixel.b, 128, 1);
}

TEST_F(LinesTest, ThickSwitchDrawsThreeParallelLines)
{
    const auto rowsLit = [](bool thick) {
        ClearScene(0);
        g_thickLines = thick;
        DrawLine(0xFFFFFFFF, -5, 10, 0, 5, 10, 0);
        EndScene();
        const RECT ink = InkBounds({395, 290, 405, 310});
        return ink.bottom - ink.top;
    };
    EXPECT_EQ(rowsLit(false), 1);
    // Three lines 0.04 * k apart, k = 1 here: about 0.58 pixels apart.
    const int thickRows = rowsLit(true);
    EXPECT_GE(thickRows, 2);
    EXPECT_LE(thickRows, 3);
}

TEST_F(LinesTest, ThickLineCoversWhatItsThreeLinesCoverOneByOne)
{
    // The three lines drawn apart with the switch off: the same segment
    // moved 0.04 * k either way across it and the view.
    const auto threeLines = [](D3DCOLOR colour, glm::vec3 p, glm::vec3 q) {
        const float k = glm::length(g_camera.eye - (p + q) * 0.5f) / 50.0f;
        const glm::vec3 sideways = glm::cross(q - p, g_camera.target - g_camera.eye);
        const float length = glm::length(sideways);
        const glm::vec3 across = length > 0.0f ? sideways / length * (0.04f * k) : glm::vec3(0.0f);
        for (const glm::vec3& shift : {glm::vec3(0.0f), across, -across}) {
            DrawLine(colour, p.x + shift.x, p.y + shift.y, p.z + shift.z, q.x + shift.x, q.y + shift.y, q.z + shift.z);
        }
    };
    const struct {
        glm::vec3 eye;
        glm::vec3 p;
        glm::vec3 q;
    } cases[] = {
        {{0, 10, -50}, {-5, 10, 0}, {5, 10, 0}},
        {{0, 10, -50}, {-9, -3, 0}, {7, 22, 0}},
        {{0, 10, -50}, {-12, 0, 0}, {-12, 0, 40}},
        // Near the eye, as in the opening camera move: the lines part.
        {{0, 10, -4}, {-40, 31, 0}, {40, 31, 0}},
        {{0, 10, -4}, {-20, 29, 0}, {-10, 24, 0}},
    };
    for (const auto& c : cases) {
        SetCamera(c.eye.x, c.eye.y, c.eye.z, 0, 10, 0, 0, 1, 0);
        for (D3DCOLOR colour : {0xFFFFFFFFu, 0x80FFFFFFu}) {
            std::vector<Rgb> apart;
            ClearScene(0);
            g_thickLines = false;
            threeLines(colour, c.p, c.q);
            EndScene();
            for (int y = 0; y < SCREEN_HEIGHT; ++y) {
                for (int x = 0; x < SCREEN_WIDTH; ++x) {
                    apart.push_back(PixelAt(x, y));
                }
            }
            ClearScene(0);
            g_thickLines = true;
            DrawLine(colour, c.p.x, c.p.y, c.p.z, c.q.x, c.q.y, c.q.z);
            EndScene();
            int differing = 0;
            SDL_Surface* surface = HeadlessSurface();
            for (int y = 0; y < SCREEN_HEIGHT; ++y) {
                for (int x = 0; x < SCREEN_WIDTH; ++x) {
                    const Rgb together = PixelOf(surface, x, y);
                    const Rgb& one = apart[static_cast<std::size_t>(y) * SCREEN_WIDTH + x];
                    differing += std::abs(together.r - one.r) > 1 ? 1 : 0;
                }
            }
            // At most a pixel at a corner may round the other way.
            EXPECT_LE(differing, 2) << c.p.x << "," << c.p.y << " eye z " << c.eye.z << " colour " << std::hex
                                    << colour;
        }
    }
}

TEST_F(LinesTest, SegmentAlongTheViewGivesThreeCoincidingLines)
{
    // No sideways direction exists; the copies fall on the line itself, so a
    // half-transparent line is blended three times over the same pixels.
    const auto drawAlongView = [](bool thick) {
        ClearScene(0);
        g_thickLines = thick;
        DrawLine(0x80FFFFFF, 5, 10, 0, 5, 10, 20);
        EndScene();
        return std::make_pair(InkBounds(), PixelAt(460, 300));
    };
    const auto [thinInk, thinPixel] = drawAlongView(false);
    const auto [thickInk, thickPixel] = drawAlongView(true);
    ASSERT_LT(thinInk.left, thinInk.right);
    EXPECT_EQ(thickInk.left, thinInk.left);
    EXPECT_EQ(thickInk.top, thinInk.top);
    EXPECT_EQ(thickInk.right, thinInk.right);
    EXPECT_EQ(thickInk.bottom, thinInk.bottom);
    EXPECT_GT(thickPixel.r, thinPixel.r);
}

TEST_F(LinesTest, SegmentsAreCutAtTheNearPlane)
{
    // The eye stands half a unit before the plane z = 0, as in the opening
    // camera move.
    SetCamera(0, 10, -0.5f, 0, 10, 0, 0, 1, 0);
    // At eye height, from 0.2 before the eye (inside the near plane) to 10
    // deep: seen from depth 1 on, 0.3 to the side.
    DrawLine(0xFFFFFFFF, 0.3f, 10, -0.3f, 0.3f, 10, 9.5f);
    // Below the eye, from behind it far into the scene: unclipped, its part
    // behind the eye would flip over the top of the picture.
    DrawLine(0xFFFFFFFF, 0, 5, -5, 0, 5, 20);
    // Wholly inside the near plane: nothing.
    DrawLine(0xFFFFFFFF, -5, 12, 0, 5, 12, 0);
    EndScene();

    const RECT level = InkBounds({0, 295, 800, 305});
    // 0.3 / (depth * tan(pi/8) * 4/3) of the half width right of the centre.
    EXPECT_NEAR(level.left, 400 + 400 * 0.3 / (10 * 0.5523), 2.0);
    EXPECT_NEAR(level.right, 400 + 400 * 0.3 / (1 * 0.5523), 2.0);
    const RECT below = InkBounds({0, 305, 800, 600});
    EXPECT_GE(below.left, 398);
    EXPECT_LE(below.right, 402);
    // The far end, 20.5 deep and 5 below the eye, is seen 0.589 of the half height down.
    EXPECT_NEAR(below.top, 300 + 0.589 * 300, 2.0);
    EXPECT_EQ(below.bottom, 600);
    EXPECT_EQ(CountInk({0, 0, 800, 295}), 0);
}

TEST_F(LinesTest, CameraWithNoViewingDirectionDrawsNothing)
{
    // Eye on the target: the first camera of the opening move.
    SetCamera(0, 10, 0, 0, 10, 0, 0, 1, 0);
    DrawLine(0xFFFFFFFF, -5, 10, 1, 5, 10, 1);
    EndScene();
    EXPECT_EQ(CountInk(), 0);
}

TEST_F(LinesTest, AFramesLinesGoToTheRendererInOneCall)
{
    ResetDrawCallCount();
    for (int i = 0; i < 100; ++i) {
        DrawLine(0xFF00FF00 | static_cast<D3DCOLOR>(i), -10.0f + 0.2f * i, 0, 0, -10.0f + 0.2f * i, 20, 0);
    }
    EndScene();
    EXPECT_EQ(DrawCallCount(), 1);
}

}  // namespace
