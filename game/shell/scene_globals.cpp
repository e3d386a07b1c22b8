/*
 * The window handle, the screen shown, and a pending screen request with its argument.
 */
#include "game/shell/scene.h"

HWND g_hwnd = nullptr;
Scene* g_scene = nullptr;
int g_nextScene = NoScene;
int g_nextSceneArg = 0;
