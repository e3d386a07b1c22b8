#pragma once
// The game's frame: 60 per second. A frame clock counts milliseconds frame
// by frame, fractions kept, so that 1000/60 per frame stays exact over hours;
// replays store it the same way, so its sums are part of their format.
#include <cstdint>

constexpr int FRAMES_PER_SECOND = 60;
constexpr double FRAME_MS = 1000.0 / FRAMES_PER_SECOND;

class FrameClock {
public:
    explicit FrameClock(std::uint32_t startMs = 0) : ms_(startMs) {}
    // The whole milliseconds now.
    std::uint32_t Now() const { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms_)); }
    void Advance() { ms_ += FRAME_MS; }
    // Back in step with another clock's reading.
    void Set(std::uint32_t ms) { ms_ = ms; }

private:
    double ms_;
};

// Once a second of frames the world is hashed: a replay keeps the hash as a
// checkpoint and online play compares it with the other machine's.
constexpr std::uint32_t HASH_INTERVAL = FRAMES_PER_SECOND;
