/*
 * Maps a screen request's id to a newly allocated screen, which StepScene then owns, initialises
 * and deletes at the next switch. An id with no case gives null, and the shell then runs with no
 * screen until the next request.
 */
#include "game/menu/menu.h"
#include "game/online/online_menu.h"
#include "game/online/online_play.h"
#include "game/replay_screens/replay_viewer_screen.h"
#include "game/replay_screens/replays_screen.h"
#include "game/shell/match_screen.h"
#include "game/shell/shell.h"

Scene* CreateScene(int sceneId)
{
    switch (sceneId) {
    case MenuScene:
        return new Menu();
    case GameScene:
        // The match screen gets the run's one MatchContext, so its history carries over from match
        // to match.
        return new MatchScreen(RunContext());
    case OnlineScene:
        return new OnlinePlay();
    case OnlineMenuScene:
        return new OnlineMenu();
    case ReplaysScene:
        return new ReplaysScreen();
    case ReplayViewerScene:
        return new ReplayViewer();
    default:
        return nullptr;
    }
}
