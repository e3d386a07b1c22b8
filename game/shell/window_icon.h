#pragma once
struct SDL_Surface;

// The game's window icon, drawn here: four coloured blocks in a well.
// The caller frees it; null when SDL cannot make the surface.
SDL_Surface* MakeWindowIcon();
