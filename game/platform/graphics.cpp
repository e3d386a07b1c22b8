#include "game/platform/graphics.h"
#include "game/platform/messages.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "game/platform/fonts.h"
#include "game/platform/lines.h"
#include "game/platform/textures.h"

bool g_graphicsReady = false;
// The start-up camera, with its view already made.
Camera g_camera = [] {
    Camera camera;
    camera.view = glm::lookAtLH(camera.eye, camera.target, camera.up);
    return camera;
}();
glm::mat4 g_projection{1.0f};
SDL_Renderer* g_renderer = nullptr;

namespace {

SDL_Surface* g_headlessSurface = nullptr;
int g_drawCalls = 0;

bool DisplayRunsAt60Hz(SDL_Window* window)
{
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) != 0) {
        return false;
    }
    // SDL rounds 59.94 Hz either way, so both neighbours count as 60.
    return mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
}

SDL_Renderer* CreateWindowRenderer(SDL_Window* window)
{
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (DisplayRunsAt60Hz(window)) {
        flags |= SDL_RENDERER_PRESENTVSYNC;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer) {
        std::fprintf(stderr, "TOVRENIX: no accelerated renderer (%s), drawing in software\n", SDL_GetError());
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

// The fixed states every picture relies on: the 800 x 600 picture and
// source-over blending of everything drawn. The logical size scales each
// call to the window's pixels as it is drawn, centred with black bars, and
// follows the window's size; nothing is drawn small and stretched after. Any
// scale, not whole ones only: the picture fills as much as it can.
int FinishDevice()
{
    SDL_RenderSetLogicalSize(g_renderer, SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_RenderSetIntegerScale(g_renderer, SDL_FALSE);
    SDL_SetRenderDrawBlendMode(g_renderer, SDL_BLENDMODE_BLEND);
    g_projection = glm::perspectiveLH_ZO(0.7853982f, 4.0f / 3.0f, 1.0f, 1000.0f);
    g_graphicsReady = true;
    return 1;
}

}  // namespace

int InitGraphics(bool windowed)
{
    SDL_Window* window = g_hwnd ? static_cast<SDL_Window*>(g_hwnd->native) : nullptr;
    if (!window) {
        return 0;
    }
    // The desktop's own mode is kept; the picture is scaled and letterboxed.
    if (!windowed && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "TOVRENIX: no full screen (%s), staying in the window\n", SDL_GetError());
    }
    g_renderer = CreateWindowRenderer(window);
    if (!g_renderer) {
        std::fprintf(stderr, "TOVRENIX: no renderer (%s), running without a picture\n", SDL_GetError());
        return 0;
    }
    return FinishDevice();
}

int ToggleFullScreen()
{
    SDL_Window* window = g_hwnd ? static_cast<SDL_Window*>(g_hwnd->native) : nullptr;
    if (!window) {
        return 0;
    }
    const bool fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window, fullScreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "TOVRENIX: cannot switch the full screen (%s)\n", SDL_GetError());
        return 0;
    }
    return 1;
}

float OutputScale()
{
    if (!g_renderer) {
        return 1.0f;
    }
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    SDL_RenderGetScale(g_renderer, &scaleX, &scaleY);
    return scaleX > 0.0f ? scaleX : 1.0f;
}

int InitHeadlessGraphics()
{
    ReleaseGraphics();
    // No alpha channel, as a screen has none: the saved picture is opaque.
    g_headlessSurface =
        SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
    if (!g_headlessSurface) {
        return 0;
    }
    g_renderer = SDL_CreateSoftwareRenderer(g_headlessSurface);
    if (!g_renderer) {
        SDL_FreeSurface(g_headlessSurface);
        g_headlessSurface = nullptr;
        return 0;
    }
    return FinishDevice();
}

SDL_Surface* HeadlessSurface()
{
    if (g_renderer && g_headlessSurface) {
        FlushLines();
        FlushSprites();
        SDL_RenderFlush(g_renderer);
    }
    return g_headlessSurface;
}

int SavePicture(const char* pngPath)
{
    SDL_Surface* surface = HeadlessSurface();
    if (!surface) {
        return 0;
    }
    // Written aside and renamed, so a picture on disk is never half-written.
    const std::string partial = std::string(pngPath) + ".part";
    if (IMG_SavePNG(surface, partial.c_str()) != 0) {
        std::remove(partial.c_str());
        return 0;
    }
    return std::rename(partial.c_str(), pngPath) == 0 ? 1 : 0;
}

void ReleaseGraphics()
{
    // Not ready first: queued lines and sprites are then dropped, not drawn.
    g_graphicsReady = false;
    FlushLines();
    FlushSprites();
    ReleaseFonts();
    ReleaseTextures();
    if (g_renderer) {
        SDL_DestroyRenderer(g_renderer);
        g_renderer = nullptr;
    }
    if (g_headlessSurface) {
        SDL_FreeSurface(g_headlessSurface);
        g_headlessSurface = nullptr;
    }
}

int SetCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
              float upX, float upY, float upZ)
{
    g_camera.eye = {eyeX, eyeY, eyeZ};
    g_camera.target = {targetX, targetY, targetZ};
    g_camera.up = {upX, upY, upZ};
    g_camera.view = glm::lookAtLH(g_camera.eye, g_camera.target, g_camera.up);
    return 1;
}

void ClearScene(D3DCOLOR colour)
{
    if (!g_graphicsReady) {
        return;
    }
    FlushLines();
    FlushSprites();
    SDL_SetRenderDrawColor(g_renderer, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF,
                           colour >> 24);
    SDL_RenderClear(g_renderer);
    CountDrawCall();
}

// The renderer needs no scene bracket; the screens frame pictures as one.
void BeginScene() {}

void EndScene()
{
    if (!g_graphicsReady) {
        return;
    }
    FlushLines();
    FlushSprites();
}

void Present()
{
    if (!g_graphicsReady) {
        return;
    }
    EndScene();
    SDL_RenderPresent(g_renderer);
}

void SpriteBegin()
{
    if (g_graphicsReady) {
        FlushLines();
    }
}

void SpriteEnd()
{
    if (g_graphicsReady) {
        FlushSprites();
    }
}

void CountDrawCall() { ++g_drawCalls; }
int DrawCallCount() { return g_drawCalls; }
void ResetDrawCallCount() { g_drawCalls = 0; }
