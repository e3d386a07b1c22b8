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
#include "game/match/frame_input.h"
#include "game/match/game.h"
#include "game/match/start_state.h"
#include "game/platform/frame_clock.h"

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
    }

    void TearDown() override
    {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }

    // Two matches against the computer first, so that the generator, the
    // computer's drop times, the repeat guards and the blink are far from
    // their first values; then a person on the keys (left) against a person
    // on a joystick's stick (right), with a pause, menu moves and a retry.
    static RecordedMatch RecordScriptedMatch(int updates);

    // Plays the record back in a match of its own; the hashes after each Update.
    static std::vector<std::uint64_t> PlayBack(const StartState& start, const std::vector<FrameInput>& frames);

    std::filesystem::path home;
    std::filesystem::path folder;
};

// The right player's pad: the stick swings, button 4 (NEXT) taps now and then.
inline JoyState ScriptedPad(int k)
{
    JoyState reading;
    reading.lX = (k / 37 % 3 - 1) * 800;
    reading.lY = (k / 53 % 3 - 1) * 600;
    if (k % 90 < 2)
        reading.rgbButtons[4] = 0x80;
    return reading;
}

inline std::vector<InputMessage> ScriptedMessages(int k)
{
    const auto down = [](WPARAM key) { return InputMessage{WM_KEYDOWN, key, 1}; };
    switch (k) {
    case 340: return {down(VK_F2)};
    case 350: return {down('W'), down('S')};  // the guard refuses the second move
    case 380: return {down('W'), down(VK_F2)};
    case 390: return {down(' '), InputMessage{WM_KEYDOWN, ' ', 1 | (LPARAM{1} << 30)}};
    case 392: return {InputMessage{WM_KEYDOWN, ' ', 1 | (LPARAM{1} << 30)}, InputMessage{WM_LBUTTONDOWN, 0, 0x00640032}};
    case 620: return {down(VK_F1), InputMessage{WM_KEYUP, VK_F1, 0}};
    default: return {};
    }
}

inline void HoldScriptedKeys(FrameInput& input, int k)
{
    input.keys['A'] = k % 120 < 30;
    input.keys['D'] = k % 120 >= 30 && k % 120 < 60;
    input.keys['W'] = k % 70 < 10;
    input.keys[' '] = k % 100 == 50;
}

inline void PlayAgainstComputer(MatchContext& context, FrameClock& clock, int updates)
{
    Game game(context);
    game.Init(MakeStart(VersusComputer, context, clock.Now()));
    FrameInput input;
    for (int k = 0; k < updates; ++k) {
        if (k == 330)
            input.messages = {{WM_KEYDOWN, VK_F2, 1}, {WM_KEYDOWN, 'W', 1}, {WM_KEYDOWN, VK_F2, 1}};
        input.clock = clock.Now();
        game.Update(input);
        input.messages.clear();
        clock.Advance();
    }
}

inline RecordedMatch ReplayTest::RecordScriptedMatch(int updates)
{
    MatchContext context;
    context.random.state = 4242;
    FrameClock clock(50000);
    PlayAgainstComputer(context, clock, 500);
    PlayAgainstComputer(context, clock, 400);
    context.quitBlinkOn = true;
    context.settings.controlerMode[1] = Joystick1;
    context.settings.useAxis[1] = true;
    context.joysticks.count = 1;

    RecordedMatch match;
    match.start = MakeStart(TwoPlayers, context, clock.Now());
    match.start.keys['2'] = true;  // triangle blocks
    Game game(context);
    game.Init(match.start);
    for (int k = 0; k < updates; ++k) {
        FrameInput input;
        input.messages = ScriptedMessages(k);
        if (k > 0)
            clock.Advance();
        HoldScriptedKeys(input, k);
        input.clock = clock.Now();
        input.joysticksRead = 1;
        input.joysticks[0] = ScriptedPad(k);
        game.Update(input);
        match.frames.push_back(input);
        match.hashes.push_back(HashBodies(*game.world));
    }
    return match;
}

inline std::vector<std::uint64_t> ReplayTest::PlayBack(const StartState& start, const std::vector<FrameInput>& frames)
{
    MatchContext context = start.context;
    Game game(context);
    game.Init(start);
    std::vector<std::uint64_t> hashes;
    for (const FrameInput& input : frames) {
        game.Update(input);
        hashes.push_back(HashBodies(*game.world));
    }
    return hashes;
}
