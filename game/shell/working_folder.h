#pragma once
// The game's working folder: where it is started from when it runs from its
// build folder, else the player's data folder, with the assets taken from
// the install.

// Chooses and enters the working folder and sets the asset folder. When the
// data folder cannot be used the game says so on stderr and plays on in a
// scratch folder that is removed at exit, so no score or replay is kept.
void EnterWorkingFolder();
