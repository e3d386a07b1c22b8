/*
 * Builds, from what the peers exchange, the state each machine restores before an online match and
 * every frame's FrameInput. Key codes and joystick buttons come from a default-constructed
 * Settings, not from g_settings, so both machines derive the same ones whatever their own
 * settings. HostStart is the only reader of g_settings, and its values then travel inside Start.
 * FillNetFrameInput resets the record and turns each side's NetInput bits into held keys and
 * key-down messages for those codes.
 */
#include "game/net/net_record.h"

#include <algorithm>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/match/game.h"

namespace {

// Bit `action` of held marks that action's key as held, and bit PRESSED_SHIFT + action queues a
// WM_KEYDOWN for it; the F1, F2 and M flags only queue messages. Example: bits 0 and PRESSED_SHIFT
// set hold action 0's key and queue one key-down for it.
void AddSide(FrameInput& input, int side, NetInput held)
{
    const Settings defaults;
    for (int action = 0; action < ACTION_COUNT; ++action) {
        input.keys[static_cast<std::size_t>(defaults.keyCode[side][action])] = (held >> action & 1) != 0;
        if (held >> (PRESSED_SHIFT + action) & 1)
            input.messages.push_back({WM_KEYDOWN, static_cast<WPARAM>(defaults.keyCode[side][action]), 0});
    }
    if (held & PRESSED_F1)
        input.messages.push_back({WM_KEYDOWN, VK_F1, 0});
    if (held & PRESSED_F2)
        input.messages.push_back({WM_KEYDOWN, VK_F2, 0});
    if (held & PRESSED_M)
        input.messages.push_back({WM_KEYDOWN, 'M', 0});
}

}  // namespace

Start HostStart(std::uint32_t seed, std::uint8_t startKeys, std::uint32_t clock)
{
    Start start;
    start.seed = seed;
    start.startKeys = startKeys & 0x1F;
    start.iterations = std::clamp(g_settings.iterations, 0, ITERATIONS_MAX);
    start.effectNum = std::clamp(g_settings.effectNum, 0, EFFECTS_MAX);
    start.clock = clock;
    return start;
}

StartState NetStartState(const Start& start)
{
    const Settings defaults;
    StartState state;
    state.mode = TwoPlayers;
    state.randomState = start.seed;
    state.clock = start.clock;
    // The repeat guards as if no menu had moved for a long while.
    state.keyRepeatTime = start.clock - 1000;
    state.axisRepeatTime = start.clock - 1000;
    // Bits 0..4 become keys '1'..'5'; for example, startKeys 0b00101 holds '1' and '3'.
    for (int k = 0; k < 5; ++k)
        state.keys['1' + k] = (start.startKeys >> k & 1) != 0;
    state.iterations = start.iterations;
    state.effectNum = start.effectNum;
    for (int side = 0; side < 2; ++side) {
        state.controlerMode[side] = Keyboard;
        std::copy_n(defaults.keyCode[side], ACTION_COUNT, state.keyCode[side]);
        std::copy_n(defaults.joyButton[side], ACTION_COUNT, state.joyButton[side]);
    }
    return state;
}

void BeginNetMatch(Game& game, const Start& start)
{
    StartState state = NetStartState(start);
    // The match reads no joystick of its own (its record has none), and this
    // player's joysticks must stay open for his input.
    state.joystickCount = g_joystickCount;
    RestoreStartState(state);
    game.Init(TwoPlayers);
    RestoreMatchStart(state, game);
}

void FillNetFrameInput(FrameInput& input, const Start& start, std::uint32_t frame, NetInput left, NetInput right)
{
    input.messages.clear();
    input.keys.reset();
    input.cursor = {};
    // Widened to 64 bits before the multiply so the product cannot overflow; frame 3 lands 3000 /
    // 60 = 50 ms after the start clock, and frame 1 lands at 16 ms after truncation.
    input.clock = start.clock + static_cast<std::uint32_t>(static_cast<std::uint64_t>(frame) * 1000 / 60);
    input.joysticksRead = 0;
    // Side 0 takes the left input; its messages are queued before side 1's.
    AddSide(input, 0, left);
    AddSide(input, 1, right);
}
