#pragma once
// The three text fonts, made from Settings.fontName and the three heights.
#include "game/platform/graphics.h"

struct Font;

extern Font* g_fontSmall;
extern Font* g_fontMiddle;
extern Font* g_fontLarge;

// Text formats: left and top, centred horizontally, right, centred both ways.
constexpr int DT_LEFT = 0;
constexpr int DT_CENTER = 1;
constexpr int DT_RIGHT = 2;
constexpr int DT_CENTER_VCENTER = 5;

// Creates the fonts, middle first, then small, then large; only while
// g_graphicsReady. A height above 0 is the cell height (ascent plus descent),
// below 0 minus the em height, 0 a default cell of 16; either held to at most
// 600 pixels. A font that cannot be made stays null.
void CreateFonts();
// Frees the three fonts and their rendered strings; ReleaseGraphics calls it.
void ReleaseFonts();
// Draws text (lines split on "\n") inside rect with the format and ARGB
// colour. Does nothing for a null font or without a device. Returns the
// height of the text drawn, 0 when nothing was drawn.
int DrawText(Font* font, const char* text, RECT rect, int format, D3DCOLOR colour);
