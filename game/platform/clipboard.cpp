/*
 * Wraps SDL's clipboard and does nothing unless SDL's video subsystem is initialised; reading
 * copies SDL's text, writing reports failures on stderr.
 */
#include "game/platform/clipboard.h"

#include <SDL.h>

#include <cstdio>

std::string ClipboardText()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return {};
    char* text = SDL_GetClipboardText();
    if (!text)
        return {};
    std::string copy = text;
    // SDL allocates the returned text, so it is freed once copied.
    SDL_free(text);
    return copy;
}

bool CopyToClipboard(const std::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) == 0)
        return true;
    std::fprintf(stderr, "TOVRENIX: cannot copy to the clipboard: %s\n",
                 SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetError() : "no video");
    return false;
}
