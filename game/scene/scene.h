#pragma once
// A screen of the game: the shell creates it, calls Init once, then Update
// and Draw once per frame, and offers it every window message first.
#include "common/input/win_types.h"

class Scene {
public:
    virtual ~Scene() = default;
    virtual void Init(int arg) = 0;
    virtual void Draw() = 0;
    virtual void Update() = 0;
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Escape quits the game on the title menu and in a match; the list
    // screens take it as a step back instead.
    virtual bool EscapeQuits() const { return true; }
};

enum SceneId : int {
    NoScene = 0,
    MenuScene = 1,
    GameScene = 2,
    OnlineScene = 3,        // an online match, as g_onlineRequest asks
    OnlineMenuScene = 4,    // ONLINE: host, join
    ReplaysScene = 5,       // REPLAYS: the list
    ReplayViewerScene = 6,  // one replay played back
};

// A request: set g_nextSceneArg first, then g_nextScene. Carried out at the
// start of the next frame; a request made inside Init is discarded.
extern int g_nextScene;
extern int g_nextSceneArg;
