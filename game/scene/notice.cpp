/*
 * Holds one notice under a mutex: posting replaces the text and restarts the countdown at
 * NOTICE_FRAMES.
 */
#include "game/scene/notice.h"

#include <mutex>

namespace {

std::mutex noticeLock;
std::string notice;
int framesLeft = 0;

}  // namespace

void PostNotice(const std::string& text)
{
    std::lock_guard lock(noticeLock);
    notice = text;
    framesLeft = NOTICE_FRAMES;
}

std::string NoticeForFrame()
{
    std::lock_guard lock(noticeLock);
    if (framesLeft == 0)
        return {};
    --framesLeft;
    return notice;
}
