// tovrenix-sim: plays one match with no window and no sound and prints one
// JSON line describing where it ended. The same arguments give the same line
// (us_per_update aside).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/platform/messages.h"
#include "game/platform/random.h"

namespace {

struct Options {
    int mode = Demo;
    std::uint32_t seed = 1;
    long updates = 3600;
    bool startKeys[5] = {};  // '1'..'5'
    int iterations = -1;
    bool cpuLeft = false;
    bool cpuRight = false;
    std::string workdir;
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: tovrenix-sim [--workdir DIR] [--mode 0-3] [--seed N] [--updates N]\n"
                 "       [--blast4] [--triangles] [--no-specials] [--speed2] [--skip-to-pressure]\n"
                 "       [--iterations N] [--cpu-left] [--cpu-right]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    static const char* const startKeyNames[5] = {"--blast4", "--triangles", "--no-specials", "--speed2",
                                                 "--skip-to-pressure"};
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                Usage();
            return argv[++i];
        };
        bool known = true;
        if (!std::strcmp(arg, "--mode"))
            options.mode = std::atoi(value());
        else if (!std::strcmp(arg, "--seed"))
            options.seed = static_cast<std::uint32_t>(std::strtoul(value(), nullptr, 10));
        else if (!std::strcmp(arg, "--updates"))
            options.updates = std::atol(value());
        else if (!std::strcmp(arg, "--iterations"))
            options.iterations = std::atoi(value());
        else if (!std::strcmp(arg, "--workdir"))
            options.workdir = value();
        else if (!std::strcmp(arg, "--cpu-left"))
            options.cpuLeft = true;
        else if (!std::strcmp(arg, "--cpu-right"))
            options.cpuRight = true;
        else
            known = false;
        for (int k = 0; k < 5 && !known; ++k) {
            if (!std::strcmp(arg, startKeyNames[k]))
                known = options.startKeys[k] = true;
        }
        if (!known)
            Usage();
    }
    if (options.mode < TwoPlayers || options.mode > Demo || options.updates < 0)
        Usage();
    return options;
}

// One frame of the match as the frame loop runs it, on a clock that moves 1/60 s.
void RunUpdate(Game& game)
{
    game.Update();
    AdvanceManualClock(1000.0 / 60.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    if (!options.workdir.empty()) {
        std::error_code error;
        std::filesystem::current_path(options.workdir, error);
        if (error) {
            std::fprintf(stderr, "tovrenix-sim: cannot enter %s: %s\n", options.workdir.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    if (options.iterations > 0)
        g_settings.iterations = options.iterations;
    SeedRandom(options.seed);
    UseManualClock(0);

    // The start options are keys held while the match starts, as in the game.
    for (int k = 0; k < 5; ++k)
        SetKeyState('1' + k, options.startKeys[k]);
    Game game;
    game.Init(options.mode);
    ResetKeyStates();
    game.cpu[0] = game.cpu[0] || options.cpuLeft;
    game.cpu[1] = game.cpu[1] || options.cpuRight;

    long matches = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < options.updates; ++i) {
        const bool wasEnding = game.gameOverFrame != 0;
        const bool wasShown = game.resultShown;
        RunUpdate(game);
        // A result menu coming up, or a match reset once it ended (demo restart, level clear).
        if ((!wasShown && game.resultShown) || (wasEnding && game.gameOverFrame == 0))
            ++matches;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("{\"mode\":%d,\"seed\":%u,\"updates\":%ld,\"frame\":%u,\"blocks\":%zu,\"fill\":[%.3f,%.3f],"
                "\"score\":%u,\"level\":%d,\"gameOverFrame\":%u,\"resultShown\":%s,\"matches\":%ld,"
                "\"hash\":\"%016llx\",\"us_per_update\":%.2f}\n",
                game.mode, options.seed, options.updates, game.frame, game.blocks.size(), game.fill[0], game.fill[1],
                game.score, game.level, game.gameOverFrame, game.resultShown ? "true" : "false", matches,
                static_cast<unsigned long long>(HashBodies(*game.world)),
                options.updates > 0 ? seconds * 1e6 / static_cast<double>(options.updates) : 0.0);
    return 0;
}
