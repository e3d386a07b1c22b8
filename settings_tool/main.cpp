// TOVRENIXConfig: the settings tool.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/cli/command_line.h"
#include "common/data_folder/data_folder.h"
#include "settings_tool/config_app.h"
#include "settings_tool/start_error.h"

namespace {

// The tool edits the config.ini the game reads: in the folder it is started
// from when it runs from the build folder, else in the game's data folder.
// It is only of use where it can write that file. Returns the reason when it
// cannot, empty when it can.
std::string EnterGameFolder()
{
    const Folders folders = ChooseFolders(ProgramPath(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    std::string error;
    if (folders.work.empty() || EnterDataFolder(folders.work, error) == DataFolderAccess::Writable)
        return {};
    return error;
}

// Whether Qt can have a window to show a box in: without one it would abort
// where the line on stderr has already said everything.
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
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
    if (const std::string error = EnterGameFolder(); !error.empty()) {
        std::fprintf(stderr, "tovrenix-config: %s\n", error.c_str());
        if (HasDisplay()) {
            CTOVRENIXConfigApp configApp(argc, argv);
            ShowStartError(QString::fromStdString(error));
        }
        return 1;
    }

    CTOVRENIXConfigApp configApp(argc, argv);
    configApp.InitInstance();
    return 0;
}
