/*
 * Draws a match frame onto the 800 x 600 picture. DrawPicture clears to black and, unless the quit
 * fade is in a dark phase, draws the centre line, blocks, fixed bodies, bubbles and the counters
 * and columns of both players, then the survival score, result and pause layers, each later layer
 * on top. Draw also presents the picture. Drawing mostly reads the Game, but it ages the bubbles
 * and advances the quit blink, so each picture drawn moves those on.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/settings/settings.h"
#include "game/match/colour_marks.h"
#include "game/match/game.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/lines.h"
#include "game/platform/textures.h"


namespace {

constexpr D3DCOLOR WHITE = 0xFFFFFFFF;
constexpr D3DCOLOR HALF_WHITE = 0x80FFFFFF;
constexpr D3DCOLOR RED = 0xFFFF0000;
constexpr RECT WHOLE_PICTURE{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr RECT HALF_RECT[2] = {{0, 5, 400, 600}, {400, 5, 800, 600}};
constexpr RECT MASK_TEXEL{0, 0, 1, 1};
constexpr const char* MENU_ITEMS[3] = {"RETURN TO MAIN MENU", "RETRY", "CONTINUE"};

// The window rectangle of half size `half` around a point, truncated toward zero.
RECT BoxAround(ScreenPoint at, float half)
{
    // At (100.7, 50.2) with half 12 this gives {88, 38, 112, 62}.
    return {static_cast<std::int32_t>(at.x - half), static_cast<std::int32_t>(at.y - half),
            static_cast<std::int32_t>(at.x + half), static_cast<std::int32_t>(at.y + half)};
}

void DrawSquare(float x, float y, float half, D3DCOLOR colour)
{
    DrawLine(colour, x - half, y + half, 0, x + half, y + half, 0);
    DrawLine(colour, x + half, y + half, 0, x + half, y - half, 0);
    DrawLine(colour, x + half, y - half, 0, x - half, y - half, 0);
    DrawLine(colour, x - half, y - half, 0, x - half, y + half, 0);
}

void DrawDarkening(const Game& game)
{
    SpriteBegin();
    // The mask tinted 0x80000000: half-transparent black over the whole picture.
    DrawSprite(game.maskTexture, 0x80000000, WHOLE_PICTURE, MASK_TEXEL);
    SpriteEnd();
}

// The attack the side's running chain would add if it settled now.
std::int32_t PendingAttack(const Game& game, int side)
{
    return ChainValue(game.clearedCount[side], game.hitCount[side], game.clearedKinds[side]).attack;
}

// A column of `count` squares below the centre y; a long column is drawn
// as a quarter as many big squares. Returns the centre of the last one.
float DrawAttackSquares(float x, float y, int count)
{
    // A count of 40 becomes 10 squares of half size 1, 2.2 apart; a count of 10 stays 10 squares
    // of half size 0.5, 1.2 apart, the first 1.2 below y. Zero or less draws nothing and returns
    // y.
    float half = 0.5f;
    if (count > 32) {
        count /= 4;
        half = 1.0f;
    }
    for (int i = 0; i < count; ++i) {
        y -= 2.0f * (half + 0.1f);
        DrawSquare(x, y, half, WHITE);
    }
    return y;
}

void DrawMenu(const Game& game, int items, int bottom)
{
    for (int k = 0; k < items; ++k) {
        // Item 0 is the lowest line: with bottom 435 it fills y 405 to 435 and item 1 fills 375 to
        // 405; the chosen item is full white, the rest half white.
        const RECT line{0, bottom - 30 * k - 30, 800, bottom - 30 * k};
        DrawText(g_fontMiddle, MENU_ITEMS[k], line, DT_CENTER_VCENTER, k == game.menuItem ? WHITE : HALF_WHITE);
    }
}

// The quit fade-out: the scene blinks ever faster and is black from 61
// frames after the quit on. False when this picture stays black.
bool QuitFadeShowsScene(Game& game)
{
    const std::int64_t elapsed = static_cast<std::int64_t>(game.frame) - game.quitFrame;
    // t is a quarter of the frames since the quit, rounded down. The blink toggles once more than
    // 17 - t frames passed since the last toggle: 18 frames at the quit, 8 after 40 frames, every
    // frame from 68 on.
    const auto t = static_cast<std::int64_t>(std::floor(15.0 * static_cast<double>(elapsed) / 60.0));
    if (static_cast<std::int64_t>(game.frame) > game.blinkFrame + 17 - t) {
        game.context.quitBlinkOn = !game.context.quitBlinkOn;
        game.blinkFrame = static_cast<std::int32_t>(game.frame);
    }
    return game.context.quitBlinkOn && elapsed <= 60;
}

void DrawCentreLine(const Game& game)
{
    // Grows with the opening camera move; lies just behind the blocks.
    const float length =
        game.frame < 120 ? 30.0f * std::sin(static_cast<float>(game.frame) / 120.0f * 3.1415927f * 0.5f) : 100.0f;
    DrawLine(HALF_WHITE, 0, -length, 1, 0, length, 1);
}

// Draws every bubble where it is, then ages them all once.
void DrawEffects(Game& game)
{
    SpriteBegin();
    for (const EffectParticle& particle : game.effects) {
        // Half size is life/2, so a new bubble of life 20 covers 20 by 20 pixels and shrinks as it
        // ages.
        const RECT dest = BoxAround(WorldToScreen(particle.x, particle.y), static_cast<float>(particle.life) / 2.0f);
        DrawSprite(game.bubbleTexture, particle.colour, dest, {0, 0, 32, 32});
    }
    SpriteEnd();
    game.AgeEffects();
}

void DrawPlayerLabels(const Game& game)
{
    for (int p = 0; p < 2; ++p) {
        if (!game.held[p]) {
            continue;
        }
        const b2Vec2 at = game.held[p]->GetPosition();
        char label[16];
        std::snprintf(label, sizeof label, "%dP", p + 1);
        // "1P" or "2P" centred in a 20-pixel box on the held piece.
        DrawText(g_fontSmall, label, BoxAround(WorldToScreen(at.x, at.y), 10.0f), DT_CENTER_VCENTER, WHITE);
    }
}

void DrawComboCounters(const Game& game)
{
    for (int p = 0; p < 2; ++p) {
        const bool running = game.clearedCount[p] != 0;
        const std::uint32_t sinceClear = game.frame - game.lastClearFrame[p];
        // Shown while a chain runs, with its count, or for 120 frames after the last clear, with
        // lastChain; a count of 0 shows nothing.
        if (!running && sinceClear >= 120) {
            continue;
        }
        const std::int32_t n = running ? game.clearedCount[p] : game.lastChain[p];
        if (n == 0) {
            continue;
        }
        // A settled chain stays for 60 frames after its last clear, then fades.
        std::uint32_t alpha = 255;
        if (!running && sinceClear > 60) {
            // Ninety frames after the clear, alpha is 255 - 30*255/60 = 128.
            alpha = 255 - (sinceClear - 60) * 255 / 60;
        }
        const D3DCOLOR colour = alpha << 24 | (n > 20 ? 0xFF0000u : 0xFFFFFFu);
        char text[32];
        std::snprintf(text, sizeof text, "%d COMBO!!", n);
        // Player 1's count sits at the left of the top box, player 2's at the right; red above 20
        // blocks.
        const int format = p == 0 ? DT_LEFT : DT_RIGHT;
        DrawText(g_fontMiddle, text, {5, 5, 795, 200}, format, colour);
        DrawText(g_fontMiddle, text, {5, 5, 795, 200}, format, colour);
    }
}

// The time left before a running chain settles.
void DrawChainTimers(const Game& game)
{
    SpriteBegin();
    for (int p = 0; p < 2; ++p) {
        if (game.clearedCount[p] == 0 || game.frame >= game.lastClearFrame[p] + 60) {
            continue;
        }
        // 150 pixels right after a clear, shrinking over 60 frames: 30 frames left gives 75.
        // Player 1's bar grows from x 5, player 2's from x 795.
        const auto width = static_cast<std::int32_t>((game.lastClearFrame[p] + 60 - game.frame) * 150 / 60);
        const RECT bar = p == 0 ? RECT{5, 40, 5 + width, 45} : RECT{795 - width, 40, 795, 45};
        DrawSprite(game.maskTexture, WHITE, bar, MASK_TEXEL);
    }
    SpriteEnd();
}

void DrawFill(const Game& game)
{
    // Hidden while the centre line is still growing; a fill of 45.3 prints as 45.30%.
    if (game.frame <= 120) {
        return;
    }
    for (int s = 0; s < 2; ++s) {
        char text[32];
        std::snprintf(text, sizeof text, "%02.2f%%", game.fill[s]);
        DrawText(g_fontMiddle, text, HALF_RECT[s], DT_CENTER, WHITE);
    }
}

// Per player, the banked attack steady and what the running chain would add
// blinking, each less what the opponent's side would cancel.
void DrawAttackColumns(const Game& game)
{
    const std::int32_t pending[2] = {PendingAttack(game, 0), PendingAttack(game, 1)};
    for (int i = 0; i < 2; ++i) {
        // Example: attack[0] 10 less the opponent's pending 4 banks 6; pending[0] 3 less attack[1]
        // 1 leaves 2 coming. When banked is below 1, its shortfall comes off coming, which may
        // then draw nothing.
        std::int32_t banked = game.attack[i] - pending[1 - i];
        std::int32_t coming = std::max(0, pending[i] - game.attack[1 - i]);
        if (banked < 1) {
            coming += banked;
            banked = 0;
        }
        // Over the half that receives the attack.
        const float x = i == 0 ? 25.0f : -25.0f;
        const float last = DrawAttackSquares(x, 28.0f, banked);
        // The coming part shows on frames 15..29 of every 30, drawn on below the banked column.
        if (game.frame % 30 >= 15) {
            DrawAttackSquares(x, last, coming);
        }
    }
}

void DrawComingKinds(const Game& game)
{
    // One column in single player, two otherwise, at x -1.75 and 1.75.
    for (int p = 0; p < (game.mode == SinglePlayer ? 1 : 2); ++p) {
        const float x = p == 0 ? -1.75f : 1.75f;
        for (int k = 0; k < 4; ++k) {
            // The next kind on top, set apart from the rest.
            const float y = k == 0 ? 15.0f : 13.0f - 1.7f * static_cast<float>(k);
            const auto kind = static_cast<int>(game.nextKinds[p][k]);
            // The kind indexes colourTable, so it has to be 0..6.
            DrawSquare(x, y, 0.75f, colourTable[kind]);
            if (g_settings.colourMarks) {
                DrawColourMark(x, y, 0.75f, kind);
            }
        }
    }
}

void DrawCountdown(const Game& game)
{
    if (game.frame <= 120 || game.frame >= 300) {
        return;
    }
    char text[16];
    // Frames 121..180 show 3, 181..240 show 2, 241..299 show 1.
    std::snprintf(text, sizeof text, "%d", static_cast<int>((300 - game.frame) / 60 + 1));
    DrawText(g_fontMiddle, text, WHOLE_PICTURE, DT_CENTER_VCENTER, WHITE);
}

void DrawSurvivalScore(const Game& game)
{
    const bool blinkOn = game.frame % 60 < 30;
    // LEVEL n blinks, 30 frames on and 30 off, from frame 300 to 419.
    if (game.frame >= 300 && game.frame < 420 && blinkOn) {
        char text[32];
        std::snprintf(text, sizeof text, "LEVEL %d", game.level);
        DrawText(g_fontMiddle, text, WHOLE_PICTURE, DT_CENTER_VCENTER, WHITE);
    }
    char scores[32];
    // The high score above the current score, nine digits each.
    std::snprintf(scores, sizeof scores, "%09d\n%09d\n", static_cast<int>(game.highScore),
                  static_cast<int>(game.score));
    DrawText(g_fontMiddle, scores, {500, 100, 800, 600}, DT_LEFT, WHITE);
    // Blinks in step with the level banner while the score beats the best.
    if (game.score > game.highScore && blinkOn) {
        DrawText(g_fontLarge, "HIGH SCORE!!", {400, 300, 750, 600}, DT_CENTER, WHITE);
    }
}

void DrawResult(const Game& game)
{
    DrawDarkening(game);
    if (game.mode != SinglePlayer) {
        for (int s = 0; s < 2; ++s) {
            // Each side is judged alone: a fill under 80 wins, so both sides can win or both lose.
            // Win in red, lose in blue.
            const bool won = game.fill[s] < 80.0f;
            DrawText(g_fontLarge, won ? "WIN!!" : "LOSE...", HALF_RECT[s], DT_CENTER_VCENTER,
                     won ? 0xFFFF0000 : 0xFF0000FF);
        }
    } else if (game.fill[0] >= 80.0f) {
        DrawText(g_fontLarge, "GAME OVER...", WHOLE_PICTURE, DT_CENTER_VCENTER, WHITE);
    }
    if (game.highScoreNotSaved)
        DrawText(g_fontSmall, "THE BEST SCORE COULD NOT BE SAVED", {0, 540, 800, 570}, DT_CENTER_VCENTER, WHITE);
    // Two items: return to the main menu and retry.
    DrawMenu(game, 2, 435);
}

void DrawPause(const Game& game)
{
    DrawDarkening(game);
    DrawMenu(game, 3, 465);
    // The match stands still, so "PAUSE" blinks by the clock.
    if (game.clock % 1000 < 500) {
        DrawText(g_fontLarge, "PAUSE", WHOLE_PICTURE, DT_CENTER_VCENTER, WHITE);
    }
}

}  // namespace

void Game::Draw()
{
    DrawPicture();
    Present();
}

void Game::DrawPicture()
{
    ClearScene(0x00000000);
    // The clear comes first, so a dark blink phase still presents a black picture.
    if (quitFrame != 0 && !QuitFadeShowsScene(*this)) {
        return;
    }
    BeginScene();
    DrawCentreLine(*this);
    for (b2Body* body : blocks) {
        DrawBody(body);
    }
    DrawBody(floorBody);
    DrawBody(wellBody);
    DrawBody(dividerBody);
    DrawEffects(*this);
    DrawPlayerLabels(*this);
    DrawComboCounters(*this);
    DrawChainTimers(*this);
    DrawFill(*this);
    DrawAttackColumns(*this);
    DrawComingKinds(*this);
    DrawCountdown(*this);
    if (mode == SinglePlayer) {
        DrawSurvivalScore(*this);
    }
    // The result appears only once the match has ended and resultShown was set.
    if (gameOverFrame != 0 && resultShown) {
        DrawResult(*this);
    }
    if (paused) {
        DrawPause(*this);
    }
    EndScene();
}

void Game::DrawBody(b2Body* body)
{
    const b2Vec2 at = body->GetPosition();
    // A 24-pixel box around the body's position, shared by all its marks.
    const RECT markBox = BoxAround(WorldToScreen(at.x, at.y), 12.0f);
    for (b2Fixture* shape = body->GetFixtureList(); shape; shape = shape->GetNext()) {
        // Low 32 bits of the fixture's user data; the low byte picks the colour.
        const auto kind = static_cast<std::int64_t>(static_cast<std::uint32_t>(shape->GetUserData().pointer));
        const int colour = static_cast<int>(kind & 0xFF);
        DrawShapeOutline(shape, body->GetTransform(), colourTable[colour]);
        if (g_settings.colourMarks && shape->GetType() == b2Shape::e_polygon) {
            DrawColourMark(*static_cast<const b2PolygonShape*>(shape->GetShape()), body->GetTransform(), colour);
        }
        // Marks sit on the body's position, upright and of one size.
        if (kind & ColourBlastSpecial) {
            SpriteBegin();
            DrawSprite(specialTexture, colourTable[colour], markBox, {64, 0, 127, 63});
            SpriteEnd();
        } else if (kind & TimedBomb) {
            for (const BombRecord& bomb : bombs) {
                if (bomb.body != body) {
                    continue;
                }
                // Seconds rounded up: fuse 1140 shows 20, fuse 59 shows 1. The smaller font from
                // 10 up, red at 3 and below.
                const int seconds = bomb.fuse / 60 + 1;
                char text[16];
                std::snprintf(text, sizeof text, "%d", seconds);
                DrawText(seconds < 10 ? g_fontMiddle : g_fontSmall, text, markBox, DT_CENTER_VCENTER,
                         seconds < 4 ? RED : WHITE);
                // A body has at most one bomb record to show.
                break;
            }
        } else if (kind & PaintSpecial) {
            SpriteBegin();
            // Paint marks come from the lower row, one 64-pixel cell per colour: colour 2 uses x
            // 64..127.
            DrawSprite(specialTexture, WHITE, markBox, {64 * (colour - 1), 64, 64 * colour - 1, 127});
            SpriteEnd();
        }
    }
}

void Game::DrawShapeOutline(b2Fixture* shape, const b2Transform& pose, std::uint32_t colour)
{
    if (shape->GetType() != b2Shape::e_polygon) {
        return;
    }
    const auto* polygon = static_cast<const b2PolygonShape*>(shape->GetShape());
    const int n = polygon->m_count;
    // Each edge runs from vertex d-1 to vertex d mod n; with four vertices: 0-1, 1-2, 2-3, 3-0.
    for (int d = 1; d <= n; ++d) {
        const b2Vec2 from = b2Mul(pose, polygon->m_vertices[d - 1]);
        const b2Vec2 to = b2Mul(pose, polygon->m_vertices[d % n]);
        DrawLine(colour, from.x, from.y, 0, to.x, to.y, 0);
    }
}
