#pragma once
// Where a program works and where the game's assets are. Run from its build
// folder, with the assets beside it, a program works in the folder it is
// started from, as it always has. Installed, it works in the player's data
// folder and opens the assets from the install's share folder.
#include <filesystem>
#include <string>

// The asset whose presence beside a program marks a build folder.
inline constexpr const char* ASSET_MARKER = "bubble.dds";

struct Folders {
    // The folder to work in; empty: stay in the current one.
    std::filesystem::path work;
    // Where the assets are opened from; empty: by name in the working folder.
    std::filesystem::path assets;
};

// The folders for the program at `program` (empty: unknown, so stay), given the values of XDG_DATA_HOME
// and HOME (either may be null). The data folder is XDG_DATA_HOME/tovrenix,
// or HOME/.local/share/tovrenix when XDG_DATA_HOME is unset, empty or
// relative. Installed with neither variable usable, work is "." relative:
// EnterDataFolder then refuses it.
Folders ChooseFolders(const std::filesystem::path& program, const char* xdgDataHome, const char* home);

// The running program's own path; empty when the system does not tell.
std::filesystem::path ProgramPath();

// How much of its data folder a program can use.
enum class DataFolderAccess {
    Unusable,  // not entered: nothing in it can be read or kept
    ReadOnly,  // entered: the player's files are read, nothing new is kept
    Writable,
};

// Creates folder and its replays/ when missing, checks that it can be
// written and makes it the working folder; writes no config.ini, so a first
// start uses the game's defaults. A folder that exists and can be read but not
// written is entered all the same, ReadOnly, so that the player's settings and
// best score still count. Unusable leaves the working folder unchanged. Unless
// Writable, `error` holds a one-line reason.
DataFolderAccess EnterDataFolder(const std::filesystem::path& folder, std::string& error);
