/*
 * Tells match input from other window messages: key and mouse-button messages pass, all others are
 * refused.
 */
#include "game/match/frame_input.h"

bool IsMatchMessage(UINT message)
{
    constexpr UINT WM_LBUTTONUP = 0x0202;
    constexpr UINT WM_RBUTTONUP = 0x0205;
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}
