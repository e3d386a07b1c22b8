/*
 * Checks what Game::Draw lays over the match on the headless picture: the dimming of pause and
 * result, the win and lose texts, the result menu, game over, the unsaved-best notice, the quit
 * fade, the combo counter, the chain timer bar, the attack columns and the countdown texts. Most
 * text checks first draw the expected string alone with InkOfText to learn its exact ink bounds,
 * then compare them with what InkWhere finds after the Draw. That way no font metrics are written
 * into the tests.
 */
#include <algorithm>
#include <vector>

#include "game/match/tests/draw_fixture.h"

namespace {

TEST_F(DrawTest, ResultAndPauseScreensHalveThePicture)
{
    const struct {
        const char* what;
        void (*open)(Game&);
    } cases[] = {
        {"pause", [](Game& g) { g.paused = true; }},
        {"result", [](Game& g) {
             g.gameOverFrame = 380;
             g.resultShown = true;
         }},
    };
    for (const auto& c : cases) {
        Game& g = Bare();
        g.CreateBlock(1, 2.0f, 1.0f, 0.0f, -12.0f, 20.0f);
        g.Draw();
        // The point is on the top edge of a colour-1 block of half size 1 centred at y 20; its red
        // 128 must fall to about 64, within 1 for rounding, once the screen opens.
        ASSERT_EQ(PixelAtWorld(-12.0f, 21.0f).r, 128) << c.what;
        c.open(g);
        g.Draw();
        EXPECT_NEAR(PixelAtWorld(-12.0f, 21.0f).r, 64, 1) << c.what;
    }
}

bool IsRed(Rgb p) { return p.r >= 200 && p.g < 60 && p.b < 60; }
bool IsBlue(Rgb p) { return p.b >= 200 && p.r < 60 && p.g < 60; }
// Menu text, whole or half white; what the darkening covers is dimmer.
bool IsMenuInk(Rgb p) { return std::min({p.r, p.g, p.b}) >= 100; }
bool IsWhite(Rgb p) { return std::min({p.r, p.g, p.b}) >= 250; }

// The bounds of the pixels in the area that pass the test.
template <class Test>
RECT InkWhere(RECT area, Test test)
{
    // Starts inverted over the area, so the first passing pixel sets every side; if none pass, an
    // all-zero RECT comes back, which callers test by right being 0.
    RECT ink{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (test(PixelAt(x, y))) {
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
            }
        }
    }
    return ink.left < ink.right ? ink : RECT{0, 0, 0, 0};
}

// Where one string drawn alone in the colour passes the test, on a picture
// cleared before and after.
template <class Test>
RECT InkOfText(Font* font, const char* text, RECT rect, int format, D3DCOLOR colour, Test test)
{
    // Clearing first leaves only this string to measure; clearing after leaves a blank picture for
    // the Draw that follows.
    ClearScene(0);
    BeginScene();
    DrawText(font, text, rect, format, colour);
    EndScene();
    const RECT ink = InkWhere(rect, test);
    ClearScene(0);
    return ink;
}

bool SameRect(RECT a, RECT b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(DrawTest, ResultSaysWinOnTheWinnersHalfAndLoseOnEachLosers)
{
    constexpr RECT HALF[2] = {{0, 5, 400, 600}, {400, 5, 800, 600}};
    const struct {
        float fill[2];
        bool won[2];
    } cases[] = {
        {{85.0f, 10.0f}, {false, true}},
        {{10.0f, 90.0f}, {true, false}},
        {{85.0f, 90.0f}, {false, false}},
    };
    // Here a side at 10 wins against one at 85 or 90, and with 85 against 90 both sides lose.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fill[0] << " / " << c.fill[1]);
        Game& g = Bare();
        RECT expected[2];
        // Measured before the Draw, since InkOfText clears the picture when it is done.
        for (int s = 0; s < 2; ++s)
            expected[s] = c.won[s] ? InkOfText(g_fontLarge, "WIN!!", HALF[s], DT_CENTER_VCENTER, 0xFFFF0000, IsRed)
                                   : InkOfText(g_fontLarge, "LOSE...", HALF[s], DT_CENTER_VCENTER, 0xFF0000FF, IsBlue);
        g.fill[0] = c.fill[0];
        g.fill[1] = c.fill[1];
        g.gameOverFrame = 380;
        g.resultShown = true;
        g.Draw();
        for (int s = 0; s < 2; ++s) {
            EXPECT_TRUE(SameRect(InkWhere(HALF[s], c.won[s] ? IsRed : IsBlue), expected[s])) << "half " << s;
            // The other text's colour must be absent from the half: a loser shows no red, a winner
            // no blue.
            EXPECT_EQ(InkWhere(HALF[s], c.won[s] ? IsBlue : IsRed).right, 0) << "half " << s;
        }
    }
}

