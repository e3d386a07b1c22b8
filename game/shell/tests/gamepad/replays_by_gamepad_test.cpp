// A player with only a gamepad: the title menu, REPLAYS, watching and
// seeking, and back to the title, through the program's own screens as the
// shell steps them, fed by a virtual joystick (no key events at all).
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/menu/menu.h"
#include "game/platform/messages.h"
#include "game/replay/replay_store.h"
#include "game/replay_screens/replay_viewer_screen.h"
#include "game/replay_screens/replays_screen.h"
#include "game/scene/scene.h"
#include "game/shell/shell.h"

namespace {

namespace fs = std::filesystem;

// The test only steps screens and never dispatches messages, so whatever is posted to this handle
// piles up until TearDown drains it.
WindowHandle window{WindowProc, nullptr};

class ReplaysByGamepadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        // One folder per process; removing it first clears what an earlier run with the same id
        // left behind.
        folder = fs::temp_directory_path() / ("tovrenix_gamepad_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / REPLAY_FOLDER);
        const fs::path fixtures(REPLAY_FIXTURES);
        // The dated name is the one the viewer is expected to open at the second line of the list.
        fs::copy_file(fixtures / "two-players.tvr", folder / REPLAY_FOLDER / "2026-12-16_16-30-05_two-players.tvr");
        fs::copy_file(fixtures / "survival.tvr", folder / BEST_REPLAY);
        // REPLAY_FOLDER and BEST_REPLAY are relative, so they now resolve inside the temporary
        // folder.
        fs::current_path(folder);

        g_settings = Settings{};
        // Player 1 asks for the first joystick; StepScene resolves that choice when it makes the
        // title menu.
        g_settings.chosenMode[0] = Joystick1;
        g_hwnd = &window;
        SetMessageWindow(&window);
        ASSERT_TRUE(InitInput(&window));
        // A game controller with 2 axes, 8 buttons and 1 hat; the hat gives the directions on the
        // list and in the viewer.
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
        ASSERT_GE(device, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(device);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        PollJoysticks();
        // Exactly one pad, so it is the Joystick1 that player 1 chose.
        ASSERT_EQ(g_joystickCount, 1u);
        g_nextSceneArg = 0;
        g_nextScene = MenuScene;
    }
    void TearDown() override
    {
        // Deletes the last screen and waits for its replay saves before the input and the pad go
        // away.
        EndScenes();
        MSG msg;
        while (PeekMessage(&msg)) {
        }
        ReleaseInput();
        if (pad)
            SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(device);
        // Settings are reset so that the joystick choice does not carry into other tests.
        g_settings = Settings{};
        fs::current_path(home);
        fs::remove_all(folder);
    }

    // Only Update is run, with no Draw, so the screens are stepped without being drawn.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            StepScene();
    }
    // Frames until done holds; false when it did not within limit frames.
    bool FramesUntil(const std::function<bool()>& done, int limit)
    {
        // done is checked before each step, so no frame runs when it already holds.
        for (int i = 0; i < limit && !done(); ++i)
            StepScene();
        return done();
    }
    // A press and a release, a frame each, as a thumb does.
    void Button(int button)
    {
        // Press and release each get a frame, so the poll sees both the press and the release.
        SDL_JoystickSetVirtualButton(pad, button, 1);
        StepScene();
        SDL_JoystickSetVirtualButton(pad, button, 0);
        StepScene();
    }
    void Hat(Uint8 direction)
    {
        SDL_JoystickSetVirtualHat(pad, 0, direction);
        StepScene();
        SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
        StepScene();
    }
    template <typename Screen>
    Screen* Showing()
    {
        return dynamic_cast<Screen*>(g_scene);
    }

    fs::path home;
    fs::path folder;
    int device = -1;
    SDL_Joystick* pad = nullptr;
};

// The default buttons of player 1: UP 2, DOWN 3, NEXT 4.
constexpr int DOWN_BUTTON = 3;
constexpr int NEXT_BUTTON = 4;

TEST_F(ReplaysByGamepadTest, TitleToReplaysToWatchingAndBack)
{
    Frames(1);
    ASSERT_NE(Showing<Menu>(), nullptr);
    // The menu's intro plus the guard before it takes the first move.
    Frames(130);  // the camera's intro and the guard between moves
    // Each DOWN moves one item, and 30 frames pass before the next is taken, so the item reaches
    // ReplaysItem one step at a time.
    for (int item = 1; item <= ReplaysItem; ++item) {
        Button(DOWN_BUTTON);
        ASSERT_EQ(Showing<Menu>()->item, item);
        Frames(30);
    }
    Button(NEXT_BUTTON);
    // The menu fades before it asks for the list, hence up to 200 frames.
    ASSERT_TRUE(FramesUntil([this] { return Showing<ReplaysScreen>() != nullptr; }, 200)) << "REPLAYS";
    ReplaysScreen* list = Showing<ReplaysScreen>();
    ASSERT_EQ(list->LineCount(), 3);
    // From the first line (0) to the second (1), the dated replay copied in SetUp.
    Hat(SDL_HAT_DOWN);
    EXPECT_EQ(list->chosen, 1);
    Button(NEXT_BUTTON);
    ASSERT_TRUE(FramesUntil([this] { return Showing<ReplayViewer>() != nullptr; }, 5)) << "the viewer";
    ReplayViewer* viewer = Showing<ReplayViewer>();
    EXPECT_EQ(g_replayToWatch.filename(), "2026-12-16_16-30-05_two-players.tvr");
    Frames(60);
    // At least one update per frame over 60 frames.
    EXPECT_GE(viewer->player->UpdatesDone(), 60u);

    // A seek spans several frames; it is waited out before the count is read.
    Hat(SDL_HAT_RIGHT);
    ASSERT_TRUE(FramesUntil([viewer] { return !viewer->Seeking(); }, 600));
    EXPECT_GE(viewer->player->UpdatesDone(), 60u + SEEK_UPDATES);
    const std::uint32_t ahead = viewer->player->UpdatesDone();
    Hat(SDL_HAT_LEFT);
    ASSERT_TRUE(FramesUntil([viewer] { return !viewer->Seeking(); }, 600));
    // Back by SEEK_UPDATES from where the forward seek ended, allowing two updates beyond an exact
    // step back.
    EXPECT_LE(viewer->player->UpdatesDone(), ahead - SEEK_UPDATES + 2);
    Button(NEXT_BUTTON);
    EXPECT_TRUE(viewer->paused);

    // DOWN leaves the viewer; the list comes back with the replay just watched still chosen.
    Hat(SDL_HAT_DOWN);
    ASSERT_TRUE(FramesUntil([this] { return Showing<ReplaysScreen>() != nullptr; }, 5)) << "back to the list";
    list = Showing<ReplaysScreen>();
    EXPECT_EQ(list->chosen, 1) << "on the replay watched";
    Hat(SDL_HAT_DOWN);
    // One more DOWN reaches the third line, the way back, so NEXT returns to the title menu.
    ASSERT_TRUE(list->OnBack());
    Button(NEXT_BUTTON);
    ASSERT_TRUE(FramesUntil([this] { return Showing<Menu>() != nullptr; }, 5)) << "back to the title";
}

}  // namespace
