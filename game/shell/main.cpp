// TOVRENIX: the game program.
#include <CLI/CLI.hpp>

#include <filesystem>

#include "common/cli/command_line.h"
#include "game/shell/launch_options.h"
#include "game/shell/replay_viewer.h"
#include "game/shell/scene.h"
#include "game/shell/shell.h"
#include "game/shell/working_folder.h"

int main(int argc, char** argv)
{
    CLI::App app("TOVRENIX: a two-player block puzzle of rigid bodies.", "tovrenix");
    LaunchOptions options;
    AddLaunchOptions(app, options);
    if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
        return *status;

    // A replay named on the command line is found from where the game was started.
    if (!options.replay.empty())
        options.replay = std::filesystem::absolute(options.replay).string();
    EnterWorkingFolder();
    RegisterExitHandlers();
    if (!options.replay.empty())
        return WatchReplay(options.replay, options);
    if (!CreateMainWindow())
        return 1;
    StartUp(options);
    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
    RunFrameLoop();
    EndScenes();
    return 0;
}
