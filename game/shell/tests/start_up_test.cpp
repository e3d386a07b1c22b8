/*
 * Checks how the window mode at start-up combines config.ini's WINDOWED value with an optional
 * command-line choice. Each case runs in a private temporary folder on SDL's dummy video and audio
 * drivers: it writes a one-line config.ini, creates the main window, starts up, and then checks
 * the full-screen flag and that config.ini is byte for byte unchanged.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/input/joystick.h"
#include "common/input/win_types.h"
#include "common/settings/settings.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/sound.h"
#include "game/shell/launch_options.h"
#include "game/platform/messages.h"
#include "game/scene/scene.h"
#include "game/shell/shell.h"

namespace {

namespace fs = std::filesystem;

// commandLine empty means no choice on the command line; by the cases, true asks for a window and
// false for full screen, and fullScreen is the expected result.
struct WindowCase {
    const char* name;
    int configWindowed;
    std::optional<bool> commandLine;
    bool fullScreen;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class StartUpTest : public ::testing::TestWithParam<WindowCase> {
protected:
    // The overwrite flag of 1 makes the dummy drivers win over anything the runner exported; the
    // folder name carries the process id so parallel runs do not share a config.ini.
    void SetUp() override
    {
        // A window of SDL's own that no display shows, whatever the test runner sets.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        started = fs::current_path();
        folder = fs::temp_directory_path() / ("tovrenix-start-up-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    // SDL_Quit after the releases lets the next case start SDL afresh; the old folder is
    // re-entered before the scratch folder is removed, so the process is not left inside a deleted
    // folder.
    void TearDown() override
    {
        ReleaseInput();
        ReleaseSounds();
        ReleaseFonts();
        ReleaseGraphics();
        SDL_Quit();
        fs::current_path(started);
        fs::remove_all(folder);
    }
    fs::path started;
    fs::path folder;
};

// The window as the player sees it, after config.ini and the command line.
TEST_P(StartUpTest, CommandLineWindowChoiceOverridesConfigForOneRun)
{
    const WindowCase c = GetParam();
    std::ofstream("config.ini") << "[VIEW_MODE]\nWINDOWED=" << c.configWindowed << "\n";
    ASSERT_TRUE(CreateMainWindow());
    StartUp(LaunchOptions{c.commandLine});

    const Uint32 flags = SDL_GetWindowFlags(static_cast<SDL_Window*>(g_hwnd->native));
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the plain full-screen bit, so the masked value must
    // equal the whole constant, not just be non-zero.
    EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, c.fullScreen);
    std::ifstream config("config.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(config), {}),
              "[VIEW_MODE]\nWINDOWED=" + std::to_string(c.configWindowed) + "\n")
        << "the choice is for one run only";
}

// The lambda turns each case's name into the test's suffix, e.g.
// WindowChoices/StartUpTest.CommandLineWindowChoiceOverridesConfigForOneRun/ConfigFullScreen.
INSTANTIATE_TEST_SUITE_P(WindowChoices, StartUpTest,
                         ::testing::Values(WindowCase{"ConfigWindow", 1, std::nullopt, false},
                                           WindowCase{"ConfigFullScreen", 0, std::nullopt, true},
                                           WindowCase{"WindowedOverFullScreen", 0, true, false},
                                           WindowCase{"FullScreenOverWindow", 1, false, true}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
