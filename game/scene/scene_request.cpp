/*
 * Holds the pending scene request; NoScene means none is pending.
 */
#include "game/scene/scene.h"

int g_nextScene = NoScene;
int g_nextSceneArg = 0;
