// PLACEHOLDER until the SDL renderer lands: no device.
#include "game/platform/graphics.h"
#include "game/platform/fonts.h"
#include "game/platform/lines.h"
#include "game/platform/textures.h"

bool g_graphicsReady = false;
Camera g_camera;
glm::mat4 g_projection{1.0f};
SDL_Renderer* g_renderer = nullptr;
bool g_thickLines = true;
Font* g_fontSmall = nullptr;
Font* g_fontMiddle = nullptr;
Font* g_fontLarge = nullptr;

int InitGraphics(bool) { return 0; }
int InitHeadlessGraphics() { return 0; }
SDL_Surface* HeadlessSurface() { return nullptr; }
int SavePicture(const char*) { return 0; }
void ReleaseGraphics() {}
int SetCamera(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz)
{
    g_camera.eye = {ex, ey, ez};
    g_camera.target = {tx, ty, tz};
    g_camera.up = {ux, uy, uz};
    return 1;
}
void ClearScene(D3DCOLOR) {}
void BeginScene() {}
void EndScene() {}
void Present() {}
void SpriteBegin() {}
void SpriteEnd() {}
int DrawCallCount() { return 0; }
void ResetDrawCallCount() {}
int DrawLine(D3DCOLOR, float, float, float, float, float, float) { return 1; }
void FlushLines() {}
int LoadTexture(const char*) { return -1; }
int DrawSprite(int, D3DCOLOR, RECT, RECT) { return 0; }
int TextureCount() { return 0; }
int TextureCapacity() { return 0; }
void CreateFonts() {}
int DrawText(Font*, const char*, RECT, int, D3DCOLOR) { return 0; }
