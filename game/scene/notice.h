#pragma once
// A short line the title menu shows for a few seconds: what the game could
// not do off the frame loop, such as saving a replay once the match was gone.
// Safe from any thread.
#include <string>

// Frames a notice stays on screen.
constexpr int NOTICE_FRAMES = 300;

void PostNotice(const std::string& text);
// The notice for the picture being drawn, empty when none; each call spends
// one of its frames.
std::string NoticeForFrame();
