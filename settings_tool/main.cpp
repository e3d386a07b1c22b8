// TOVRENIXConfig: the settings tool.
#include <CLI/CLI.hpp>

#include "common/cli/command_line.h"
#include "settings_tool/config_app.h"

int main(int argc, char** argv)
{
    // Read before Qt starts, so that --help and --version need no display.
    // Qt's own options are not taken; its environment variables still are.
    CLI::App app("TOVRENIXConfig: the settings of TOVRENIX (config.ini).", "tovrenix-config");
    if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
        return *status;

    CTOVRENIXConfigApp configApp(argc, argv);
    configApp.InitInstance();
    return 0;
}
