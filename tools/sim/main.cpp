// tovrenix-sim: plays one match with no window and no sound and prints one
// JSON line describing where it ended. The same arguments give the same line
// (us_per_update aside), with or without pictures. It can record the match as
// a replay, or play a replay and check it against the hashes it holds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <SDL.h>

#include "common/cli/command_line.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/match/high_score.h"
#include "game/net/net_address.h"
#include "game/platform/fonts.h"
#include "game/platform/frame_clock.h"
#include "game/platform/graphics.h"
#include "game/replay/match_run.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_player.h"
#include "tools/sim/online.h"
#include "tools/sim/sim_options.h"

namespace {

// "N:FILE" with N at least 1 and a file name; empty when the text is not one.
std::optional<Shot> ParseShot(const std::string& text)
{
    char* end = nullptr;
    const long update = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ':' || end[1] == '\0' || update < 1)
        return std::nullopt;
    return Shot{update, end + 1};
}

// Fills options from argv; a status to end with when the command line asks
// for help or is wrong.
std::optional<int> Parse(int argc, char** argv, Options& options)
{
    CLI::App app("Plays one match with no window and no sound and prints one JSON line.", "tovrenix-sim");
    app.add_option("--workdir", options.workdir, "Work in DIR (assets, score.dat)")->type_name("DIR");
    // A replay brings its own match: none of the options that make one go with it.
    std::vector<CLI::Option*> matchOptions;
    matchOptions.push_back(app.add_option("--mode", options.mode, "0 two players, 1 versus computer, 2 survival, 3 demo")
                               ->check(CLI::Range(static_cast<int>(TwoPlayers), static_cast<int>(Demo))));
    matchOptions.push_back(app.add_option("--seed", options.seed, "Seed of the random generator"));
    matchOptions.push_back(
        app.add_option("--updates", options.updates, "Updates to run")->check(CLI::NonNegativeNumber));
    static const char* const startKeyNames[OPTION_KEY_COUNT] = {"--blast4", "--triangles", "--no-specials",
                                                                "--speed2", "--skip-to-pressure"};
    for (int k = 0; k < OPTION_KEY_COUNT; ++k)
        matchOptions.push_back(app.add_flag(startKeyNames[k], options.startKeys[k],
                                            "Start option: key " + std::to_string(k + 1) + " held"));
    matchOptions.push_back(
        app.add_option("--iterations", options.iterations, "Solver iterations per step (above 0)"));
    matchOptions.push_back(app.add_flag("--cpu-left", options.cpuLeft, "The computer plays the left half"));
    matchOptions.push_back(app.add_flag("--cpu-right", options.cpuRight, "The computer plays the right half"));
    matchOptions.push_back(
        app.add_option("--record", options.record, "Write the match's replay to FILE")->type_name("FILE.tvr"));
    CLI::Option* replay = app.add_option("--replay", options.replay,
                                         "Play the replay in FILE instead, checking every hash it holds; exit 1 "
                                         "when the match goes otherwise")
                              ->type_name("FILE.tvr");
    for (CLI::Option* option : matchOptions)
        replay->excludes(option);
    app.add_flag("--colour-marks", options.colourMarks, "Draw a mark of its colour inside every block");
    std::vector<std::string> shots;
    const CLI::Validator shotText(
        [](std::string& text) { return ParseShot(text) ? std::string() : "needs N:FILE.png with N at least 1"; },
        "");
    app.add_option("--shot", shots, "Save the picture after update N as FILE.png (repeatable)")
        ->check(shotText)
        ->type_name("N:FILE.png")
        ->allow_extra_args(false);
    app.add_option("--host", options.hostPort, "Online: wait for a player on PORT (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->type_name("PORT");
    app.add_option("--join", options.join, "Online: join the host at ADDRESS[:PORT]")
        ->type_name("ADDRESS[:PORT]")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string why;
                return ParseNetAddress(text, &why) ? std::string() : why;
            },
            ""))
        ->excludes("--host");
    app.add_option("--input-seed", options.inputSeed, "Online: this player presses his keys in a pattern of seed N")
        ->type_name("N");
    app.add_flag("--lockstep", options.lockstep,
                 "Online: wait for the other's input, sent some frames ahead, instead of playing own keys at once "
                 "and going back when a guess of his proved wrong");
    app.callback([&options, &shots, &app] {
        // Online both sides play a two-player match; a computer player would
        // be one side's alone.
        const bool online = options.hostPort >= 0 || !options.join.empty();
        if (online && (options.cpuLeft || options.cpuRight))
            throw CLI::ValidationError("--cpu-left/--cpu-right", "not in an online match");
        options.randomInput = app.count("--input-seed") > 0;
        for (const std::string& text : shots) {
            options.shots.push_back(*ParseShot(text));
            if (options.replay.empty() && options.shots.back().update > options.updates)
                throw CLI::ValidationError("--shot", "update " + text + " is never reached");
        }
    });
    return ParseCommandLine(app, argc, argv);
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

void PrintLine(const Game& game, std::uint32_t seed, long updates, long matches, double seconds)
{
    std::printf("{\"mode\":%d,\"seed\":%u,\"updates\":%ld,\"frame\":%u,\"blocks\":%zu,\"fill\":[%.3f,%.3f],"
                "\"score\":%u,\"level\":%d,\"gameOverFrame\":%u,\"resultShown\":%s,\"matches\":%ld,"
                "\"effects\":%zu,\"hash\":\"%016llx\",\"us_per_update\":%.2f}\n",
                game.mode, seed, updates, game.frame, game.blocks.size(), game.fill[0], game.fill[1], game.score,
                game.level, game.gameOverFrame, game.resultShown ? "true" : "false", matches, game.effects.size(),
                static_cast<unsigned long long>(HashBodies(*game.world)),
                updates > 0 ? seconds * 1e6 / static_cast<double>(updates) : 0.0);
}

