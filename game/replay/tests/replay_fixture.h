#pragma once
// A scripted match recorded through the input record, as the third match of a
// session, and its playback from the record alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/input/virtual_keys.h"
#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/platform/random.h"
#include "game/replay/frame_input.h"
#include "game/replay/start_state.h"

struct RecordedMatch {
    StartState start;
    std::vector<FrameInput> frames;
    // HashBodies after each frame's Update.
    std::vector<std::uint64_t> hashes;
};

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("tovrenix_replay_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        g_settings = Settings{};
        SeedRandom(4242);
        UseManualClock(50000);
        ResetKeyStates();
        g_nextScene = NoScene;
    }

    void TearDown() override
    {
        StopFeeding();
        CaptureJoysticksInto(nullptr);
        ResetKeyStates();
        g_joystickCount = 0;
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }

    // Two matches against the computer first, so that the generator, the
    // computer's drop times, the repeat guards and the blink are far from
    // their first values; then a person on the keys (left) against a person
    // on a joystick's stick (right), with a pause, menu moves and a retry.
    static RecordedMatch RecordScriptedMatch(int updates);

    // Plays the record back from scrambled process state; the hashes after
    // each Update.
    static std::vector<std::uint64_t> PlayBack(const StartState& start, const std::vector<FrameInput>& frames);

    std::filesystem::path home;
    std::filesystem::path folder;
};

inline Game* liveGame = nullptr;
inline int scriptFrame = 0;

inline LRESULT ToLiveGame(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return liveGame ? liveGame->HandleMessage(window, message, wParam, lParam) : 0;
}

// The right player's pad: the stick swings, button 4 (NEXT) taps now and then.
inline bool ScriptedPad(int joystick, JoyState& reading)
{
    if (joystick != 0)
        return false;
    reading = JoyState{};
    reading.lX = (scriptFrame / 37 % 3 - 1) * 800;
    reading.lY = (scriptFrame / 53 % 3 - 1) * 600;
    if (scriptFrame % 90 < 2)
        reading.rgbButtons[4] = 0x80;
    return true;
}

inline std::vector<InputMessage> ScriptedMessages(int k)
{
    const auto down = [](WPARAM key) { return InputMessage{WM_KEYDOWN, key, 1}; };
    switch (k) {
    case 340: return {down(VK_F2)};
    case 350: return {down('W'), down('S')};  // the guard refuses the second move
    case 380: return {down('W'), down(VK_F2)};
    case 390: return {down(' ')};
    case 620: return {down(VK_F1), InputMessage{WM_KEYUP, VK_F1, 0}};
    default: return {};
    }
}

inline void HoldScriptedKeys(int k)
{
    SetKeyState('A', k % 120 < 30);
    SetKeyState('D', k % 120 >= 30 && k % 120 < 60);
    SetKeyState('W', k % 70 < 10);
    SetKeyState(' ', k % 100 == 50);
}

inline void PlayAgainstComputer(int updates)
{
    Game game;
    game.Init(VersusComputer);
    for (int k = 0; k < updates; ++k) {
        if (k == 330) {
            game.HandleMessage(nullptr, WM_KEYDOWN, VK_F2, 1);
            game.HandleMessage(nullptr, WM_KEYDOWN, 'W', 1);
            game.HandleMessage(nullptr, WM_KEYDOWN, VK_F2, 1);
        }
        game.Update();
        AdvanceManualClock(1000.0 / 60.0);
    }
}

inline RecordedMatch ReplayTest::RecordScriptedMatch(int updates)
{
    PlayAgainstComputer(500);
    PlayAgainstComputer(400);
    quitBlinkOn = true;
    g_settings.controlerMode[1] = Joystick1;
    g_settings.useAxis[1] = true;
    g_joystickCount = 1;
    WindowHandle window{ToLiveGame, nullptr, nullptr};
    SetJoystickFeed(ScriptedPad, &window);

    RecordedMatch match;
    SetKeyState('2', true);  // triangle blocks
    match.start = CaptureStartState(TwoPlayers);
    Game game;
    liveGame = &game;
    game.Init(TwoPlayers);
    SetKeyState('2', false);
    CaptureMatchStart(match.start, game);
    for (int k = 0; k < updates; ++k) {
        FrameInput input;
        input.messages = ScriptedMessages(k);
        for (const InputMessage& m : input.messages)
            game.HandleMessage(nullptr, m.message, m.wParam, m.lParam);
        if (k > 0)
            AdvanceManualClock(1000.0 / 60.0);
        HoldScriptedKeys(k);
        CaptureFrameInput(input);
        scriptFrame = k;
        CaptureJoysticksInto(&input);
        game.Update();
        CaptureJoysticksInto(nullptr);
        match.frames.push_back(input);
        match.hashes.push_back(HashBodies(*game.world));
    }
    SetJoystickFeed(nullptr, nullptr);
    liveGame = nullptr;
    return match;
}

inline std::vector<std::uint64_t> ReplayTest::PlayBack(const StartState& start, const std::vector<FrameInput>& frames)
{
    // Whatever the process holds now must not matter.
    SeedRandom(1);
    UseManualClock(7);
    lastComputerDrop[0] = lastComputerDrop[1] = 0;
    keyRepeatTime = axisRepeatTime = 0;
    quitBlinkOn = false;
    ResetKeyStates();
    g_settings = Settings{};
    g_joystickCount = 0;
    g_joyState[0] = g_joyState[1] = JoyState{};

    RestoreStartState(start);
    Game game;
    game.Init(start.mode);
    RestoreMatchStart(start, game);
    std::vector<std::uint64_t> hashes;
    for (const FrameInput& input : frames) {
        FeedFrameInput(input, &game);
        game.Update();
        hashes.push_back(HashBodies(*game.world));
    }
    StopFeeding();
    return hashes;
}
