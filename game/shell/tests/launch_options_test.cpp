/*
 * Tests the command-line options as the game parses them: which argument lists pass, which end
 * with USAGE_EXIT_STATUS, and what LaunchOptions holds afterwards. It covers the window or
 * full-screen choice, the replay file, hosting or joining one address, and the help text.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <vector>

#include "common/cli/command_line.h"
#include "game/net/session.h"
#include "game/shell/launch_options.h"

namespace {

// Parses args as the game would: the status to end with, if any.
std::optional<int> Parse(std::vector<const char*> args, LaunchOptions& options)
{
    CLI::App app("", "tovrenix");
    AddLaunchOptions(app, options);
    // The program name takes the place of argv[0], as on a real command line.
    args.insert(args.begin(), "tovrenix");
    // Refused cases print their usage on stderr; it is captured and thrown away to keep the test
    // output quiet.
    testing::internal::CaptureStderr();
    // nullopt means the game goes on; a value is the status to exit with.
    const std::optional<int> status = ParseCommandLine(app, static_cast<int>(args.size()), args.data());
    testing::internal::GetCapturedStderr();
    return status;
}

TEST(LaunchOptions, WindowOrFullScreenForOneRun)
{
    struct Case {
        std::vector<const char*> args;
        std::optional<int> status;
        std::optional<bool> windowed;
    } const cases[] = {
        {{}, std::nullopt, std::nullopt},
        {{"--windowed"}, std::nullopt, true},
        {{"--fullscreen"}, std::nullopt, false},
        {{"--windowed", "--fullscreen"}, USAGE_EXIT_STATUS, std::nullopt},
        {{"--fullscreen", "--windowed"}, USAGE_EXIT_STATUS, std::nullopt},
        {{"--window"}, USAGE_EXIT_STATUS, std::nullopt},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        const std::optional<int> status = Parse(c.args, options);
        EXPECT_EQ(status, c.status) << c.args.size();
        // Options are compared only when the parse passed; a refused line gives no promise about
        // them.
        if (!status) {
            EXPECT_EQ(options.windowed, c.windowed) << c.args.size();
        }
    }
}

TEST(LaunchOptions, ReplayToWatchNeedsItsFile)
{
    struct Case {
        std::vector<const char*> args;
        std::optional<int> status;
        const char* replay;
    } const cases[] = {
        {{"--replay", "best.tvr"}, std::nullopt, "best.tvr"},
        {{"--replay", "r.tvr", "--windowed"}, std::nullopt, "r.tvr"},
        {{"--replay"}, USAGE_EXIT_STATUS, ""},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        EXPECT_EQ(Parse(c.args, options), c.status) << c.args.size();
        // Checked in every case: a --replay with no file fails and leaves replay empty.
        EXPECT_EQ(options.replay, c.replay) << c.args.size();
    }
}

TEST(LaunchOptions, OnlinePlayHostsOrJoinsOneAddress)
{
    struct Case {
        const char* name;
        std::vector<const char*> args;
        std::optional<int> status;
        std::optional<std::uint16_t> hostPort;
    } const cases[] = {
        {"host, default port", {"--host"}, std::nullopt, DEFAULT_PORT},
        {"host on a port", {"--host", "4000"}, std::nullopt, 4000},
        {"host on port 0", {"--host", "0"}, USAGE_EXIT_STATUS, std::nullopt},
        {"join an address", {"--join", "192.168.1.20"}, std::nullopt, std::nullopt},
        {"join an address and port", {"--join", "192.168.1.20:4000"}, std::nullopt, std::nullopt},
        {"join a port that is no number", {"--join", "192.168.1.20:abc"}, USAGE_EXIT_STATUS, std::nullopt},
        {"join port 0", {"--join", "10.0.0.1:0"}, USAGE_EXIT_STATUS, std::nullopt},
        {"join a port too high", {"--join", "10.0.0.1:65536"}, USAGE_EXIT_STATUS, std::nullopt},
        {"join no address", {"--join", ":4000"}, USAGE_EXIT_STATUS, std::nullopt},
        {"host and join", {"--host", "--join", "10.0.0.1"}, USAGE_EXIT_STATUS, std::nullopt},
        {"host and watch", {"--host", "--replay", "r.tvr"}, USAGE_EXIT_STATUS, std::nullopt},
        {"join and watch", {"--join", "10.0.0.1", "--replay", "r.tvr"}, USAGE_EXIT_STATUS, std::nullopt},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        EXPECT_EQ(Parse(c.args, options), c.status) << c.name;
        // Only parses that passed are checked; a join leaves hostPort empty.
        if (!c.status)
            EXPECT_EQ(options.hostPort, c.hostPort) << c.name;
    }
}

TEST(LaunchOptions, HelpNamesEachValueOnce)
{
    LaunchOptions options;
    CLI::App app("", "tovrenix");
    AddLaunchOptions(app, options);
    const std::string help = app.help();
    EXPECT_NE(help.find("--join ADDRESS[:PORT] "), std::string::npos) << help;
    // The value name shows once after --join and is not repeated elsewhere with a colon after it.
    EXPECT_EQ(help.find("ADDRESS[:PORT]:"), std::string::npos) << help;
    EXPECT_NE(help.find("--replay FILE.tvr "), std::string::npos) << help;
}

}  // namespace
