#pragma once
// What the command line asks of one run of the game, on top of config.ini.
#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

struct LaunchOptions {
    // --windowed or --fullscreen: overrides config.ini's WINDOWED for this run.
    std::optional<bool> windowed;
    // --replay FILE: watch the replay in FILE instead of playing.
    std::string replay;
    // --host [PORT]: wait for a player online on this port.
    std::optional<std::uint16_t> hostPort;
    // --join ADDRESS[:PORT]: join a host online.
    std::string join;
    // --no-port-mapping: the host asks no router to open its port.
    bool noPortMapping = false;
    // --lockstep: online, wait for the other's input instead of playing own
    // keys at once on a guess of his (rollback).
    bool lockstep = false;
};

// Adds the game's own options to app; parsing it fills options.
void AddLaunchOptions(CLI::App& app, LaunchOptions& options);
