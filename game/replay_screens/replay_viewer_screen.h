#pragma once
// The replay viewer: one replay played back in its own match, with a bar
// along the bottom (elapsed and total time, the speed).
//
// Keys: F2 pauses, Tab held plays 4x, S turns quarter speed on and off,
// LEFT/RIGHT seek 10 s back or forward, HOME goes to the start, Escape leaves.
// The player-1 pad: hat (or LEFT/RIGHT buttons) seeks, NEXT pauses, hat up
// turns 4x on and off, hat down leaves.
//
// A seek lands by a snapshot and silent steps, a slice per frame, so the
// window stays live while a long way forward is simulated. At the end, or on
// leaving, it returns to the list; opened alone (--replay) it ends the program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "game/replay/replay_file.h"
#include "game/replay/replay_player.h"
#include "game/scene/scene.h"

enum ViewerArg : int { ViewerFromList = 0, ViewerAlone = 1 };

// The replay the next viewer plays: set it, then request ReplayViewerScene.
extern std::filesystem::path g_replayToWatch;
// 0, or 1 once a viewer's replay could not be read or went otherwise than
// recorded (said on stderr): the exit status of --replay.
extern int g_viewerExitStatus;

constexpr std::uint32_t SEEK_UPDATES = 600;  // 10 s
constexpr int FAST_UPDATES = 4;
constexpr std::uint32_t SLOW_FRAMES = 4;  // one update every 4 frames
// Time per frame a seek may simulate; the picture shows its progress.
constexpr std::chrono::microseconds SEEK_BUDGET{12000};

class ReplayViewer : public Scene {
public:
    // arg: ViewerFromList or ViewerAlone.
    void Init(int arg) override;
    void Draw() override;
    void Update() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool EscapeQuits() const override { return false; }

    // Starts a seek to target updates (held to the replay); a seek under way
    // moves its target.
    void Seek(std::int64_t target);
    bool Seeking() const { return seekTarget.has_value(); }
    // "1x", "4x", "1/4x" or "PAUSED".
    const char* SpeedLabel() const;
    // Back to the list, or the end of the program when alone; a divergence
    // is said on stderr first.
    void Leave();

    std::optional<Replay> replay;
    std::unique_ptr<ReplayPlayer> player;
    bool alone = false;
    bool paused = false;
    bool fast = false;
    bool slow = false;
    bool left = false;
    std::optional<std::uint32_t> seekTarget;
    std::uint32_t seekFrom = 0;
    std::uint32_t frame = 0;

private:
    void PlayFrame();
    void ContinueSeek();
};
