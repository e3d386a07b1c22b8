/*
 * Tests ChooseFolders on build and install layouts, and EnterDataFolder on a first start, a later
 * start, unusable paths and a folder without write permission. Each test builds its trees under
 * one temporary root: a build/bin holding ASSET_MARKER, and an install tree with usr/bin and
 * usr/share/tovrenix. The starting working folder is put back afterwards, since EnterDataFolder
 * changes it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/data_folder/data_folder.h"
#include "common/settings/settings.h"
#include "common/settings/settings_file.h"

namespace fs = std::filesystem;

namespace {

// A build folder with the assets beside the program and an install tree
// without, under one temporary root.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs of this test apart.
        root = fs::temp_directory_path() / ("tovrenix-data-folder-" + std::to_string(getpid()));
        fs::create_directories(root / "build" / "bin");
        std::ofstream(root / "build" / "bin" / ASSET_MARKER) << "x";
        fs::create_directories(root / "usr" / "bin");
        fs::create_directories(root / "usr" / "share" / "tovrenix");
        // Remembered so that TearDown can leave a working folder that may lie inside root.
        started = fs::current_path();
    }
    void TearDown() override
    {
        // The test leaves root first, because the working folder may be inside it when it is
        // removed.
        fs::current_path(started);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path started;
};

TEST_F(DataFolderTest, BuildFolderStaysAndInstallUsesTheDataHome)
{
    // The first two cases stay where they are, one a build folder and one an unknown path. The
    // next four take an absolute XDG_DATA_HOME, or HOME/.local/share when that variable is null,
    // empty or relative. The last two have no absolute variable and get ".".
    struct Case {
        const char* program;  // under root; "" for an unknown program path
        const char* xdgDataHome;
        const char* home;
        const char* work;  // "" to stay; under root when it starts with '/'
    } const cases[] = {
        {"build/bin/tovrenix", "/x", "/h", ""},
        {"", "/x", "/h", ""},
        {"usr/bin/tovrenix", "/data", "/h", "/data/tovrenix"},
        {"usr/bin/tovrenix", nullptr, "/h", "/h/.local/share/tovrenix"},
        {"usr/bin/tovrenix", "", "/h", "/h/.local/share/tovrenix"},
        {"usr/bin/tovrenix", "relative/data", "/h", "/h/.local/share/tovrenix"},
        {"usr/bin/tovrenix-config", nullptr, nullptr, "."},
        {"usr/bin/tovrenix", nullptr, "h", "."},
    };
    for (const Case& c : cases) {
        const fs::path program = *c.program ? root / c.program : fs::path();
        // Absolute variables point inside the root, so nothing outside it is touched.
        const std::string xdg = c.xdgDataHome && *c.xdgDataHome == '/' ? (root.string() + c.xdgDataHome)
                                                                         : (c.xdgDataHome ? c.xdgDataHome : "");
        // A relative or empty HOME is passed exactly as written.
        const std::string home = c.home && *c.home == '/' ? root.string() + c.home : (c.home ? c.home : "");
        // A null variable is passed as null, not as an empty string.
        const Folders folders =
            ChooseFolders(program, c.xdgDataHome ? xdg.c_str() : nullptr, c.home ? home.c_str() : nullptr);

        const std::string label = std::string(c.program) + " XDG=" + (c.xdgDataHome ? c.xdgDataHome : "(unset)");
        const fs::path work = *c.work == '/' ? fs::path(root.string() + c.work) : fs::path(c.work);
        EXPECT_EQ(folders.work, work) << label;
        // Whenever a program works in a data folder, its assets must be the install's share
        // folder, reached from usr/bin.
        if (*c.work) {
            EXPECT_EQ(folders.assets, root / "usr" / "share" / "tovrenix") << label;
        } else {
            EXPECT_TRUE(folders.assets.empty()) << label;
        }
    }
}

TEST_F(DataFolderTest, FirstStartCreatesTheFolderAndWritesNoSettings)
{
    // Neither the folder nor its parents exist yet.
    const fs::path folder = root / "home" / ".local" / "share" / "tovrenix";
    std::string error;
    ASSERT_EQ(EnterDataFolder(folder, error), DataFolderAccess::Writable) << error;
    EXPECT_TRUE(fs::is_directory(folder / "replays"));
    // The paths are compared with equivalent, not ==, since the working folder comes back resolved
    // while root may name a link.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));
    // With no config.ini the game and the settings tool both use the game's defaults.
    EXPECT_FALSE(fs::exists(folder / SETTINGS_FILE_NAME));
}

TEST_F(DataFolderTest, LaterStartsKeepThePlayersFiles)
{
    const fs::path folder = root / "data";
    fs::create_directories(folder);
    // The settings and score are written first, to show that entering the folder leaves existing
    // files as they were.
    std::ofstream(folder / SETTINGS_FILE_NAME) << "[VIEW_MODE]\nWINDOWED=0\n";
    std::ofstream(folder / "score.dat") << "120";
    std::string error;
    ASSERT_EQ(EnterDataFolder(folder, error), DataFolderAccess::Writable) << error;
    // Read by its relative name, through the new working folder.
    std::ifstream settings(SETTINGS_FILE_NAME);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(settings), {}), "[VIEW_MODE]\nWINDOWED=0\n");
    EXPECT_TRUE(fs::exists("score.dat"));
    EXPECT_TRUE(fs::is_directory("replays"));
}

TEST_F(DataFolderTest, UnusableFolderLeavesTheWorkingFolderAndSaysWhy)
{
    // A plain file: no folder can be created under it, and it is itself no directory.
    std::ofstream(root / "file") << "in the way";
    // One relative path and two paths blocked by a file, all of which must end as Unusable.
    const struct {
        fs::path folder;
        const char* errorHas;
    } cases[] = {
        {root / "file" / "tovrenix", "cannot use the data folder"},
        {root / "file", "cannot use the data folder"},
        {".", "no data folder"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(EnterDataFolder(c.folder, error), DataFolderAccess::Unusable) << c.folder;
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        // The reason must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // An unusable folder must leave the working folder where it started.
        EXPECT_EQ(fs::current_path(), started);
    }
}

// A folder once used, now read-only (a full or read-only disk, a copied home):
// entered so that its files are read, with the reason nothing new is kept.
TEST_F(DataFolderTest, ReadOnlyFolderIsEnteredForItsFiles)
{
    // Without replays/, create_directories is what fails on the read-only folder; with replays/
    // present, the write check fails instead. Both report Permission denied.
    for (const bool hasReplays : {true, false}) {
        const fs::path folder = root / (hasReplays ? "used" : "bare");
        fs::create_directories(hasReplays ? folder / "replays" : folder);
        std::ofstream(folder / SETTINGS_FILE_NAME) << "[VIEW_MODE]\nWINDOWED=0\n";
        // Only the owner's write bit is removed, so the folder can still be read and entered. The
        // check then runs in a child through EXPECT_EXIT, so switching to uid 65534 and changing
        // the working folder leave this process untouched. access=1 is ReadOnly.
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
        // Root writes through any mode, so the check runs as nobody.
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                    std::_Exit(2);
                std::string error;
                const DataFolderAccess access = EnterDataFolder(folder, error);
                std::ifstream settings(SETTINGS_FILE_NAME);
                std::fprintf(stderr, "access=%d entered=%d read=%d error=%s\n", static_cast<int>(access),
                             fs::equivalent(fs::current_path(), folder), settings.good(), error.c_str());
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "access=1 entered=1 read=1 error=cannot write to the data folder [^\n]*: "
                                        "Permission denied\n")
            << folder;
        // Write permission is given back so that TearDown's remove_all can delete the folder.
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    }
}

}  // namespace
