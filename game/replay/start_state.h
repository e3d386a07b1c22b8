#pragma once
// What a match depends on that is not a frame's input: the settings that
// change play and the state that outlives a match (the generator, the
// computer's last drops, the menus' repeat guards, the quit blink, the last
// joystick readings and the keys, cursor and clock as the match starts).
// With it restored, the third match of a session replays as exactly as the
// first.
#include <bitset>
#include <cstdint>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/platform/messages.h"
#include "game/replay/frame_input.h"

class Game;

struct StartState {
    std::int32_t mode = 0;
    std::uint32_t randomState = 0;
    std::uint32_t clock = 0;
    std::uint32_t lastComputerDrop[2] = {};
    std::uint32_t keyRepeatTime = 0;
    std::uint32_t axisRepeatTime = 0;
    bool quitBlinkOn = false;
    // The keys held as Init runs carry the start options ('1'..'5').
    std::bitset<KEY_COUNT> keys;
    POINT cursor;
    std::uint32_t joystickCount = 0;
    JoyState joysticks[2];
    // The settings that change play.
    std::int32_t iterations = 10;
    std::int32_t effectNum = 8;
    std::int32_t controlerMode[2] = {};
    std::int32_t keyCode[2][ACTION_COUNT] = {};
    std::int32_t joyButton[2][ACTION_COUNT] = {};
    bool useAxis[2] = {};
    // Taken once Init has run: the best score it read and who the computer plays.
    std::uint32_t highScore = 0;
    bool cpu[2] = {};
};

// Just before Game::Init(mode): everything but the match's own part.
StartState CaptureStartState(int mode);
// Once Init has run (and any later change of the computer players).
void CaptureMatchStart(StartState& state, const Game& game);

// Just before Game::Init(state.mode): puts every process-wide value back.
void RestoreStartState(const StartState& state);
// Once Init has run: the best score and the computer players as recorded;
// the replayed match never writes score.dat.
void RestoreMatchStart(const StartState& state, Game& game);

bool operator==(const StartState& a, const StartState& b);
