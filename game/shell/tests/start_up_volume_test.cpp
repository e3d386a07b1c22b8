/*
 * Checks that the [AUDIO] volumes in config.ini reach SDL_mixer once the game has started. Each
 * case writes the same head plus its own [AUDIO] lines and runs a full start-up on dummy drivers.
 * It then queries the music volume and one channel's volume, and tears SDL down before the next
 * case.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/sound.h"
#include "game/shell/launch_options.h"
#include "game/shell/shell.h"

namespace {

namespace fs = std::filesystem;

// The lines before [AUDIO], as the settings tool writes them.
constexpr const char* HEAD =
    "[VIEW_MODE]\nWINDOWED=1\nBOID_LINE=1\nEFFECT_NUM=8\nFONT_NAME=Small Fonts\n"
    "SMALL_FONT=16\nMIDDLE_FONT=32\nLARGE_FONT=40\n"
    "[KEYCONFIG_P1]\nCONTROLER_MODE=KEYBOARD\nKEY_LEFT=65\nKEY_RIGHT=68\nKEY_UP=87\nKEY_DOWN=83\nKEY_NEXT=32\n"
    "JOY_LEFT=0\nJOY_RIGHT=1\nJOY_UP=2\nJOY_DOWN=3\nJOY_NEXT=4\nUSE_AXIS=1\n"
    "[KEYCONFIG_P2]\nCONTROLER_MODE=KEYBOARD\nKEY_LEFT=37\nKEY_RIGHT=39\nKEY_UP=38\nKEY_DOWN=40\nKEY_NEXT=13\n"
    "JOY_LEFT=0\nJOY_RIGHT=1\nJOY_UP=2\nJOY_DOWN=3\nJOY_NEXT=4\nUSE_AXIS=1\n"
    "[PHYSICS]\nITERATIONS=10\n[ACCESSIBILITY]\nCOLOUR_MARKS=0\n";

// The mixer's volumes once the game has started, whatever config.ini says.
TEST(StartUpVolumeTest, ConfigVolumesReachTheMixer)
{
    const struct {
        const char* name;
        std::string audio;
        int music;  // in the mixer's scale, 0 to MIX_MAX_VOLUME
        int effects;
    } cases[] = {
        {"no [AUDIO]: today's loudness", "", MIX_MAX_VOLUME, MIX_MAX_VOLUME},
        {"both set", "[AUDIO]\nMUSIC_VOLUME=40\nEFFECTS_VOLUME=75", 40 * MIX_MAX_VOLUME / 100, 75 * MIX_MAX_VOLUME / 100},
        {"music muted", "[AUDIO]\nMUSIC_VOLUME=0\nEFFECTS_VOLUME=100", 0, MIX_MAX_VOLUME},
        {"out of range", "[AUDIO]\nMUSIC_VOLUME=1000\nEFFECTS_VOLUME=-1", MIX_MAX_VOLUME, 0},
    };
    const fs::path home = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("tovrenix_volume_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Start-up reads config.ini from the current folder, so the test moves into a folder of its
    // own for every case.
    fs::current_path(folder);
    // A window of SDL's own that no display shows, and audio that plays to nothing.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream("config.ini") << HEAD << c.audio;
        // Reset so that a case with no [AUDIO] section cannot inherit volumes parsed in an earlier
        // case.
        g_settings = Settings{};
        ASSERT_TRUE(CreateMainWindow());
        ASSERT_EQ(StartUp(LaunchOptions{}), 1);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.music);
        // Passing -1 only queries the volume; channel 1 stands for any effect channel.
        EXPECT_EQ(Mix_Volume(1, -1), c.effects) << "an effect channel";
        ReleaseSounds();
        ReleaseInput();
        ReleaseFonts();
        ReleaseGraphics();
        // A full SDL_Quit lets the next iteration's CreateMainWindow and StartUp run as on a fresh
        // launch.
        SDL_Quit();
    }
    g_settings = Settings{};
    fs::current_path(home);
    fs::remove_all(folder);
}

}  // namespace
