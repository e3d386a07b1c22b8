#pragma once
// Paces frames to 60 per second on any display: frames are due on a fixed
// grid of 1/60 s, so a vsynced present and the pacer never add up to more.
#include <cstdint>

class FramePacer {
public:
    explicit FramePacer(std::uint64_t ticksPerSecond);

    // True when the next frame may run at tick now; then the grid moves on.
    bool TakeFrame(std::uint64_t now);
    // Ticks left until the next frame is due (0 when due).
    std::uint64_t TicksUntilDue(std::uint64_t now) const;

private:
    std::uint64_t period;
    std::uint64_t slack;  // a frame may start this early without running ahead
    std::uint64_t nextDue = 0;
    bool started = false;
};
