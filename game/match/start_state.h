#pragma once
// What a match starts from besides its context's history: the mode, the keys
// held as it starts (its options), the cursor and the clock, and who the
// computer plays. With the context it is everything a match depends on that
// is not a frame's input, so a match started from the same StartState and
// fed the same inputs gives the same world.
#include <bitset>
#include <cstdint>
#include <limits>

#include "common/settings/settings.h"
#include "game/match/frame_input.h"
#include "game/match/match_context.h"

enum MatchMode : std::int32_t { TwoPlayers = 0, VersusComputer = 1, SinglePlayer = 2, Demo = 3 };

// The keys held as a match starts that turn on its options: '1' fourfold
// blasts, '2' triangle blocks, '3' no special blocks, '4' double speed,
// '5' straight to the pressure phase.
constexpr int FIRST_OPTION_KEY = '1';
constexpr int OPTION_KEY_COUNT = 5;

struct StartState {
    std::int32_t mode = TwoPlayers;
    MatchContext context;
    std::bitset<KEY_COUNT> keys;
    POINT cursor;
    // The clock as the match starts: the first frame's messages read it.
    std::uint32_t clock = 0;
    bool cpu[2] = {};
    bool operator==(const StartState&) const = default;
};

// Who the computer plays in a mode: both halves in the demo, the right one
// against the computer.
void ComputerPlayersOf(std::int32_t mode, bool cpu[2]);

// Every field of a StartState once, in the order a replay stores them, with
// the bounds every reader holds it to. `fields` gets, per field:
//   Unsigned(value, max, name), Fixed32(value, name), Int(value, min, max, name),
//   Flag(value, name), Keys(bits, name), Reading(state, joystick, name).
// State is StartState or const StartState.
template <typename State, typename Fields>
void ForEachStartField(State& s, Fields& fields)
{
    constexpr std::uint64_t U32 = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int32_t ANY_MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t ANY_MAX = std::numeric_limits<std::int32_t>::max();
    auto& c = s.context;
    fields.Unsigned(s.mode, Demo, "mode");
    fields.Fixed32(c.random.state, "random state");
    fields.Unsigned(s.clock, U32, "clock");
    fields.Unsigned(c.lastComputerDrop[0], U32, "computer drop time");
    fields.Unsigned(c.lastComputerDrop[1], U32, "computer drop time");
    fields.Unsigned(c.keyRepeatTime, U32, "repeat guard time");
    fields.Unsigned(c.axisRepeatTime, U32, "repeat guard time");
    fields.Flag(c.quitBlinkOn, "quit blink");
    fields.Keys(s.keys, "keys");
    fields.Int(s.cursor.x, ANY_MIN, ANY_MAX, "cursor");
    fields.Int(s.cursor.y, ANY_MIN, ANY_MAX, "cursor");
    fields.Unsigned(c.joysticks.count, 2, "joystick count");
    fields.Reading(c.joysticks.state[0], 0, "joystick 1 state");
    fields.Reading(c.joysticks.state[1], 1, "joystick 2 state");
    fields.Int(c.settings.iterations, 0, ITERATIONS_MAX, "iterations");
    fields.Int(c.settings.effectNum, 0, EFFECT_NUM_MAX, "effects per burst");
    for (int p = 0; p < 2; ++p) {
        fields.Int(c.settings.controlerMode[p], ANY_MIN, ANY_MAX, "device");
        for (int a = 0; a < ACTION_COUNT; ++a) {
            fields.Int(c.settings.keyCode[p][a], ANY_MIN, ANY_MAX, "key");
            fields.Int(c.settings.joyButton[p][a], ANY_MIN, ANY_MAX, "joystick button");
        }
        fields.Flag(c.settings.useAxis[p], "stick switch");
        fields.Flag(s.cpu[p], "computer player");
    }
    fields.Unsigned(c.highScore, U32, "best score");
}

// The start of a match made now from context: no keys held, the cursor at
// the corner, the computer players of the mode.
StartState MakeStart(std::int32_t mode, const MatchContext& context, std::uint32_t clock);
