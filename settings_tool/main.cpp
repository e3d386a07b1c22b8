// TOVRENIXConfig: the settings tool.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/cli/command_line.h"
#include "common/data_folder/data_folder.h"
#include "settings_tool/config_app.h"

namespace {

// The tool edits the config.ini the game reads: in the folder it is started
// from when it runs from the build folder, else in the game's data folder.
bool EnterGameFolder()
{
    const Folders folders = ChooseFolders(ProgramPath(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    std::string error;
    if (folders.work.empty() || EnterDataFolder(folders.work, error))
        return true;
    std::fprintf(stderr, "tovrenix-config: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Read before Qt starts, so that --help and --version need no display.
    // Qt's own options are not taken; its environment variables still are.
    CLI::App app("TOVRENIXConfig: the settings of TOVRENIX (config.ini).", "tovrenix-config");
    if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
        return *status;
    if (!EnterGameFolder())
        return 1;

    CTOVRENIXConfigApp configApp(argc, argv);
    configApp.InitInstance();
    return 0;
}
