#pragma once
// The process-wide texture table: a file is loaded once and found again by
// its exact name. Images are stretched to power-of-two sizes on loading, so
// source rectangles are measured in the stretched texture.
#include "game/platform/graphics.h"

// Index of the texture loaded from fileName (PNG, BMP, DDS), or -1 without a
// device or when the file cannot be loaded (a failed load uses no slot).
int LoadTexture(const char* fileName);
// Draws rectangle src of the texture scaled onto dest, tinted by colour
// (alpha included), blended. Call between SpriteBegin and SpriteEnd.
// 1 when drawn, 0 without a device or for an index that names no texture.
int DrawSprite(int index, D3DCOLOR colour, RECT dest, RECT src);

// Draws the queued sprites now (SpriteEnd, lines and text do this first).
// Without a device the queue is dropped.
void FlushSprites();

int TextureCount();
int TextureCapacity();
// Empties the table; only ReleaseGraphics calls it, so that tests start afresh.
void ReleaseTextures();
