#include "game/shell/shell.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "common/settings/settings_file.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/lines.h"
#include "game/platform/messages.h"
#include "game/match/match_context.h"
#include "game/platform/random.h"
#include "game/platform/sound.h"
#include "game/replay/replay_store.h"
#include "game/scene/scene.h"
#include "game/shell/frame_pacer.h"
#include "game/shell/window_icon.h"
#include "game/shell/window_size.h"

Scene* g_scene = nullptr;

namespace {

// The repeat bit of a key message's lParam.
constexpr LPARAM KEY_REPEAT_FLAG = LPARAM{1} << 30;

bool HasInputFocus(void* window)
{
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

WindowHandle mainWindow{WindowProc, nullptr, HasInputFocus};

// With TOVRENIX_TRACE_FRAMES set, every frame drawn is told on stderr, so
// that tests follow the game by its own frames, not by the clock.
const bool traceFrames = std::getenv("TOVRENIX_TRACE_FRAMES") != nullptr;
int tracedScene = NoScene;
unsigned tracedFrame = 0;

// The window's size as the player left it (its size before a maximise or the
// full screen), and whether config.ini still lacks it.
struct KeptWindow {
    WindowSize size;
    bool maximised = false;
    bool unsaved = false;
    unsigned quietFrames = 0;
};
KeptWindow keptWindow;
// A resize is written down once the window has kept its size this many
// frames: dragging a border gives many sizes, and only the last is wanted.
constexpr unsigned RESIZE_SETTLE_FRAMES = 30;

SDL_Window* MainSdlWindow() { return g_hwnd ? static_cast<SDL_Window*>(g_hwnd->native) : nullptr; }

}  // namespace

void RegisterExitHandlers()
{
    std::atexit(SDL_Quit);
    std::atexit(ReleaseSounds);
    std::atexit(ReleaseInput);
}

MatchContext& RunContext()
{
    static MatchContext context;
    return context;
}

bool CreateMainWindow()
{
    RunContext().random.state = FreshSeed();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "TOVRENIX: cannot start the display: %s\n", SDL_GetError());
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; a game
    // nobody can see must say so rather than run on unseen.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
        std::fprintf(stderr, "TOVRENIX: no display found (is DISPLAY or WAYLAND_DISPLAY set?)\n");
        return false;
    }
    // Hidden until the start-up has read the size it should have.
    SDL_Window* window = SDL_CreateWindow("TOVRENIX", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          SCREEN_WIDTH, SCREEN_HEIGHT, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "TOVRENIX: cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    if (SDL_Surface* icon = MakeWindowIcon()) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    mainWindow.native = window;
    g_hwnd = &mainWindow;
    SetMessageWindow(g_hwnd);
    return true;
}

void PlaceMainWindow()
{
    SDL_Window* window = MainSdlWindow();
    if (!window)
        return;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    std::optional<WindowSize> usable;
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(display, &area) == 0 && area.w > 0 && area.h > 0)
        usable = WindowSize{area.w, area.h};
    std::optional<WindowSize> remembered;
    if (g_settings.windowWidth > 0 && g_settings.windowHeight > 0)
        remembered = WindowSize{g_settings.windowWidth, g_settings.windowHeight};
    const WindowSize size = FirstWindowSize(usable, remembered);
    SDL_SetWindowMinimumSize(window, WINDOW_WIDTH_MIN, WINDOW_HEIGHT_MIN);
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    SDL_ShowWindow(window);
    if (g_settings.windowMaximised)
        SDL_MaximizeWindow(window);
    keptWindow = KeptWindow{size, g_settings.windowMaximised};
}

void KeepWindowSize()
{
    SDL_Window* window = MainSdlWindow();
    if (!window)
        return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    // The full screen's size and a minimised one are not the window's own.
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return;
    const bool maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    WindowSize size = keptWindow.size;
    if (!maximised)
        SDL_GetWindowSize(window, &size.width, &size.height);
    if (size != keptWindow.size || maximised != keptWindow.maximised) {
        keptWindow = KeptWindow{size, maximised, true};
        return;
    }
    if (keptWindow.unsaved && ++keptWindow.quietFrames >= RESIZE_SETTLE_FRAMES)
        SaveWindowSize();
}

