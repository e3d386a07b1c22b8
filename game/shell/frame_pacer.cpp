#include "game/shell/frame_pacer.h"

FramePacer::FramePacer(std::uint64_t ticksPerSecond)
    // Rounded up, so the pace never exceeds 60 per second.
    : period((ticksPerSecond + 59) / 60), slack(ticksPerSecond / 1000)
{
}

bool FramePacer::TakeFrame(std::uint64_t now)
{
    if (!started) {
        started = true;
        nextDue = now + period;
        return true;
    }
    if (now + slack < nextDue)
        return false;
    nextDue += period;
    // After a stall (a slow frame, a dragged window) start a new grid rather
    // than running a burst of frames to catch up.
    if (now > nextDue + 2 * period)
        nextDue = now + period;
    return true;
}

std::uint64_t FramePacer::TicksUntilDue(std::uint64_t now) const
{
    return started && now + slack < nextDue ? nextDue - slack - now : 0;
}
