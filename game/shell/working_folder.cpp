/*
 * Chooses the game's working folder from the program's path and the XDG_DATA_HOME and HOME
 * variables, sets the asset folder, and enters the working folder. The data folder's access
 * decides what happens next: writable plays normally, read-only plays on with a warning, and
 * unusable falls back to a scratch folder. The scratch folder is made under the system's temporary
 * folder and deleted by an exit handler.
 */
#include "game/shell/working_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/data_folder/data_folder.h"
#include "game/platform/asset_folder.h"

namespace fs = std::filesystem;

namespace {

// Set only once a scratch folder has been created; RemoveScratchFolder reads it at exit.
fs::path g_scratchFolder;

// Steps out into the temporary folder first, since the scratch folder is the current one; the
// error_code overloads keep this exit handler from throwing.
void RemoveScratchFolder()
{
    std::error_code error;
    fs::current_path(fs::temp_directory_path(error), error);
    fs::remove_all(g_scratchFolder, error);
}

// A fresh private folder under the system's temporary folder, entered.
// Stays in the current folder when even that fails.
void EnterScratchFolder()
{
    std::error_code error;
    // mkdtemp overwrites the XXXXXX in place with a unique suffix, hence the writable string
    // buffer.
    std::string name = (fs::temp_directory_path(error) / "tovrenix-XXXXXX").string();
    if (error || !mkdtemp(name.data())) {
        std::fprintf(stderr, "TOVRENIX: no scratch folder either, playing in %s\n", fs::current_path(error).c_str());
        return;
    }
    g_scratchFolder = name;
    fs::current_path(g_scratchFolder, error);
    // Registered only after the folder exists, so the exit handler never removes a path left
    // empty.
    std::atexit(RemoveScratchFolder);
}

}  // namespace

void EnterWorkingFolder()
{
    const Folders folders = ChooseFolders(ProgramPath(), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // An empty work folder leaves both the current folder and the asset folder as they were.
    if (folders.work.empty())
        return;
    SetAssetFolder(folders.assets);
    std::string error;
    switch (EnterDataFolder(folders.work, error)) {
    case DataFolderAccess::Writable:
        break;
    case DataFolderAccess::ReadOnly:
        std::fprintf(stderr,
                     "TOVRENIX: %s; playing with the settings and best score read from it, but the high score "
                     "and replays of this run will not be kept\n",
                     error.c_str());
        break;
    case DataFolderAccess::Unusable:
        std::fprintf(stderr, "TOVRENIX: %s; the high score and replays of this run will not be kept\n",
                     error.c_str());
        EnterScratchFolder();
        break;
    }
}