TEST_F(DrawTest, ResultMenuHasRetryAboveReturnAndTheChoiceInWhite)
{
    // Two lines of 30 pixels ending at y = 435, the first item lowest.
    constexpr RECT RETURN_LINE{0, 405, 800, 435};
    constexpr RECT RETRY_LINE{0, 375, 800, 405};
    for (const std::int32_t chosen : {Retry, ReturnToMainMenu}) {
        SCOPED_TRACE(chosen);
        Game& g = Bare();
        // The chosen item is opaque white and the other is drawn at alpha 0x80, which IsMenuInk
        // still counts but IsWhite does not.
        const D3DCOLOR retryColour = chosen == Retry ? 0xFFFFFFFF : 0x80FFFFFF;
        const D3DCOLOR leaveColour = chosen == Retry ? 0x80FFFFFF : 0xFFFFFFFF;
        const RECT retry = InkOfText(g_fontMiddle, "RETRY", RETRY_LINE, DT_CENTER_VCENTER, retryColour, IsMenuInk);
        const RECT leave =
            InkOfText(g_fontMiddle, "RETURN TO MAIN MENU", RETURN_LINE, DT_CENTER_VCENTER, leaveColour, IsMenuInk);
        const RECT white = chosen == Retry
                               ? InkOfText(g_fontMiddle, "RETRY", RETRY_LINE, DT_CENTER_VCENTER, 0xFFFFFFFF, IsWhite)
                               : InkOfText(g_fontMiddle, "RETURN TO MAIN MENU", RETURN_LINE, DT_CENTER_VCENTER,
                                           0xFFFFFFFF, IsWhite);
        g.fill[0] = 85.0f;
        g.gameOverFrame = 380;
        g.resultShown = true;
        g.menuItem = chosen;
        g.Draw();
        EXPECT_TRUE(SameRect(InkWhere(RETRY_LINE, IsMenuInk), retry));
        EXPECT_TRUE(SameRect(InkWhere(RETURN_LINE, IsMenuInk), leave));
        EXPECT_TRUE(SameRect(InkWhere(chosen == Retry ? RETRY_LINE : RETURN_LINE, IsWhite), white));
        // Only the chosen line may have fully white pixels.
        EXPECT_EQ(InkWhere(chosen == Retry ? RETURN_LINE : RETRY_LINE, IsWhite).right, 0);
    }
}

