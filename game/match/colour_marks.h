#pragma once
// A small sign inside everything of a playing colour, one sign per colour (a
// dot, a cross, a bar, a ring), so that the colours can be told apart by
// shape too: red against green is the pair many players cannot see apart.
// Drawn with DrawLine in the colour's own tint, between BeginScene and EndScene.
#include <box2d/box2d.h>

// The mark of `colour` inside a polygon of a body under the body's pose; it
// turns with the polygon and is sized to it. Colours other than 1..4 have none.
void DrawColourMark(const b2PolygonShape& polygon, const b2Transform& pose, int colour);
// The mark of `colour`, upright, inside a square of half size `halfSize`
// around (x, y) on z = 0, as the HUD's coming-kind squares are.
void DrawColourMark(float x, float y, float halfSize, int colour);
