// The game's own screens, from the title, with a gamepad alone: no key event.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/menu/menu.h"
#include "game/net/session.h"
#include "game/online/online_play.h"
#include "game/online/recent_addresses.h"
#include "game/platform/messages.h"
#include "game/scene/scene.h"
#include "game/shell/shell.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The player-1 buttons of the default settings.
constexpr int BUTTON_DOWN = 3;
constexpr int BUTTON_NEXT = 4;
// Far more frames than any step takes; each loop ends on its event first.
constexpr int FRAME_LIMIT = 2000;

WindowHandle window{WindowProc, nullptr};

class OnlineGamepadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        started = fs::current_path();
        folder = fs::temp_directory_path() / ("tovrenix-pad-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        g_hwnd = &window;
        SetMessageWindow(&window);
        ASSERT_TRUE(InitInput(&window));
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(device);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        PollJoysticks();
        g_settings.chosenMode[0] = Joystick1;
        ResolveControllerModes(g_joystickCount);
        ASSERT_EQ(g_settings.controlerMode[0], Joystick1);
    }
    void TearDown() override
    {
        EndScenes();
        g_nextScene = NoScene;
        SDL_JoystickClose(pad);
        ReleaseInput();
        SDL_JoystickDetachVirtual(device);
        g_settings = Settings{};
        fs::current_path(started);
        fs::remove_all(folder);
    }

    // One frame of the shell, as its loop runs it; the messages it made are
    // handled as the loop would.
    void Frame()
    {
        StepScene();
        if (g_scene)
            g_scene->Draw();
        MSG msg;
        while (PeekMessage(&msg))
            if (msg.message != WM_QUIT)
                DispatchMessage(&msg);
    }
    // Frames until done() holds; false when FRAME_LIMIT frames pass first.
    bool FramesUntil(const std::function<bool()>& done, const std::function<void()>& each = [] {})
    {
        for (int i = 0; i < FRAME_LIMIT; ++i) {
            if (done())
                return true;
            each();
            Frame();
        }
        return done();
    }
    // A press and a release, each read by a frame's poll.
    void Press(int button)
    {
        SDL_JoystickSetVirtualButton(pad, button, 1);
        Frame();
        SDL_JoystickSetVirtualButton(pad, button, 0);
        Frame();
    }
    Menu* TitleMenu() const { return dynamic_cast<Menu*>(g_scene); }

    fs::path started;
    fs::path folder;
    int device = -1;
    SDL_Joystick* pad = nullptr;
};

TEST_F(OnlineGamepadTest, TitleToOnlineToJoinARecentAddressConnectsToIt)
{
    std::unique_ptr<Session> host = Session::Host(0, ThisBuild());
    ASSERT_NE(host->State(), SessionState::Ended);
    const std::string address = "127.0.0.1:" + std::to_string(host->Port());
    std::ofstream(RECENT_ADDRESSES_FILE) << "10.0.0.9:4000\n" << address << "\n";
    std::string why;
    ASSERT_TRUE(RememberAddress(RECENT_ADDRESSES_FILE, address, &why)) << why;  // now the newest

    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
    Frame();
    ASSERT_NE(TitleMenu(), nullptr);
    // DOWN is taken once per 30 frames; pressed until ONLINE shows.
    ASSERT_TRUE(FramesUntil([&] { return TitleMenu()->item == OnlineItem; }, [&] { Press(BUTTON_DOWN); }));
    // NEXT ends the intro first, then chooses; the menu fades, then asks for the screen.
    ASSERT_TRUE(FramesUntil([&] { return TitleMenu() == nullptr; },
                            [&] {
                                if (TitleMenu()->chosenFrame == 0)
                                    Press(BUTTON_NEXT);
                            }));
    ASSERT_NE(g_scene, nullptr);
    EXPECT_FALSE(g_scene->EscapeQuits());

    // ONLINE: HOST, JOIN, BACK; DOWN to JOIN, NEXT opens the list on the newest recent address.
    Press(BUTTON_DOWN);
    Press(BUTTON_NEXT);
    Press(BUTTON_NEXT);
    ASSERT_TRUE(FramesUntil([] { return dynamic_cast<OnlinePlay*>(g_scene) != nullptr; }));
    EXPECT_EQ(g_onlineRequest.address, "127.0.0.1");
    EXPECT_EQ(g_onlineRequest.port, host->Port());
    EXPECT_EQ(ReadRecentAddresses(RECENT_ADDRESSES_FILE).front(), address);

    // The screen is joining the host: the handshake completes.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    ASSERT_TRUE(FramesUntil([&] { return host->State() == SessionState::Connected ||
                                         std::chrono::steady_clock::now() > limit; },
                            [&] { host->Service(1); }));
    EXPECT_EQ(host->State(), SessionState::Connected);
}

}  // namespace