void SaveWindowSize()
{
    if (!keptWindow.unsaved)
        return;
    keptWindow.unsaved = false;
    std::error_code error;
    if (!SaveWindowSettings(SETTINGS_FILE_NAME, keptWindow.size.width, keptWindow.size.height, keptWindow.maximised,
                            &error))
        std::fprintf(stderr, "TOVRENIX: the window's size is not kept in %s (%s)\n", SETTINGS_FILE_NAME,
                     error.message().c_str());
}

int StartUp(const LaunchOptions& options)
{
    SettingsFile settingsFile = ReadViewSettings();
    ReadWindowSettings(settingsFile);
    g_settings.windowed = options.windowed.value_or(g_settings.windowed);
    InitGraphics(g_settings.windowed);
    PlaceMainWindow();
    SetCamera(0.0f, 10.0f, -50.0f, 0.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    g_thickLines = g_settings.boidLine;
    CreateFonts();
    InitInput(g_hwnd);
    ReadKeySettings(settingsFile, g_joystickCount);
    InitSound(g_hwnd);
    ReadPhysicsSettings(settingsFile);
    ReadAccessibilitySettings(settingsFile);
    ReadAudioSettings(settingsFile);
    SetVolumes(g_settings.musicVolume, g_settings.effectsVolume);
    return 1;
}

void StepScene()
{
    if (g_nextScene != NoScene) {
        delete g_scene;
        g_scene = nullptr;
        // A joystick plugged in since start-up serves the player config.ini
        // gave it from the next screen on; a match never changes devices midway.
        ResolveControllerModes(g_joystickCount);
        g_scene = CreateScene(g_nextScene);
        tracedScene = g_nextScene;
        tracedFrame = 0;
        if (g_scene)
            g_scene->Init(g_nextSceneArg);
        g_nextScene = NoScene;
    }
    if (g_scene)
        g_scene->Update();
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_scene)
        g_scene->HandleMessage(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_KEYDOWN:
        // A joystick button numbered 27 carries the same code; only the real key quits.
        if (wParam == VK_ESCAPE && (lParam & JOYSTICK_MESSAGE_FLAG) == 0 && (!g_scene || g_scene->EscapeQuits()))
            PostQuitMessage(0);
        // Held down, F11 would flicker between the two.
        if (wParam == VK_F11 && (lParam & (JOYSTICK_MESSAGE_FLAG | KEY_REPEAT_FLAG)) == 0)
            ToggleFullScreen();
        break;
    case WM_MEDIA_EVENT:
        PumpMediaEvents();
        break;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void RunFrameLoop()
{
    FramePacer pacer(SDL_GetPerformanceFrequency());
    MSG msg;
    do {
        if (PeekMessage(&msg)) {
            if (msg.message != WM_QUIT)
                DispatchMessage(&msg);
        } else if (pacer.TakeFrame(SDL_GetPerformanceCounter())) {
            StepScene();
            if (g_scene)
                g_scene->Draw();
            if (traceFrames)
                std::fprintf(stderr, "TOVRENIX: scene %d frame %u\n", tracedScene, ++tracedFrame);
            KeepWindowSize();
        } else {
            SleepUntilFrameDue(pacer);
        }
    } while (msg.message != WM_QUIT);
}

void SleepUntilFrameDue(const FramePacer& pacer)
{
    // Wakes early for input.
    const Uint64 ticks = pacer.TicksUntilDue(SDL_GetPerformanceCounter());
    const int ms = static_cast<int>(ticks * 1000 / SDL_GetPerformanceFrequency());
    if (ms > 0) {
        if (SDL_WasInit(SDL_INIT_EVENTS))
            SDL_WaitEventTimeout(nullptr, ms);
        else
            SDL_Delay(static_cast<Uint32>(ms));
    }
}

void EndScenes()
{
    delete g_scene;
    g_scene = nullptr;
    WaitForReplaySaves();
}
