// tovrenix-sim: plays one match with no window and no sound and prints one
// JSON line describing where it ended. The same arguments give the same line
// (us_per_update aside), with or without pictures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"
#include "game/platform/random.h"

namespace {

// A picture to save once this many updates have run.
struct Shot {
    long update = 0;
    std::string file;
};

struct Options {
    int mode = Demo;
    std::uint32_t seed = 1;
    long updates = 3600;
    bool startKeys[5] = {};  // '1'..'5'
    int iterations = -1;
    bool cpuLeft = false;
    bool cpuRight = false;
    std::string workdir;
    std::vector<Shot> shots;
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: tovrenix-sim [--workdir DIR] [--mode 0-3] [--seed N] [--updates N]\n"
                 "       [--blast4] [--triangles] [--no-specials] [--speed2] [--skip-to-pressure]\n"
                 "       [--iterations N] [--cpu-left] [--cpu-right] [--shot N:FILE.png]...\n");
    std::exit(2);
}

// "N:FILE" with N at least 1 and a file name.
Shot ParseShot(const char* text)
{
    char* end = nullptr;
    const long update = std::strtol(text, &end, 10);
    if (end == text || *end != ':' || end[1] == '\0' || update < 1)
        Usage();
    return {update, end + 1};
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
        else if (!std::strcmp(arg, "--shot"))
            options.shots.push_back(ParseShot(value()));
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
    for (const Shot& shot : options.shots) {
        if (shot.update > options.updates)
            Usage();
    }
    return options;
}

// One frame of the match as the frame loop runs it, on a clock that moves 1/60 s.
void RunUpdate(Game& game)
{
    game.Update();
    AdvanceManualClock(1000.0 / 60.0);
}

// Draws the picture as the frame loop does after every update, so that the
// bubbles fly and fade as in the game, and saves the shots due now. Drawing
// changes nothing of the match. False when a picture could not be saved.
bool DrawAndShoot(Game& game, long updatesDone, const std::vector<Shot>& shots)
{
    game.Draw();
    bool saved = true;
    for (const Shot& shot : shots) {
        if (shot.update == updatesDone && SavePicture(shot.file.c_str()) != 1) {
            std::fprintf(stderr, "tovrenix-sim: cannot write %s\n", shot.file.c_str());
            saved = false;
        }
    }
    return saved;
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
    // Before the match loads its pictures, which need the renderer.
    const bool drawing = !options.shots.empty();
    if (drawing) {
        if (InitHeadlessGraphics() != 1) {
            std::fprintf(stderr, "tovrenix-sim: no software renderer (%s)\n", SDL_GetError());
            return 1;
        }
        CreateFonts();
    }

    // The start options are keys held while the match starts, as in the game.
    for (int k = 0; k < 5; ++k)
        SetKeyState('1' + k, options.startKeys[k]);
    Game game;
    game.Init(options.mode);
    ResetKeyStates();
    game.cpu[0] = game.cpu[0] || options.cpuLeft;
    game.cpu[1] = game.cpu[1] || options.cpuRight;

    long matches = 0;
    bool allSaved = true;
    // Only the updates are timed, so that pictures leave the figure alone.
    std::chrono::steady_clock::duration updating{};
    for (long i = 0; i < options.updates; ++i) {
        const bool wasEnding = game.gameOverFrame != 0;
        const bool wasShown = game.resultShown;
        const auto start = std::chrono::steady_clock::now();
        RunUpdate(game);
        updating += std::chrono::steady_clock::now() - start;
        // A result menu coming up, or a match reset once it ended (demo restart, level clear).
        if ((!wasShown && game.resultShown) || (wasEnding && game.gameOverFrame == 0))
            ++matches;
        if (drawing)
            allSaved = DrawAndShoot(game, i + 1, options.shots) && allSaved;
        else
            game.AgeEffects();  // as the picture would; no key reaches the sim, so no quit fade skips one
    }
    const double seconds = std::chrono::duration<double>(updating).count();

    std::printf("{\"mode\":%d,\"seed\":%u,\"updates\":%ld,\"frame\":%u,\"blocks\":%zu,\"fill\":[%.3f,%.3f],"
                "\"score\":%u,\"level\":%d,\"gameOverFrame\":%u,\"resultShown\":%s,\"matches\":%ld,"
                "\"effects\":%zu,\"hash\":\"%016llx\",\"us_per_update\":%.2f}\n",
                game.mode, options.seed, options.updates, game.frame, game.blocks.size(), game.fill[0], game.fill[1],
                game.score, game.level, game.gameOverFrame, game.resultShown ? "true" : "false", matches,
                game.effects.size(),
                static_cast<unsigned long long>(HashBodies(*game.world)),
                options.updates > 0 ? seconds * 1e6 / static_cast<double>(options.updates) : 0.0);
    if (drawing)
        ReleaseGraphics();
    return allSaved ? 0 : 1;
}
