#include "game/shell/launch_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// ADDRESS or ADDRESS:PORT, the port 1 to 65535: a port mistyped is said at
// once rather than after a join that can never answer. No description: the
// help would add it to the option's own ADDRESS[:PORT].
CLI::Validator AddressAndPort()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::size_t colon = text.rfind(':');
            if (text.empty() || colon == 0)
                return "needs an address";
            if (colon == std::string::npos)
                return {};
            const std::string port = text.substr(colon + 1);
            const bool digits = !port.empty() && port.size() <= 5 &&
                                std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535)
                return "the port must be a number from 1 to 65535";
            return {};
        },
        "", "ADDRESS[:PORT]");
}

}  // namespace

void AddLaunchOptions(CLI::App& app, LaunchOptions& options)
{
    CLI::Option* windowed = app.add_flag_callback(
        "--windowed", [&options] { options.windowed = true; }, "Play in a window this time, whatever config.ini says");
    CLI::Option* fullscreen = app.add_flag_callback(
        "--fullscreen", [&options] { options.windowed = false; }, "Play full screen this time, whatever config.ini says");
    windowed->excludes(fullscreen);
    CLI::Option* replay = app.add_option("--replay", options.replay,
                                         "Watch the replay in FILE: F2 pauses, holding Tab plays 4x, Escape quits")
                              ->type_name("FILE.tvr");

    CLI::Option* host = app.add_option_function<std::vector<int>>(
                               "--host",
                               [&options](const std::vector<int>& port) {
                                   // Given bare, the parser hands over no value or a 0.
                                   options.hostPort = port.empty() || port[0] == 0
                                                          ? DEFAULT_ONLINE_PORT
                                                          : static_cast<std::uint16_t>(port[0]);
                               },
                               "Wait for a player online on PORT (default 27461)")
                           ->expected(0, 1)
                           ->check(CLI::Range(1, 65535))
                           ->type_name("[PORT]");
    app.add_option("--join", options.join, "Join a player online at ADDRESS[:PORT] (IPv4)")
        ->type_name("ADDRESS[:PORT]")
        ->check(AddressAndPort())
        ->excludes(host)
        ->excludes(replay);
    replay->excludes(host);
    app.add_flag("--no-port-mapping", options.noPortMapping, "When hosting, ask no router to open the port")
        ->needs(host);
}
