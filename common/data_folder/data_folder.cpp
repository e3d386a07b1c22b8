/*
 * Decides, from where the program lies and from XDG_DATA_HOME and HOME, whether a program works
 * where it is started or in the player's data folder. It reads the program's path from /proc and
 * enters the data folder, grading it Writable, ReadOnly or Unusable. A folder that cannot be
 * written but can be read is still entered.
 */
#include "common/data_folder/data_folder.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>


namespace fs = std::filesystem;

namespace {

// A null value and an empty one both count as unset.
bool IsSet(const char* value) { return value && *value; }

fs::path DataHome(const char* xdgDataHome, const char* home)
{
    // Relative values are to be ignored, as if unset.
    if (IsSet(xdgDataHome) && fs::path(xdgDataHome).is_absolute())
        return xdgDataHome;
    if (IsSet(home) && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share";
    // Empty when neither variable holds an absolute path; ChooseFolders then falls back to ".".
    return {};
}

}  // namespace

Folders ChooseFolders(const fs::path& program, const char* xdgDataHome, const char* home)
{
    if (program.empty())
        return {};
    const fs::path programFolder = program.parent_path();
    std::error_code error;
    // With the error_code form, a failed check reads as absent, so the program counts as installed
    // instead of throwing.
    if (fs::exists(programFolder / ASSET_MARKER, error))
        return {};
    const fs::path dataHome = DataHome(xdgDataHome, home);
    // The assets path is taken relative to the program's folder, and lexically_normal folds its
    // ".." steps.
    return {dataHome.empty() ? fs::path(".") : dataHome / "tovrenix",
            (programFolder / TOVRENIX_ASSETS_FROM_BIN).lexically_normal()};
}

fs::path ProgramPath()
{
    std::error_code error;
    // Gives an empty path when the link cannot be read, and the error is dropped.
    return fs::read_symlink("/proc/self/exe", error);
}

DataFolderAccess EnterDataFolder(const fs::path& folder, std::string& error)
{
    if (!folder.is_absolute()) {
        error = "no data folder: neither XDG_DATA_HOME nor HOME names an absolute path";
        return DataFolderAccess::Unusable;
    }
    std::error_code code;
    fs::create_directories(folder / "replays", code);
    // Each check runs only while nothing has failed, so code keeps the first failure.
    for (const fs::path& writable : {folder, folder / "replays"}) {
        if (!code && access(writable.c_str(), W_OK | X_OK) != 0)
            code = std::error_code(errno, std::generic_category());
    }
    if (!code) {
        fs::current_path(folder, code);
        if (!code)
            return DataFolderAccess::Writable;
    }
    // The reason is taken now, because code is reused by the read-only attempt below.
    const std::string reason = code.message();
    // A folder that can be listed and entered is still entered; is_directory rules out a file of
    // that name.
    if (access(folder.c_str(), R_OK | X_OK) == 0 && fs::is_directory(folder, code)) {
        fs::current_path(folder, code);
        if (!code) {
            error = "cannot write to the data folder " + folder.string() + ": " + reason;
            return DataFolderAccess::ReadOnly;
        }
    }
    // Both messages name the folder and the first failure on a single line.
    error = "cannot use the data folder " + folder.string() + ": " + reason;
    return DataFolderAccess::Unusable;
}
