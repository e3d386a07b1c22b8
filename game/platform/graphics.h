#pragma once
// The game's one picture: an 800 x 600 SDL renderer (in the window, or on a
// surface with no display at all), the camera and the fixed projection.
// Every drawing call first tests g_graphicsReady; without it nothing is drawn.
// In a window of any size the picture keeps its 800 x 600 coordinates: it is
// drawn at the window's own pixels, as large as fits, black bars beside it.
#include <cstdint>

#include <glm/glm.hpp>

struct SDL_Renderer;
struct SDL_Surface;

using D3DCOLOR = std::uint32_t;  // 0xAARRGGBB

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Camera {
    glm::vec3 eye{0.0f, 10.0f, -50.0f};
    glm::vec3 target{0.0f, 10.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::mat4 view{1.0f};
};

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

extern bool g_graphicsReady;
extern Camera g_camera;
extern glm::mat4 g_projection;
extern SDL_Renderer* g_renderer;

// Creates the renderer for the game window (g_hwnd): accelerated with vsync
// where the display runs at 60 Hz, else without; software as a last resort.
// 1 on success, 0 otherwise (the game then runs without a picture).
int InitGraphics(bool windowed);
// Switches the game window between a window and the desktop's full screen.
// 1 when switched, 0 without a window or when the system refuses.
int ToggleFullScreen();
// Pixels of the output per pixel of the 800 x 600 picture: 1 on the headless
// surface, 2 when a 1600 x 1200 window shows it. Text is rasterised at this
// scale so that it stays sharp.
float OutputScale();
// Creates a software renderer on an 800 x 600 surface; needs no display.
// Used by tests and the headless runner. 1 on success.
int InitHeadlessGraphics();
// The surface of the headless renderer, null otherwise.
SDL_Surface* HeadlessSurface();
// Writes the current picture (headless surface) as a PNG. 1 on success.
int SavePicture(const char* pngPath);
// Releases the renderer and everything made on it (tests start afresh).
void ReleaseGraphics();

// Stores the camera and builds its view matrix. Always 1.
int SetCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
              float upX, float upY, float upZ);

// Framing of one picture, in this order: ClearScene, BeginScene, drawing,
// EndScene, Present. Queued lines are flushed before any sprite or text and
// at EndScene, so drawing order is kept.
void ClearScene(D3DCOLOR colour);
void BeginScene();
void EndScene();
void Present();
// The sprite batch: DrawSprite is called between these two.
void SpriteBegin();
void SpriteEnd();

// Renderer draw calls issued since the last ResetDrawCallCount (for the benchmark).
int DrawCallCount();
void ResetDrawCallCount();
// Called by the drawing files for each renderer call they make.
void CountDrawCall();