TEST_F(DrawTest, GameOverOnlyOnASurvivalLoss)
{
    constexpr RECT WHOLE{0, 0, 800, 600};
    const struct {
        const char* name;
        float fill[2];
        bool gameOver;
    } cases[] = {
        {"loss", {85.0f, 10.0f}, true},
        {"level clear", {10.0f, 85.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Bare(SinglePlayer);
        g.frame = 430;  // past the level's blinking title
        const RECT text = InkOfText(g_fontLarge, "GAME OVER...", WHOLE, DT_CENTER_VCENTER, 0xFFFFFFFF, IsWhite);
        g.fill[0] = c.fill[0];
        g.fill[1] = c.fill[1];
        g.gameOverFrame = 410;
        g.resultShown = true;
        g.Draw();
        // Only the measured box is searched, so white anywhere else on the screen does not count.
        const RECT white = InkWhere(text, IsWhite);
        if (c.gameOver) {
            // Player 1 at 85 against 10 is the loss that shows the text; at 10 against 85 the
            // level is cleared and the box must hold no white.
            EXPECT_TRUE(SameRect(white, text));
        } else {
            EXPECT_EQ(white.right, 0);
        }
    }
}

// A new best that score.dat could not take is said under the result.
TEST_F(DrawTest, ResultSaysWhenTheBestScoreWasNotSaved)
{
    constexpr RECT NOTICE{0, 540, 800, 570};
    for (const bool notSaved : {false, true}) {
        SCOPED_TRACE(notSaved);
        Game& g = Bare(SinglePlayer);
        g.frame = 430;
        const RECT text = InkOfText(g_fontSmall, "THE BEST SCORE COULD NOT BE SAVED", NOTICE, DT_CENTER_VCENTER,
                                    0xFFFFFFFF, IsWhite);
        g.fill[0] = 85.0f;
        g.gameOverFrame = 410;
        g.resultShown = true;
        g.highScoreNotSaved = notSaved;
        g.Draw();
        const RECT white = InkWhere(NOTICE, IsWhite);
        if (notSaved)
            EXPECT_TRUE(SameRect(white, text));
        else
            EXPECT_EQ(white.right, 0);
    }
}

TEST_F(DrawTest, QuitFadeBlinksFasterAndIsBlackFrom61FramesOn)
{
    Game& g = Start(TwoPlayers);
    // The fade is timed from quitFrame, so frame 1000 + elapsed is that many frames into it.
    g.quitFrame = 1000;
    std::vector<bool> shown;
    for (int elapsed = 0; elapsed <= 70; ++elapsed) {
        g.frame = 1000 + static_cast<std::uint32_t>(elapsed);
        g.Draw();
        // CountInk over the whole screen tells a shown picture from a black one.
        shown.push_back(CountInk() > 0);
    }
    EXPECT_TRUE(shown[0]);
    for (int elapsed = 61; elapsed <= 70; ++elapsed) {
        EXPECT_FALSE(shown[elapsed]) << elapsed;
    }
    // Runs of shown and black pictures never lengthen, and there are several.
    std::vector<int> runs{1};
    // Lengths of the runs of equal results over frames 0 to 60; shown 4, black 3, shown 3 passes,
    // while a run of 4 after one of 3 fails.
    for (int elapsed = 1; elapsed <= 60; ++elapsed) {
        if (shown[elapsed] == shown[elapsed - 1]) {
            ++runs.back();
        } else {
            runs.push_back(1);
        }
    }
    EXPECT_GE(runs.size(), 5u);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_LE(runs[i], runs[i - 1]) << i;
    }
    // Bubbles stand still while the picture is black.
    g.effects.push_back({0.0f, 10.0f, 0.0f, 1.0f, 1.0f, 0.0f, 20, 0xFFFF0000});
    g.Draw();
    EXPECT_EQ(g.effects[0].life, 20);
    EXPECT_EQ(g.effects[0].x, 0.0f);
}

// Counts the pixels of the area that are red and those that are white.
std::pair<int, int> RedAndWhite(RECT area)
{
    int red = 0;
    int white = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const Rgb p = PixelAt(x, y);
            red += p.r > 200 && p.g < 60 ? 1 : 0;
            white += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    }
    return {red, white};
}

int Brightest(RECT area)
{
    // Only green is compared: full white text reaches 255 and the red counter adds nothing.
    int most = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            most = std::max(most, PixelAt(x, y).g);
        }
    }
    return most;
}

