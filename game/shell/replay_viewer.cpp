/*
 * Plays a replay back in the main window outside the scene system and returns the process status.
 * A load error goes to stderr with status 1. Otherwise FramePacer paces the frames. Waiting
 * messages are handled before any frame. Each due frame steps the player once, FAST_UPDATES times
 * while Tab is held, or not at all while paused, then draws. A divergence reported after the loop
 * also gives status 1.
 */
#include "game/shell/replay_viewer.h"

#include <SDL.h>

#include <cstdio>
#include <optional>

#include "common/input/virtual_keys.h"
#include "game/match/game.h"
#include "game/platform/messages.h"
#include "game/replay/replay_player.h"
#include "game/shell/frame_pacer.h"
#include "game/shell/launch_options.h"
#include "game/scene/scene.h"
#include "game/shell/shell.h"

namespace {

constexpr int FAST_UPDATES = 4;

struct ViewerKeys {
    bool paused = false;
    bool fast = false;

    // The viewer's own keys; the shell still sees every message (Escape quits).
    void See(const MSG& msg)
    {
        // Bit 30 of lParam is set on autorepeat, so holding F2 toggles the pause only once.
        const bool repeat = (msg.lParam & (LPARAM{1} << 30)) != 0;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F2 && !repeat)
            paused = !paused;
        if (msg.wParam == VK_TAB && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP))
            fast = msg.message == WM_KEYDOWN;
    }
};

}  // namespace

int WatchReplay(const std::string& file, const LaunchOptions& options)
{
    std::string error;
    const std::optional<Replay> replay = LoadReplay(file, &error);
    if (!replay) {
        std::fprintf(stderr, "TOVRENIX: %s\n", error.c_str());
        return 1;
    }
    if (!CreateMainWindow())
        return 1;
    StartUp(options);
    ReplayPlayer player(*replay);
    Game& game = player.Match();

    // No screen is current: live messages reach the shell alone, never the match.
    FramePacer pacer(SDL_GetPerformanceFrequency());
    ViewerKeys keys;
    MSG msg;
    bool ended = false;
    while (!ended) {
        if (PeekMessage(&msg)) {
            if (msg.message == WM_QUIT)
                break;
            keys.See(msg);
            DispatchMessage(&msg);
        } else if (pacer.TakeFrame(SDL_GetPerformanceCounter())) {
            // The loop also stops on the step that ends the replay, so a fast frame never steps
            // past the end; a paused frame still draws.
            for (int i = 0; i < (keys.fast ? FAST_UPDATES : 1) && !keys.paused && !ended; ++i)
                ended = !player.Step();
            // The match may ask for the title menu as it ends; nothing here follows it.
            g_nextScene = NoScene;
            game.Draw();
        } else {
            SleepUntilFrameDue(pacer);
        }
    }
    // A negative value means playback matched the recording to the end.
    if (player.DivergedAfter() >= 0) {
        std::fprintf(stderr, "TOVRENIX: %s went otherwise than recorded after update %lld\n", file.c_str(),
                     static_cast<long long>(player.DivergedAfter()));
        return 1;
    }
    return 0;
}
