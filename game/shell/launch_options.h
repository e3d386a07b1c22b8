#pragma once
// What the command line asks of one run of the game, on top of config.ini.
#include <optional>

namespace CLI {
class App;
}

struct LaunchOptions {
    // --windowed or --fullscreen: overrides config.ini's WINDOWED for this run.
    std::optional<bool> windowed;
};

// Adds the game's own options to app; parsing it fills options.
void AddLaunchOptions(CLI::App& app, LaunchOptions& options);