TEST_F(DrawTest, ComboCounterShowsTheChainThenFadesOut)
{
    const RECT left{5, 5, 390, 37};
    const RECT right{410, 5, 795, 37};
    const struct {
        int side;
        std::int32_t cleared;
        std::int32_t lastChain;
        std::uint32_t sinceClear;
        int brightest;  // green of the brightest pixel; 0: no counter
        // When red is expected, white must be absent and red shown only while sinceClear is below
        // 60.
        bool red;
    } cases[] = {
        {0, 20, 0, 10, 255, false},
        {0, 21, 0, 10, 255, true},
        {1, 5, 0, 10, 255, false},
        {0, 0, 5, 59, 255, false},
        // Alpha 128, drawn twice over itself: three quarters.
        {0, 0, 5, 90, 191, false},
        {1, 0, 25, 90, 0, true},
        {0, 0, 5, 120, 0, false},
        {0, 0, 0, 10, 0, false},
    };
    // A running chain shows its cleared count, white up to 20 and red from 21; with cleared 0 the
    // last chain stays at full brightness at 59 frames, is at 191 by 90 frames, and is gone by
    // 120; a last chain of 0 shows nothing.
    for (const auto& c : cases) {
        Game& g = Bare();
        // Before the fill percentages appear, whose place the counter shares.
        g.frame = 100;
        g.clearedCount[c.side] = c.cleared;
        g.lastChain[c.side] = c.lastChain;
        // Set back by sinceClear, so the counter's age in frames is exact.
        g.lastClearFrame[c.side] = g.frame - c.sinceClear;
        g.Draw();
        const RECT own = c.side == 0 ? left : right;
        const RECT other = c.side == 0 ? right : left;
        // The other player's strip must stay blank.
        EXPECT_EQ(CountInk(other), 0) << c.cleared << "/" << c.lastChain;
        const auto [red, white] = RedAndWhite(own);
        if (c.red) {
            EXPECT_EQ(white, 0) << c.cleared << "/" << c.lastChain;
            EXPECT_EQ(red > 0, c.sinceClear < 60) << c.cleared << "/" << c.lastChain;
        } else if (c.brightest > 0) {
            EXPECT_NEAR(Brightest(own), c.brightest, 3) << c.cleared << "/" << c.lastChain;
            EXPECT_EQ(red, 0);
        } else {
            EXPECT_EQ(CountInk(own), 0) << c.cleared << "/" << c.lastChain;
        }
    }
}

TEST_F(DrawTest, ChainTimerBarShrinksFromTheOuterEdge)
{
    const struct {
        int side;
        std::uint32_t sinceClear;
        RECT bar;  // empty: none
    } cases[] = {
        {0, 0, {5, 40, 155, 45}},
        {0, 30, {5, 40, 80, 45}},
        {1, 59, {793, 40, 795, 45}},
        {1, 60, {}},
    };
    // The bar is 150 pixels wide just after a clear and loses 2.5 a frame over 60 frames: 75 at 30
    // frames, 2 at 59 after truncation, none at 60; the left player's bar stays at x 5, the right
    // player's at x 795.
    for (const auto& c : cases) {
        Game& g = Bare();
        g.frame = 100;
        g.clearedCount[c.side] = 1;
        g.lastClearFrame[c.side] = g.frame - c.sinceClear;
        g.Draw();
        // Beside the centre line.
        const RECT ink = InkBounds(c.side == 0 ? RECT{0, 38, 390, 47} : RECT{410, 38, 800, 47});
        EXPECT_EQ(ink.left, c.bar.left) << c.sinceClear;
        EXPECT_EQ(ink.right, c.bar.right) << c.sinceClear;
        // An expected empty bar has right 0, as InkBounds returns when it finds nothing.
        if (c.bar.right > 0) {
            EXPECT_EQ(ink.top, 40);
            EXPECT_EQ(ink.bottom, 45);
        }
    }
}

