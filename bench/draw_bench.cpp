// The cost of one picture of the match: Game::Draw of a full well with
// bubbles flying, a running combo, a banked attack and a few marked blocks.
// Reports the CPU time per picture and the renderer calls per picture, with
// the software renderer on a surface and, when a display is there (DISPLAY
// set, e.g. Xvfb), with the OpenGL renderer on a hidden window.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/settings/settings.h"
#include "bench/full_well.h"
#include "game/match/game.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/lines.h"
#include "game/scene/scene.h"

namespace {

// Both halves stacked just under the losing fill: 122 blocks each, a few of
// them special, a bomb and a held piece each.
std::unique_ptr<OwnedMatch> FullWell()
{
    auto match = NewMatch(TwoPlayers, 1);
    Game* game = &match->game;
    for (float sideX : {-19.0f, 4.5f}) {
        for (int i = 0; i < 122; ++i) {
            const int row = i / 8;
            const int column = i % 8;
            std::int64_t kind = 1 + (row + column) % 4;
            if (i % 40 == 7) {
                kind |= i % 80 == 7 ? ColourBlastSpecial : PaintSpecial;
            }
            game->CreateBlock(kind, 2.0f, 1.0f, 0.1f * column, sideX + 2.05f * column, -9.0f + 2.05f * row);
        }
        b2Body* bomb = game->CreateBlock(TimedBomb, 2.0f, 1.0f, 0.0f, sideX + 8.0f, 24.0f);
        game->bombs.push_back({500, bomb});
    }
    game->frame = 1000;
    game->DropPiece(0);
    game->DropPiece(1);
    game->MeasureFill();
    game->clearedCount[0] = 12;
    game->hitCount[0] = 2;
    game->clearedKinds[0] = 1u << 3;
    game->lastClearFrame[0] = game->frame - 10;
    game->attack[1] = 40;
    return match;
}

// Draws the well over and over; a burst of bubbles starts every picture, so
// about 20 bursts are flying at a time.
// The arguments are the thick-line switch and the colour marks.
void DrawFullWell(benchmark::State& state)
{
    g_thickLines = state.range(0) != 0;
    g_settings.colourMarks = state.range(1) != 0;
    g_settings.effectNum = 8;
    CreateFonts();
    SetCamera(0, 10, -50, 0, 10, 0, 0, 1, 0);
    auto match = FullWell();
    Game* game = &match->game;
    for (int i = 0; i < 25; ++i) {
        game->SpawnEffect(1 + i % 4, -15.0f + 1.2f * static_cast<float>(i), 5.0f);
        game->Draw();
    }
    ResetDrawCallCount();
    int burst = 0;
    for (auto _ : state) {
        game->SpawnEffect(1 + burst % 4, -15.0f + 1.2f * static_cast<float>(burst % 25), 5.0f);
        ++burst;
        game->Draw();
    }
    state.counters["draw_calls"] =
        benchmark::Counter(static_cast<double>(DrawCallCount()), benchmark::Counter::kAvgIterations);
    state.counters["blocks"] = static_cast<double>(game->blocks.size());
    state.counters["bubbles"] = static_cast<double>(game->effects.size());
    match.reset();
    ReleaseGraphics();
}

void BM_DrawSoftware(benchmark::State& state)
{
    if (InitHeadlessGraphics() != 1) {
        state.SkipWithError("no software renderer");
        return;
    }
    DrawFullWell(state);
}

void BM_DrawOpenGL(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: set DISPLAY (e.g. Xvfb :99)");
        return;
    }
    // The pictures' own cost, not the wait for the display.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("TOVRENIX", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          SCREEN_WIDTH, SCREEN_HEIGHT, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    WindowHandle handle{nullptr, window};
    g_hwnd = &handle;
    SDL_RendererInfo info{};
    if (!window || InitGraphics(true) != 1 || SDL_GetRendererInfo(g_renderer, &info) != 0 ||
        std::string(info.name) != "opengl") {
        state.SkipWithError("no OpenGL renderer");
    } else {
        DrawFullWell(state);
    }
    ReleaseGraphics();
    g_hwnd = nullptr;
    if (window) {
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

BENCHMARK(BM_DrawSoftware)
    ->ArgNames({"thick", "marks"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOpenGL)
    ->ArgNames({"thick", "marks"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
