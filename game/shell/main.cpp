// TOVRENIX: the game program.
#include <cstdio>
#include <cstring>

#include "game/shell/replay_viewer.h"
#include "game/shell/scene.h"
#include "game/shell/shell.h"

int main(int argc, char** argv)
{
    RegisterExitHandlers();
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0)
        return WatchReplay(argv[2]);
    if (argc != 1) {
        std::fprintf(stderr, "usage: tovrenix [--replay FILE.tvr]\n");
        return 2;
    }
    if (!CreateMainWindow())
        return 1;
    StartUp();
    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
    RunFrameLoop();
    EndScenes();
    return 0;
}
