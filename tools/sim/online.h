#pragma once
// tovrenix-sim --host / --join: one side of an online two-player match, run
// at the real pace of 60 frames a second.
struct Options;

// Plays the match and prints its JSON line with the online figures; 0 when
// the match ran to its end in sync.
int RunOnline(const Options& options);