// Counts the matches of a run: a result menu coming up, or a match reset once
// it ended (demo restart, level clear).
class MatchCounter {
public:
    void Before(const Game& game)
    {
        wasEnding = game.gameOverFrame != 0;
        wasShown = game.resultShown;
    }
    void After(const Game& game)
    {
        if ((!wasShown && game.resultShown) || (wasEnding && game.gameOverFrame == 0))
            ++matches;
    }
    long matches = 0;

private:
    bool wasEnding = false;
    bool wasShown = false;
};

using Clock = std::chrono::steady_clock;

int RunMatch(const Options& options, bool drawing)
{
    MatchContext context;
    context.random.state = options.seed;
    context.settings = PlaySettingsOf(g_settings);
    if (options.iterations > 0)
        context.settings.iterations = options.iterations;
    context.highScore = ReadBestScore();
    StartState start;
    start.mode = options.mode;
    start.context = context;
    // The start options are keys held while the match starts, as in the game.
    for (int k = 0; k < OPTION_KEY_COUNT; ++k)
        start.keys[FIRST_OPTION_KEY + k] = options.startKeys[k];
    ComputerPlayersOf(options.mode, start.cpu);
    start.cpu[0] = start.cpu[0] || options.cpuLeft;
    start.cpu[1] = start.cpu[1] || options.cpuRight;
    MatchRun run(context, start, !options.record.empty());
    Game& game = run.Match();

    FrameClock clock(start.clock);
    FrameInput input;
    MatchCounter counter;
    bool allSaved = true;
    // Only the updates are timed, so that pictures leave the figure alone.
    Clock::duration updating{};
    for (long i = 0; i < options.updates; ++i) {
        counter.Before(game);
        const auto began = Clock::now();
        input.clock = clock.Now();
        run.Step(input);
        clock.Advance();
        updating += Clock::now() - began;
        counter.After(game);
        if (drawing)
            allSaved = DrawAndShoot(game, i + 1, options.shots) && allSaved;
        else
            game.AgeEffects();  // as the picture would
    }
    PrintLine(game, options.seed, options.updates, counter.matches, std::chrono::duration<double>(updating).count());
    if (run.Recording()) {
        input.clock = clock.Now();
        std::string error;
        if (!WriteReplayFile(options.record, run.Finish(input), &error)) {
            std::fprintf(stderr, "tovrenix-sim: cannot write the replay %s\n", error.c_str());
            return 1;
        }
    }
    return allSaved ? 0 : 1;
}

// Plays a replay and checks it: 0 only when every stored hash agrees.
int RunReplay(const Options& options, bool drawing)
{
    std::string error;
    const std::optional<Replay> replay = LoadReplay(options.replay, &error);
    if (!replay) {
        std::fprintf(stderr, "tovrenix-sim: %s\n", error.c_str());
        return 1;
    }
    ReplayPlayer player(*replay);
    Game& game = player.Match();
    MatchCounter counter;
    bool allSaved = true;
    Clock::duration updating{};
    for (;;) {
        counter.Before(game);
        const auto began = Clock::now();
        const bool updated = player.Step();
        updating += Clock::now() - began;
        if (!updated)
            break;
        counter.After(game);
        if (drawing)
            allSaved = DrawAndShoot(game, player.UpdatesDone(), options.shots) && allSaved;
        else
            game.AgeEffects();
    }
    PrintLine(game, replay->start.context.random.state, player.UpdatesDone(), counter.matches,
              std::chrono::duration<double>(updating).count());
    if (player.DivergedAfter() >= 0) {
        const std::string elsewhere = player.RecordedElsewhere();
        std::fprintf(stderr,
                     "tovrenix-sim: %s diverged from its recording: the world differs after update %lld "
                     "(it last agreed after update %u)%s%s\n",
                     options.replay.c_str(), static_cast<long long>(player.DivergedAfter()), player.LastAgreed(),
                     elsewhere.empty() ? "" : "; ", elsewhere.c_str());
        return 1;
    }
    return allSaved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> status = Parse(argc, argv, options))
        return *status;
    if (!options.workdir.empty()) {
        std::error_code error;
        std::filesystem::current_path(options.workdir, error);
        if (error) {
            std::fprintf(stderr, "tovrenix-sim: cannot enter %s: %s\n", options.workdir.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    // Pictures only: the marks change nothing of a match.
    g_settings.colourMarks = options.colourMarks;
    if (options.hostPort >= 0 || !options.join.empty())
        return RunOnline(options);
    // Before the match loads its pictures, which need the renderer.
    const bool drawing = !options.shots.empty();
    if (drawing) {
        if (InitHeadlessGraphics() != 1) {
            std::fprintf(stderr, "tovrenix-sim: no software renderer (%s)\n", SDL_GetError());
            return 1;
        }
        CreateFonts();
    }
    const int status = options.replay.empty() ? RunMatch(options, drawing) : RunReplay(options, drawing);
    if (drawing)
        ReleaseGraphics();
    return status;
}