TEST_F(DrawTest, AttackColumnsShowBankedSquaresAndBlinkTheRunningChain)
{
    const struct {
        const char* what;
        std::int32_t attack0;
        std::int32_t attack1;
        std::int32_t cleared0;  // a running chain of player 1 with two hits, colour 4 only
        std::uint32_t frame;
        int player;          // whose column
        float lowestEdge;    // world y of the column's bottom; 0: no column
    } cases[] = {
        // 40 banked: 10 big squares, each 2.2 below the one before.
        {"40 big", 40, 0, 0, 400, 0, 28.0f - 10 * 2.2f - 1.0f},
        {"8 small", 8, 0, 0, 400, 0, 28.0f - 8 * 1.2f - 0.5f},
        {"player 2", 0, 3, 0, 400, 1, 28.0f - 3 * 1.2f - 0.5f},
        // The chain's 5 blocks would add 11 squares: shown only in the blink.
        {"chain on", 0, 0, 5, 405, 0, 28.0f - 11 * 1.2f - 0.5f},
        {"chain off", 0, 0, 5, 404, 0, 0.0f},
        // The opponent's 4 banked squares cancel as much of the chain.
        {"cancelled", 0, 4, 5, 405, 0, 28.0f - 7 * 1.2f - 0.5f},
    };
    for (const auto& c : cases) {
        Game& g = Bare();
        g.frame = c.frame;
        g.attack[0] = c.attack0;
        g.attack[1] = c.attack1;
        g.clearedCount[0] = c.cleared0;
        g.hitCount[0] = 2;
        // A bit set of cleared colours: bit 4 stands for colour 4.
        g.clearedKinds[0] = 1u << 4;
        g.lastClearFrame[0] = c.frame - 10;
        g.Draw();
        // Player 1's column is at world x 25, player 2's at -25.
        const float x = c.player == 0 ? 25.0f : -25.0f;
        const ScreenPoint column = WorldToScreen(x, 0.0f);
        // Starts at y 46, below the chain timer bar, which ends at 45.
        const RECT area{static_cast<int>(column.x) - 30, 46, static_cast<int>(column.x) + 30, 600};
        const RECT ink = InkBounds(area);
        if (c.lowestEdge == 0.0f) {
            EXPECT_EQ(ink.right, 0) << c.what;
            continue;
        }
        // Thick lines reach a pixel further.
        EXPECT_NEAR(ink.bottom, WorldToScreen(x, c.lowestEdge).y, 2.0) << c.what;
        // Squares are of half size 1 above 32 banked and 0.5 otherwise, square i centred at 28 -
        // 2i(half + 0.1); for big squares the top edge is 28 - 2.2 + 1 = 26.8 and the tenth
        // square's bottom is 28 - 22 - 1 = 5.
        const float half = c.attack0 > 32 ? 1.0f : 0.5f;
        EXPECT_NEAR(ink.top, WorldToScreen(x, 28.0f - 2.0f * (half + 0.1f) + half).y, 2.0) << c.what;
    }
}

TEST_F(DrawTest, CountdownAndSurvivalTextsAppearInTheirFrames)
{
    const struct {
        int mode;
        std::uint32_t frame;
        RECT area;
        bool ink;
    } cases[] = {
        {TwoPlayers, 121, {380, 280, 420, 320}, true},   // "3"
        {TwoPlayers, 299, {380, 280, 420, 320}, true},   // "1"
        {TwoPlayers, 300, {380, 280, 420, 320}, false},
        {SinglePlayer, 300, {300, 280, 500, 320}, true},  // "LEVEL 1"
        {SinglePlayer, 330, {300, 280, 500, 320}, false},
        {SinglePlayer, 330, {500, 100, 800, 164}, true},  // the two scores
        {TwoPlayers, 330, {500, 100, 800, 164}, false},
    };
    // The countdown digits show from frame 121 to 299 and are gone at 300; single play shows
    // "LEVEL 1" at 300 and not at 330, when its two scores are up, which two-player play never
    // shows.
    for (const auto& c : cases) {
        Game& g = Bare(c.mode);
        g.frame = c.frame;
        g.Draw();
        // White text; lines show at most half their colour.
        const int ink = RedAndWhite(c.area).second;
        EXPECT_EQ(ink > 0, c.ink) << c.mode << " at " << c.frame << ": " << ink;
    }
}

}  // namespace
