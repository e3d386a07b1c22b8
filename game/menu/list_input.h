#pragma once
// How the game's list screens read the player: UP/DOWN move, NEXT chooses,
// Escape steps back. The arrow keys and Enter always work, and so do either
// player's UP/DOWN/NEXT keys; from a gamepad, the player-1 device's hat, stick
// and configured buttons.
#include "common/input/win_types.h"

enum class ListKey { None, Up, Down, Choose, Back };

class ListInput {
public:
    // typing: a text is being typed, so only the arrows, Enter, Escape and the
    // gamepad navigate; the players' letter keys type.
    ListKey Read(UINT message, WPARAM wParam, LPARAM lParam, bool typing = false);

private:
    // The stick moves once per push past the dead zone: -1 up, +1 down.
    int stickSide_ = 0;
};
