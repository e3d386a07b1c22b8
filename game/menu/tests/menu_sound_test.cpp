/*
 * Tests that the menu plays a sound only for accepted moves and for a chosen item, never for a
 * refused move or the idle choice of the demo. Each test runs in its own temporary folder named
 * after the process id. In that folder it writes ten-second tones under the file names the menu
 * loads, so Mix_Playing can count channels that are still playing. TearDown destroys the menu,
 * releases the sounds, goes back to the first directory, deletes the folder and empties the
 * message queue.
 */
#include <SDL_mixer.h>
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/settings/settings.h"
#include "game/menu/menu.h"
#include "game/platform/messages.h"
#include "game/platform/sound.h"
#include "game/platform/tests/wave_file.h"

namespace {

namespace fs = std::filesystem;

// These are player 1's default UP key (W) and NEXT key (space).
constexpr WPARAM P1_UP = 87;
constexpr WPARAM P1_NEXT = 32;

// The title menu with its two effects long enough to count while they play.
class MenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        folder = fs::temp_directory_path() / ("tovrenix_menu_sound_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        WriteTone("selSnd.wav", 10 * TEST_WAVE_RATE);  // still playing when looked at
        WriteTone("entSnd.wav", 10 * TEST_WAVE_RATE);
        ASSERT_EQ(InitSound(nullptr), 0);
        g_settings = Settings{};
        // lastMoveFrame is static and survives between tests. It is reset here so that an earlier
        // move cannot hold the guard.
        Menu::lastMoveFrame = 0;
        menu = std::make_unique<Menu>();
        menu->Init(0);
    }

    void TearDown() override
    {
        menu.reset();
        ReleaseSounds();
        fs::current_path(home);
        fs::remove_all(folder);
        MSG msg;
        // Messages posted during the test are drained so they cannot reach the next test.
        while (PeekMessage(&msg)) {
        }
    }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            menu->Update();
    }
    void Press(WPARAM key) { menu->HandleMessage(nullptr, WM_KEYDOWN, key, 1); }

    fs::path home;
    fs::path folder;
    std::unique_ptr<Menu> menu;
};

TEST_F(MenuSoundTest, AcceptedMovesAndTheChoiceSoundRefusedMovesAndTheIdleChoiceDoNot)
{
    RunFrames(130);
    ASSERT_EQ(Mix_Playing(-1), 0);
    Press(P1_UP);
    EXPECT_EQ(Mix_Playing(-1), 1) << "accepted move";
    RunFrames(10);
    Press(P1_UP);
    // This second press comes 10 frames after the accepted one, inside the 30-frame guard, so no
    // new sound starts.
    EXPECT_EQ(Mix_Playing(-1), 1) << "move refused within 30 frames";
    RunFrames(30);
    Press(P1_NEXT);
    // The move tone is still playing, so the choice sound makes two channels busy.
    EXPECT_EQ(Mix_Playing(-1), 2) << "choice";

    menu = std::make_unique<Menu>();
    Mix_HaltChannel(-1);
    menu->Init(0);
    // With no input for 700 frames, the idle timer picks DemoItem. That choice must stay silent.
    RunFrames(700);
    ASSERT_EQ(menu->item, DemoItem);
    EXPECT_EQ(Mix_Playing(-1), 0) << "idle choice";
}

}  // namespace
