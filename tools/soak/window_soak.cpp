// tovrenix-window-soak: the real game in the real window, from the title menu
// into its demo, for a number of minutes (15 unless told). Every minute it
// prints the resident memory and the updates per second of that minute.
#include <SDL.h>

#include <cstdio>

#include <CLI/CLI.hpp>

#include "common/cli/command_line.h"
#include "game/match/game.h"
#include "game/menu/menu.h"
#include "game/platform/messages.h"
#include "game/scene/scene.h"
#include "game/shell/match_screen.h"
#include "game/shell/shell.h"
#include "tools/soak/resident_memory.h"

namespace {

int g_minutes = 15;
int g_minute = 0;
long g_updatesThisMinute = 0;
Uint64 g_minuteStart = 0;

// Counts the minute's updates of whichever screen runs and reports each minute.
void CountUpdate()
{
    const Uint64 now = SDL_GetPerformanceCounter();
    if (g_minuteStart == 0)
        g_minuteStart = now;
    ++g_updatesThisMinute;
    const double seconds =
        static_cast<double>(now - g_minuteStart) / static_cast<double>(SDL_GetPerformanceFrequency());
    if (seconds < 60.0)
        return;
    ++g_minute;
    std::printf("minute %d rss_kib %ld updates_per_second %.2f scene %s\n", g_minute, ResidentKiB(),
                static_cast<double>(g_updatesThisMinute) / seconds,
                dynamic_cast<MatchScreen*>(g_scene) ? "match" : "menu");
    std::fflush(stdout);
    g_updatesThisMinute = 0;
    g_minuteStart = now;
    if (g_minute >= g_minutes)
        PostQuitMessage(0);
}

template <class Screen>
class Counted : public Screen {
public:
    using Screen::Screen;
    void Update() override
    {
        Screen::Update();
        CountUpdate();
    }
};

}  // namespace

Scene* CreateScene(int sceneId)
{
    switch (sceneId) {
    case MenuScene:
        return new Counted<Menu>();
    case GameScene:
        return new Counted<MatchScreen>(RunContext());
    default:
        return nullptr;
    }
}

int main(int argc, char** argv)
{
    CLI::App app("The real game in its demo loop; prints memory and updates per second every minute.",
                 "tovrenix-window-soak");
    app.add_option("minutes", g_minutes, "Minutes to run (default 15)")->check(CLI::Range(1, 24 * 60));
    if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
        return *status;
    RegisterExitHandlers();
    if (!CreateMainWindow())
        return 1;
    StartUp();
    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
    RunFrameLoop();
    EndScenes();
    return 0;
}
