/*
 * Turns what travels between the machines into the match's own input. HostStart packs the host's
 * clamped settings, seed, held option keys and clock. NetStartState builds from that Start the
 * state both machines begin from, and FillNetFrameInput rebuilds each frame's FrameInput from the
 * two NetInputs through AddSide. Key codes come from a default-constructed Settings on both
 * machines, so neither player's own bindings enter the match.
 */
#include "game/online/net_record.h"

#include <algorithm>

#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/platform/frame_clock.h"

namespace {

// Bit `action` of held sets that action's key as held; bit PRESSED_SHIFT + action adds a
// WM_KEYDOWN message for the same key. A press is therefore seen as a message even when the held
// bit is also set.
void AddSide(FrameInput& input, int side, NetInput held)
{
    // A fresh Settings rather than g_settings, so both machines map each side to the same key
    // codes whatever either player has configured.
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
    // Keeps only the low OPTION_KEY_COUNT bits: with five option keys the mask is 31, and higher
    // bits are dropped.
    start.startKeys = startKeys & ((1 << OPTION_KEY_COUNT) - 1);
    start.iterations = std::clamp(g_settings.iterations, 0, ITERATIONS_MAX);
    start.effectNum = std::clamp(g_settings.effectNum, 0, EFFECT_NUM_MAX);
    start.clock = clock;
    return start;
}

StartState NetStartState(const Start& start)
{
    StartState state;
    state.mode = TwoPlayers;
    state.clock = start.clock;
    MatchContext& context = state.context;
    context.random.state = start.seed;
    // The repeat guards as if no menu had moved for a long while.
    context.keyRepeatTime = start.clock - 1000;
    context.axisRepeatTime = start.clock - 1000;
    for (int k = 0; k < OPTION_KEY_COUNT; ++k)
        state.keys[FIRST_OPTION_KEY + k] = (start.startKeys >> k & 1) != 0;
    context.settings.iterations = start.iterations;
    context.settings.effectNum = start.effectNum;
    // Every controller is Keyboard, matching FillNetFrameInput, which carries inputs only as key
    // states and messages and reads no joystick.
    std::ranges::fill(context.settings.controlerMode, Keyboard);
    return state;
}

void FillNetFrameInput(FrameInput& input, const Start& start, std::uint32_t frame, NetInput left, NetInput right)
{
    // Every field is cleared first because the same FrameInput is reused from frame to frame.
    input.messages.clear();
    input.keys.reset();
    input.cursor = {};
    // The clock comes from the frame number, not the real time, so both machines agree on it. The
    // product is taken in 64 bits before dividing: with FRAMES_PER_SECOND at 60, frame 90 gives
    // start.clock + 1500.
    input.clock = start.clock + static_cast<std::uint32_t>(static_cast<std::uint64_t>(frame) * 1000 / FRAMES_PER_SECOND);
    input.joysticksRead = 0;
    // The left side is added first, so the host's presses come before the guest's in messages.
    AddSide(input, 0, left);
    AddSide(input, 1, right);
}
