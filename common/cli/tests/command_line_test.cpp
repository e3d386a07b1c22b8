/*
 * Runs ParseCommandLine over a table of argument lists against a fresh "demo" app with one integer
 * --count option. Each case checks the returned status and which stream, stdout or stderr, carried
 * the answer. VersionText is checked only for its shape.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <regex>
#include <string>
#include <vector>

#include "common/cli/command_line.h"
#include "common/cli/version.h"

namespace {

// One argument list and what it must give. stderrHas, like stdoutHas, is "" when that stream must
// stay empty.
struct Case {
    std::vector<const char*> args;
    std::optional<int> status;
    const char* stdoutHas;  // "" for nothing printed
    const char* stderrHas;
};

TEST(CommandLine, StatusAndWhereEachAnswerIsPrinted)
{
    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--count", "3"}, std::nullopt, "", ""},
        {{"--help"}, 0, "Usage: demo", ""},
        {{"-h"}, 0, "--count", ""},
        {{"--version"}, 0, "demo ", ""},
        {{"--bogus"}, USAGE_EXIT_STATUS, "", "Usage: demo"},
        {{"stray"}, USAGE_EXIT_STATUS, "", "demo: "},
        {{"--count"}, USAGE_EXIT_STATUS, "", "--count"},
        {{"--count", "many"}, USAGE_EXIT_STATUS, "", "Usage: demo"},
    };
    for (const Case& c : cases) {
        // Each case gets its own app and count, so no case parses into state left by another.
        CLI::App app("A demonstration.", "demo");
        int count = 0;
        app.add_option("--count", count);
        // argv[0] is the program name, as main receives it, and the case's arguments follow it.
        std::vector<const char*> argv{"demo"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());

        // Both streams are captured so the test can tell where each answer was printed.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<int> status = ParseCommandLine(app, static_cast<int>(argv.size()), argv.data());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();

        // The first argument names the case in failure messages.
        const std::string name = argv.size() > 1 ? argv[1] : "(none)";
        EXPECT_EQ(status, c.status) << name;
        if (*c.stdoutHas)
            EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << name << ": " << out;
        else
            EXPECT_EQ(out, "") << name;
        if (*c.stderrHas)
            EXPECT_NE(err.find(c.stderrHas), std::string::npos) << name << ": " << err;
        else
            EXPECT_EQ(err, "") << name;
    }
}

TEST(CommandLine, VersionNamesProgramReleaseAndCommit)
{
    const std::string text = VersionText("tovrenix");
    // Accepts a commit of seven or more lowercase hex digits, or "unknown".
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(tovrenix \d+\.\d+\.\d+ \(commit ([0-9a-f]{7,}|unknown)\))")))
        << text;
}

}  // namespace
