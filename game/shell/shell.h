#pragma once
// The process shell: the window, the start-up sequence, the frame loop and
// the switching between screens.
#include "common/input/win_types.h"
#include "game/shell/launch_options.h"

class FramePacer;
class Scene;
struct MatchContext;

// The screen shown now; the shell owns it.
extern Scene* g_scene;

// What carries over from match to match during the run: each live match
// keeps its history here.
MatchContext& RunContext();

// Registers the exit handlers. They run after main returns, in reverse
// order: input devices first, then sounds, then SDL itself. Registered at
// the start of main rather than during static initialisation, so that they
// run before the modules' own static objects are destroyed.
void RegisterExitHandlers();
// Seeds the run's random generator, starts SDL's video and creates the window
// "TOVRENIX", resizable and hidden until StartUp gives it its size. False on
// any failure, with SDL's reason on stderr.
bool CreateMainWindow();
// Gives the window its first size (see FirstWindowSize) from config.ini's
// [WINDOW] as read into g_settings, centres it, shows it and maximises it if
// it was left so. Part of StartUp, after the graphics: making the renderer
// may make the window anew, where it was first placed.
void PlaceMainWindow();
// Once a frame: follows the window's size as the player changes it, and
// writes it to config.ini once a resize has settled.
void KeepWindowSize();
// Writes the window's size to config.ini if it changed since last written;
// with a message on stderr when that fails. Called as the game ends.
void SaveWindowSize();
// Brings up the services in their fixed order, the command line's choices
// taking the place of config.ini's. Always 1; a service that fails leaves its
// part inert.
int StartUp(const LaunchOptions& options = {});
// Carries out a pending screen request, then runs the current screen's Update.
void StepScene();
// Offers every message to the current screen first, then acts on it: Escape
// quits where the screen lets it, F11 switches the window and full screen.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// One message or one frame per pass until WM_QUIT; frames are paced to 60/s.
void RunFrameLoop();
// Waits until the pacer's next frame is due or input arrives.
void SleepUntilFrameDue(const FramePacer& pacer);
// Deletes the current screen, saving its replay, and waits for the saves.
void EndScenes();

// A new screen for a request: 1 the title menu, 2 the match. Defined by the
// program (tests provide their own screens).
Scene* CreateScene(int sceneId);
