/*
 * Runs OnlinePlay as a host in two situations: waiting on a free loopback UDP port, and with its
 * port already held so the session ends at once. Each test sets g_onlineRequest before Init,
 * drives the screen with Update and HandleMessage, and reads g_nextScene to see where it asked to
 * go. Afterwards it resets the globals it touched, so later tests start from their defaults.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/net/local_addresses.h"
#include "game/platform/clipboard.h"
#include "game/online/online_play.h"

namespace {

// A UDP port nobody holds now.
std::uint16_t FreePort()
{
    // Binding to port 0 lets the system choose a port; getsockname reads it back, and the socket
    // is closed so OnlinePlay can take that port.
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

TEST(OnlinePlayWaiting, TheHostCopiesTheAddressToGiveWithCAndEscapeOrThePadsNextStepsBack)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_SetClipboardText("something else");
    const std::uint16_t port = FreePort();
    // An empty address means host; the false keeps the router from being asked to open the port.
    g_onlineRequest = OnlineRequest{"", port, false};
    {
        OnlinePlay play;
        play.Init(0);
        play.Update();
        EXPECT_FALSE(play.EscapeQuits());
        play.HandleMessage(nullptr, WM_KEYDOWN, 'C', 1);
        const std::vector<std::string> local = LocalIPv4Addresses();
        // C copies the first local IPv4 address with the port; with no local address, the
        // clipboard keeps its earlier text.
        EXPECT_EQ(ClipboardText(), local.empty() ? "something else" : local.front() + ":" + std::to_string(port));

        g_nextScene = NoScene;
        play.HandleMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 1);
        // Escape while waiting goes to the ONLINE screen with argument 0.
        EXPECT_EQ(g_nextScene, OnlineMenuScene);
        EXPECT_EQ(g_nextSceneArg, 0);

        // With a gamepad alone: the player-1 pad's NEXT leaves, its other buttons do not.
        g_settings.controlerMode[0] = 0;
        g_nextScene = NoScene;
        // Pad presses arrive as WM_KEYDOWN with JOYSTICK_MESSAGE_FLAG and the pad index in lParam;
        // pad 0's LEFT leaves the screen where it is.
        play.HandleMessage(nullptr, WM_KEYDOWN, g_settings.joyButton[0][LEFT], JOYSTICK_MESSAGE_FLAG | 0);
        EXPECT_EQ(g_nextScene, NoScene);
        play.HandleMessage(nullptr, WM_KEYDOWN, g_settings.joyButton[0][NEXT], JOYSTICK_MESSAGE_FLAG | 0);
        EXPECT_EQ(g_nextScene, OnlineMenuScene);
    }
    // Settings changed above are put back for later tests.
    g_settings = Settings{};
    g_nextScene = NoScene;
    g_onlineRequest = OnlineRequest{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(OnlinePlayEnded, AnEndMessageReturnsToTheOnlineScreenOnAKey)
{
    // The port held by another program: the host's session ends at once.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 with no address set lets the system choose, and the socket stays open, so the host
    // finds its port taken.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    g_onlineRequest = OnlineRequest{"", ntohs(address.sin_port), false};
    {
        OnlinePlay play;
        play.Init(0);
        play.Update();
        EXPECT_FALSE(play.EscapeQuits()) << "Escape steps back from the end message too";
        g_nextScene = NoScene;
        // Once ended, any key, here the space bar, returns to the ONLINE screen.
        play.HandleMessage(nullptr, WM_KEYDOWN, ' ', 1);
        EXPECT_EQ(g_nextScene, OnlineMenuScene);
    }
    // The port is released only after the screen has been destroyed.
    close(holder);
    g_nextScene = NoScene;
    g_onlineRequest = OnlineRequest{};
}

}  // namespace
