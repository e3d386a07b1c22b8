#pragma once
// Coloured line segments of the 3D scene, seen through g_camera. Lines show
// half the red, green and blue of their colour with its alpha, and are drawn
// in batches.
#include "game/platform/graphics.h"

// Thick lines: each DrawLine gives three parallel lines 0.04 * k apart
// (k = distance from the eye / 50). Taken over from Settings.boidLine.
extern bool g_thickLines;

// Queues the segment (x0, y0, z0)-(x1, y1, z1). Call between BeginScene and
// EndScene. Always 1; draws nothing without a device.
int DrawLine(D3DCOLOR colour, float x0, float y0, float z0, float x1, float y1, float z1);
// Draws the queued lines now (the framing and the sprite and text calls do
// this). Without a device the queue is dropped.
void FlushLines();
