#pragma once
// Where the game keeps its replays: replays/ in the working folder, named by
// date, time and mode, the newest 50 kept; the replay of the best SURVIVAL
// run as best.tvr beside score.dat, never deleted.
#include <cstdint>
#include <string>
#include <vector>

constexpr int KEPT_REPLAYS = 50;
constexpr const char* REPLAY_FOLDER = "replays";
constexpr const char* BEST_REPLAY = "best.tvr";

// "2026-12-16_16-30-05_survival.tvr": the match's mode and the local time.
std::string ReplayFileName(int mode, std::int64_t unixSeconds);

// Saves a finished match's replay on a thread of its own, so no frame waits
// for the disk: into replays/, then the oldest beyond 50 go; also as
// best.tvr when the match set a new best SURVIVAL score. Failures are said
// on stderr.
void SaveReplayInBackground(const std::vector<std::uint8_t>& bytes, int mode, bool newBest);
// The same, at once; false when the replay could not be written.
bool SaveReplay(const std::vector<std::uint8_t>& bytes, int mode, bool newBest, std::int64_t unixSeconds);
// Waits for the saves under way; called before the program ends.
void WaitForReplaySaves();
