#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/lines.h"
#include "game/platform/messages.h"
#include "game/platform/sound.h"
#include "game/platform/tests/wave_file.h"
#include "game/shell/launch_options.h"
#include "game/scene/scene.h"
#include "game/shell/shell.h"

namespace {

namespace fs = std::filesystem;

// A working folder of the test's own, left again at the end.
class WorkingFolder {
public:
    WorkingFolder() : home_(fs::current_path()), folder_(fs::temp_directory_path() /
                                                        ("tovrenix_start_" + std::to_string(::getpid())))
    {
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    ~WorkingFolder()
    {
        fs::current_path(home_);
        fs::remove_all(folder_);
    }

private:
    fs::path home_;
    fs::path folder_;
};

// The whole config.ini as the settings tool writes it, player 2 on the first joystick.
constexpr const char* CONFIG =
    "[VIEW_MODE]\nWINDOWED=1\nBOID_LINE=0\nEFFECT_NUM=8\nFONT_NAME=Small Fonts\n"
    "SMALL_FONT=16\nMIDDLE_FONT=32\nLARGE_FONT=40\n"
    "[KEYCONFIG_P1]\nCONTROLER_MODE=KEYBOARD\nKEY_LEFT=65\nKEY_RIGHT=68\nKEY_UP=87\nKEY_DOWN=83\nKEY_NEXT=32\n"
    "JOY_LEFT=0\nJOY_RIGHT=1\nJOY_UP=2\nJOY_DOWN=3\nJOY_NEXT=4\nUSE_AXIS=1\n"
    "[KEYCONFIG_P2]\nCONTROLER_MODE=JOYSTICK1\nKEY_LEFT=37\nKEY_RIGHT=39\nKEY_UP=38\nKEY_DOWN=40\nKEY_NEXT=13\n"
    "JOY_LEFT=0\nJOY_RIGHT=1\nJOY_UP=2\nJOY_DOWN=3\nJOY_NEXT=4\nUSE_AXIS=1\n"
    "[PHYSICS]\nITERATIONS=7";

// The key sections are read only once the joysticks are open: with the file
// read first, player 2 would be left on the keyboard.
TEST(StartUpOrderTest, SettingsReachEveryServiceInTheirOrder)
{
    WorkingFolder folder;
    std::ofstream("config.ini") << CONFIG;
    // The window opens on SDL's driver without a screen, named so it is taken on purpose.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is attached";
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1), 0) << SDL_GetError();

    ASSERT_TRUE(CreateMainWindow());
    EXPECT_EQ(StartUp(LaunchOptions{}), 1);

    EXPECT_EQ(g_joystickCount, 1u);
    EXPECT_EQ(g_settings.controlerMode[0], Keyboard);
    EXPECT_EQ(g_settings.controlerMode[1], Joystick1);
    EXPECT_TRUE(g_settings.useAxis[1]);
    EXPECT_FALSE(g_thickLines);
    EXPECT_NE(g_fontSmall, nullptr);
    EXPECT_NE(g_fontMiddle, nullptr);
    EXPECT_NE(g_fontLarge, nullptr);
    EXPECT_EQ(g_settings.iterations, 7);

    ReleaseSounds();
    ReleaseInput();
    ReleaseGraphics();
    SDL_JoystickDetachVirtual(0);
    g_settings = Settings{};
}

TEST(StartUpOrderTest, MediaEventThroughTheWindowProcedureRestartsTheMusic)
{
    WorkingFolder folder;
    WindowHandle window{WindowProc, nullptr};
    SetMessageWindow(&window);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(InitSound(&window), 0);
    WriteTone("short.music", TEST_WAVE_RATE / 100);  // not ".wav" or ".mid": a stream
    PlaySound(true, LoadSound("short.music"));
    ASSERT_TRUE(Mix_PlayingMusic());

    // Its end is posted, not handled, until the loop hands the message on.
    for (int wait = 0; wait < 500 && Mix_PlayingMusic(); ++wait)
        SDL_Delay(10);
    ASSERT_FALSE(Mix_PlayingMusic());
    bool media = false;
    MSG msg;
    while (PeekMessage(&msg)) {
        if (msg.message == WM_MEDIA_EVENT) {
            media = true;
            EXPECT_FALSE(Mix_PlayingMusic());
            DispatchMessage(&msg);
        }
    }
    EXPECT_TRUE(media);
    EXPECT_TRUE(Mix_PlayingMusic());

    ReleaseSounds();
    SetMessageWindow(nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
