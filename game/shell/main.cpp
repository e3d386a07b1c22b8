// TOVRENIX: the game program.
#include "game/shell/scene.h"
#include "game/shell/shell.h"

int main()
{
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
