#pragma once
// What outlives a match: the caller owns one and hands it to each match it
// runs. The live game keeps one for the whole run, so that these carry over
// from match to match; a replay or an online match starts from a copy given
// with its start.
#include <cstdint>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/platform/random.h"

// The settings that shape play, as a match reads them.
struct PlaySettings {
    std::int32_t iterations = 0;
    std::int32_t effectNum = 0;
    std::int32_t controlerMode[2] = {};
    std::int32_t keyCode[2][ACTION_COUNT] = {};
    std::int32_t joyButton[2][ACTION_COUNT] = {};
    bool useAxis[2] = {};
    bool operator==(const PlaySettings&) const = default;
};

// The part of a settings record that shapes play.
PlaySettings PlaySettingsOf(const Settings& settings);

struct MatchContext {
    GameRandom random;
    // Per player, the clock time of the computer's last drop request.
    std::uint32_t lastComputerDrop[2] = {0, 0};
    // Clock times of the last accepted menu cursor move, by key or button and
    // by stick.
    std::uint32_t keyRepeatTime = 0;
    std::uint32_t axisRepeatTime = 0;
    // Whether the quit fade-out shows the scene in its current blink.
    bool quitBlinkOn = false;
    PlaySettings settings = PlaySettingsOf(Settings{});
    // The best SURVIVAL score as the match starts.
    std::uint32_t highScore = 0;
    // The joysticks' last readings, from which the match makes its messages.
    JoystickBoard joysticks;
    bool operator==(const MatchContext&) const = default;
};

