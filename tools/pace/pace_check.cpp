// Runs the real frame loop in the real window with a Demo match for ten
// seconds and prints how many updates per second it ran.
#include <SDL.h>

#include <cstdio>

#include "game/platform/messages.h"
#include "game/scene/scene.h"
#include "game/shell/match_screen.h"
#include "game/shell/shell.h"

namespace {

constexpr double MEASURED_SECONDS = 10.0;
constexpr int WARM_UP_UPDATES = 60;

// The match, with every Update counted once the loop has settled.
class CountingScene : public MatchScreen {
public:
    CountingScene() : MatchScreen(RunContext()) {}
    void Update() override
    {
        MatchScreen::Update();
        if (++updates == WARM_UP_UPDATES)
            start = SDL_GetPerformanceCounter();
        if (updates <= WARM_UP_UPDATES)
            return;
        const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                               static_cast<double>(SDL_GetPerformanceFrequency());
        if (seconds >= MEASURED_SECONDS && !reported) {
            reported = true;
            std::printf("updates_per_second %.2f\n", (updates - WARM_UP_UPDATES) / seconds);
            PostQuitMessage(0);
        }
    }

private:
    int updates = 0;
    Uint64 start = 0;
    bool reported = false;
};

}  // namespace

Scene* CreateScene(int)
{
    return new CountingScene();
}

int main()
{
    RegisterExitHandlers();
    if (!CreateMainWindow())
        return 1;
    StartUp();
    g_nextSceneArg = Demo;
    g_nextScene = GameScene;
    RunFrameLoop();
    EndScenes();
    return 0;
}
