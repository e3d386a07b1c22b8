#include "game/shell/launch_options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "game/net/net_address.h"

namespace {

// ADDRESS or ADDRESS:PORT, the port 1 to 65535: a port mistyped is said at
// once rather than after a join that can never answer. No description: the
// help would add it to the option's own ADDRESS[:PORT].
CLI::Validator AddressAndPort()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::string why;
            return ParseNetAddress(text, &why) ? std::string() : why;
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
                                                          ? DEFAULT_PORT
                                                          : static_cast<std::uint16_t>(port[0]);
                               },
                               "Wait for a player online on PORT (default " + std::to_string(DEFAULT_PORT) + ")")
                           ->expected(0, 1)
                           ->check(CLI::Range(1, 65535))
                           ->type_name("[PORT]");
    app.add_option("--join", options.join, "Join a player online at ADDRESS[:PORT] (IPv4)")
        ->type_name("ADDRESS[:PORT]")
        ->check(AddressAndPort())
        ->excludes(host)
        ->excludes(replay);
    replay->excludes(host);
    // Also for HOST on the ONLINE screen, so it is not tied to --host.
    app.add_flag("--no-port-mapping", options.noPortMapping, "When hosting, ask no router to open the port")
        ->excludes(replay);
    app.add_flag("--lockstep", options.lockstep,
                 "Online, play in lockstep: own keys wait for the other's, later by the distance between you, "
                 "instead of answering at once (both players should choose it)")
        ->excludes(replay);
}
