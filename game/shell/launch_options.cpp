#include "game/shell/launch_options.h"

#include <CLI/CLI.hpp>

void AddLaunchOptions(CLI::App& app, LaunchOptions& options)
{
    CLI::Option* windowed = app.add_flag_callback(
        "--windowed", [&options] { options.windowed = true; }, "Play in a window this time, whatever config.ini says");
    CLI::Option* fullscreen = app.add_flag_callback(
        "--fullscreen", [&options] { options.windowed = false; }, "Play full screen this time, whatever config.ini says");
    windowed->excludes(fullscreen);
}
