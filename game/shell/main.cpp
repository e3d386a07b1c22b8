// TOVRENIX: the game program.
#include <CLI/CLI.hpp>

#include "common/cli/command_line.h"
#include "game/shell/launch_options.h"
#include "game/shell/scene.h"
#include "game/shell/shell.h"

int main(int argc, char** argv)
{
    CLI::App app("TOVRENIX: a two-player block puzzle of rigid bodies.", "tovrenix");
    LaunchOptions options;
    AddLaunchOptions(app, options);
    if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
        return *status;

    RegisterExitHandlers();
    if (!CreateMainWindow())
        return 1;
    StartUp(options);
    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
    RunFrameLoop();
    EndScenes();
    return 0;
}
