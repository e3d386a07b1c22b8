/*
 * Adds the --version flag, parses argv, and turns CLI11's exceptions into an exit status: help and
 * version go through app.exit, and usage errors go to stderr.
 */
#include "common/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "common/cli/version.h"

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv)
{
    app.set_version_flag("--version", VersionText(app.get_name()));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::cerr << app.get_name() << ": " << error.what() << "\n" << app.help();
        return USAGE_EXIT_STATUS;
    }
    return std::nullopt;
}
