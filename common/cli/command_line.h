#pragma once
// The one command-line rule of every program: --help and --version print to
// stdout and end the program with 0; anything the program does not know
// prints the usage on stderr and ends it with 2.
#include <optional>

namespace CLI {
class App;
}

// Command-line failures end a program with this status.
inline constexpr int USAGE_EXIT_STATUS = 2;

// Adds --version to app (named by its name), parses argv and reports the
// result. Empty when the program should run on; otherwise the status main
// returns, the help, version or usage already printed.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv);
