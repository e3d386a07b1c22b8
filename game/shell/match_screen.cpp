#include "game/shell/match_screen.h"

#include <cstdint>
#include <utility>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/match/high_score.h"
#include "game/platform/clock.h"
#include "game/platform/messages.h"
#include "game/replay/replay_store.h"

namespace {

// The clock serves only the menu repeat guard, the PAUSE blink and the
// computer's 3000 ms rule, none of which notices this much.
constexpr std::int32_t CLOCK_DRIFT_MS = 50;

}  // namespace

MatchScreen::MatchScreen(MatchContext& context) : context(context) {}

MatchScreen::~MatchScreen()
{
    if (!run)
        return;
    const int mode = run->Start().mode;
    CaptureState();
    input.joysticksRead = 0;
    const std::vector<std::uint8_t> replay = run->Finish(input);
    if (mode != Demo) {
        const bool newBest = mode == SinglePlayer && run->Match().highScore > run->Start().context.highScore;
        SaveReplayInBackground(replay, mode, newBest);
    }
}

void MatchScreen::CaptureState()
{
    for (int vk = 0; vk < KEY_COUNT; ++vk)
        input.keys[static_cast<std::size_t>(vk)] = GetKeyState(vk) < 0;
    input.cursor = GetCursorClientPos();
    input.clock = clock.Now();
}

void MatchScreen::Init(int arg)
{
    clock.Set(timeGetTime());
    context.settings = PlaySettingsOf(g_settings);
    context.highScore = ReadBestScore();
    context.joysticks = g_joystickBoard;
    CaptureState();
    StartState start;
    start.mode = arg;
    start.context = context;
    start.keys = input.keys;
    start.cursor = input.cursor;
    start.clock = input.clock;
    ComputerPlayersOf(arg, start.cpu);
    // The demo plays itself: nobody would watch it again.
    run.emplace(context, start, arg != Demo);
}

void MatchScreen::Update()
{
    if (!std::exchange(firstFrame, false))
        clock.Advance();
    const std::uint32_t real = timeGetTime();
    const auto drift = static_cast<std::int32_t>(real - clock.Now());
    if (drift > CLOCK_DRIFT_MS || drift < -CLOCK_DRIFT_MS)
        clock.Set(real);
    CaptureState();
    input.joysticksRead = ReadJoysticks(input.joysticks);
    run->Step(input);
    // The window's board follows, so that the title menu goes on from the
    // readings the match saw last.
    TakeReadings(g_joystickBoard, input.joysticksRead, input.joysticks, nullptr);
    input.messages.clear();
}

void MatchScreen::Draw()
{
    run->Match().Draw();
}

LRESULT MatchScreen::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsMatchMessage(message))
        input.messages.push_back({message, wParam, lParam});
    return 0;
}
