/*
 * Turns the live game's frames into a replay through a ReplayWriter that exists only from Started
 * until Finish, or until a size limit drops it. The calls come in order: Begin, Started, then for
 * each frame NoteMessage for each message, BeginFrame, the update and EndFrame, and finally
 * Finish. Between those calls, input gathers the frame's messages and captured state. An online
 * match skips Begin and uses GivenFrame in place of BeginFrame's capture.
 */
#include "game/replay/match_recorder.h"

#include <cstdio>

#include "game/match/game.h"

namespace {

// The cursor steers only a person's piece on the mouse.
bool CursorMatters(const StartState& start)
{
    // Only player 0 counts in single-player; any non-CPU player whose controller mode sorts below
    // Keyboard makes the cursor worth recording.
    for (int p = 0; p < (start.mode == SinglePlayer ? 1 : 2); ++p) {
        if (!start.cpu[p] && start.controlerMode[p] < Keyboard)
            return true;
    }
    return false;
}

bool IsRecorded(UINT message)
{
    constexpr UINT WM_LBUTTONUP = 0x0202;
    constexpr UINT WM_RBUTTONUP = 0x0205;
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}

}  // namespace

void MatchRecorder::Begin(int mode)
{
    start = CaptureStartState(mode);
    writer.reset();
    input = FrameInput{};
    begun = true;
    inputsGiven = false;
}

void MatchRecorder::Started(const Game& game)
{
    if (!begun)
        return;
    // Cleared first, so a second call without a new Begin returns early and creates no second
    // writer.
    begun = false;
    CaptureMatchStart(start, game);
    writer.emplace(start, CursorMatters(start));
}

void MatchRecorder::Started(const StartState& given, const Game& game)
{
    start = given;
    input = FrameInput{};
    begun = true;
    inputsGiven = true;
    Started(game);
}

void MatchRecorder::GivenFrame(const FrameInput& frame)
{
    if (writer)
        input = frame;
}

void MatchRecorder::NoteMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (writer && IsRecorded(message))
        input.messages.push_back({message, wParam, lParam});
}

void MatchRecorder::BeginFrame()
{
    if (!writer)
        return;
    CaptureFrameInput(input);
    // Zeroed before the tap is set, so joysticksRead marks only the readings this frame's poll
    // takes.
    input.joysticksRead = 0;
    CaptureJoysticksInto(&input);
}

void MatchRecorder::EndFrame(const Game& game)
{
    if (!writer)
        return;
    CaptureJoysticksInto(nullptr);
    writer->Frame(input);
    input.messages.clear();
    // A checkpoint follows every CHECKPOINT_INTERVAL frames on the writer's own count, hashing the
    // world just after the update.
    if (writer->Updates() % CHECKPOINT_INTERVAL == 0)
        writer->Checkpoint(HashBodies(*game.world));
    // A match left running for days stops being recorded rather than grow without end.
    if (writer->Updates() >= MAX_REPLAY_UPDATES - 1 || writer->Size() >= MAX_REPLAY_BYTES - (1 << 20)) {
        std::fprintf(stderr, "TOVRENIX: the match is too long for a replay; it is not recorded\n");
        writer.reset();
    }
}

std::vector<std::uint8_t> MatchRecorder::Finish(const Game& game)
{
    begun = false;
    if (!writer)
        return {};
    // A given match ends on its last frame's state: this machine's keys and
    // cursor are none of its inputs.
    if (!inputsGiven) {
        CaptureJoysticksInto(nullptr);
        CaptureFrameInput(input);
        input.joysticksRead = 0;
    }
    std::vector<std::uint8_t> bytes = writer->Finish(input, HashBodies(*game.world));
    writer.reset();
    input = FrameInput{};
    return bytes;
}
