#pragma once
// How the inputs of an online match reach the one shared Game: both machines
// play with the same fixed key codes, the default left keys for the host's
// side and the default right keys for the guest's, on the keyboard.
#include "game/net/net_input.h"

class Scene;

// Sets the settings' devices and keys of both players to the side keys.
void UseSideKeys();
// Holds and presses the side keys of both inputs as the frame loop would
// before the match's Update: key states first, then the key-down messages,
// the left side's before the right side's.
void FeedSideInputs(Scene& match, NetInput left, NetInput right);
