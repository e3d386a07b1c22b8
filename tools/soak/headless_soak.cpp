// tovrenix-headless-soak: one hour of demo play (216 000 updates), drawn with
// the software renderer after every update as the frame loop does. Prints the
// resident memory at every tenth of the run and fails when the figure at the
// end differs from the one at 10 % by more than 5 %.
#include <SDL.h>

#include <cmath>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "common/cli/command_line.h"
#include "game/match/game.h"
#include "game/platform/frame_clock.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "tools/soak/resident_memory.h"

namespace {

constexpr long HOUR_OF_UPDATES = 60L * 60 * 60;
constexpr double ALLOWED_GROWTH = 0.05;

}  // namespace

// Run from the folder holding the assets.
int main(int argc, char** argv)
{
    CLI::App app("An hour of demo play drawn in software; fails if memory grows over 5 %.",
                 "tovrenix-headless-soak");
    long updates = HOUR_OF_UPDATES;
    app.add_option("updates", updates, "Updates to run (default an hour's)")->check(CLI::Range(10L, 1L << 30));
    if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
        return *status;
    if (InitHeadlessGraphics() != 1) {
        std::fprintf(stderr, "tovrenix-headless-soak: no software renderer (%s)\n", SDL_GetError());
        return 1;
    }
    CreateFonts();
    long atTenth = 0;
    long atEnd = 0;
    {
        MatchContext context;
        Game game(context);
        game.Init(MakeStart(Demo, context, 0));
        FrameClock clock;
        FrameInput input;
        const Uint64 start = SDL_GetPerformanceCounter();
        for (long i = 1; i <= updates; ++i) {
            input.clock = clock.Now();
            game.Update(input);
            clock.Advance();
            game.Draw();
            if (i % (updates / 10) == 0 || i == updates) {
                const long rss = ResidentKiB();
                const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                                       static_cast<double>(SDL_GetPerformanceFrequency());
                std::printf("update %ld rss_kib %ld effects %zu blocks %zu seconds %.1f\n", i, rss,
                            game.effects.size(), game.blocks.size(), seconds);
                std::fflush(stdout);
                if (i == updates / 10)
                    atTenth = rss;
                atEnd = rss;
            }
        }
    }
    ReleaseGraphics();
    const double growth = static_cast<double>(atEnd - atTenth) / static_cast<double>(atTenth);
    std::printf("rss_at_10%% %ld rss_at_100%% %ld growth %.2f%%\n", atTenth, atEnd, growth * 100.0);
    return atTenth > 0 && std::fabs(growth) <= ALLOWED_GROWTH ? 0 : 1;
}
