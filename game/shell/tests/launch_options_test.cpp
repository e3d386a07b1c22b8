#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <vector>

#include "common/cli/command_line.h"
#include "game/shell/launch_options.h"

namespace {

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
        CLI::App app("", "tovrenix");
        LaunchOptions options;
        AddLaunchOptions(app, options);
        std::vector<const char*> argv{"tovrenix"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testing::internal::CaptureStderr();
        const std::optional<int> status = ParseCommandLine(app, static_cast<int>(argv.size()), argv.data());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << argv.size();
        if (!status) {
            EXPECT_EQ(options.windowed, c.windowed) << argv.size();
        }
    }
}

}  // namespace
