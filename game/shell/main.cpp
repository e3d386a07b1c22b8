// TOVRENIX: the game program.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/cli/command_line.h"
#include "game/net/net_address.h"
#include "game/online/online_menu.h"
#include "game/online/online_play.h"
#include "game/replay/replay_file.h"
#include "game/replay_screens/replay_viewer_screen.h"
#include "game/shell/launch_options.h"
#include "game/scene/scene.h"
#include "game/shell/shell.h"
#include "game/shell/working_folder.h"

namespace {

// The request of --host [PORT] or --join ADDRESS[:PORT].
OnlineRequest OnlineRequestFrom(const LaunchOptions& options)
{
    OnlineRequest request;
    request.lockstep = options.lockstep;
    if (options.hostPort) {
        request.port = *options.hostPort;
        request.mapPort = !options.noPortMapping;
        return request;
    }
    // The command line has checked it.
    std::string why;
    const NetAddress address = ParseNetAddress(options.join, &why).value();
    request.address = address.host;
    request.port = address.port;
    return request;
}

}  // namespace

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
    if (!options.replay.empty()) {
        // A file that cannot be watched is said before any window opens.
        std::string error;
        if (!LoadReplay(options.replay, &error)) {
            std::fprintf(stderr, "TOVRENIX: %s\n", error.c_str());
            return 1;
        }
    }
    if (!CreateMainWindow())
        return 1;
    StartUp(options);
    g_hostChoice.mapPort = !options.noPortMapping;
    g_onlineRequest.lockstep = options.lockstep;
    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
    if (!options.replay.empty()) {
        g_replayToWatch = options.replay;
        g_nextSceneArg = ViewerAlone;
        g_nextScene = ReplayViewerScene;
    } else if (options.hostPort || !options.join.empty()) {
        g_onlineRequest = OnlineRequestFrom(options);
        g_nextScene = OnlineScene;
    }
    RunFrameLoop();
    SaveWindowSize();
    EndScenes();
    return options.replay.empty() ? 0 : g_viewerExitStatus;
}
