#pragma once
// Watching a replay in the game's window, with its picture and sound.
#include <string>

struct LaunchOptions;

// Opens the window and plays the replay in file. F2 pauses, holding Tab plays
// four updates a frame, Escape or closing the window quits. The match's own
// keys act only through the record. 0 at the end or on quitting; 1 when the
// file is refused (one line on stderr says why), when there is no window, or
// when the match goes otherwise than recorded.
int WatchReplay(const std::string& file, const LaunchOptions& options);
