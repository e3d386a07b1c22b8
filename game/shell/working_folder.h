#pragma once
// The game's working folder: where it is started from when it runs from its
// build folder, else the player's data folder, with the assets taken from
// the install.

// Chooses and enters the working folder and sets the asset folder. A data
// folder that can be read but not written is played in all the same, its
// settings and best score read, with one line on stderr saying nothing will
// be kept. One that cannot be used at all is said on stderr too, and the game
// plays on in a scratch folder that is removed at exit.
void EnterWorkingFolder();
