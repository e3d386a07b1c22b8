/*
 * Copies the global state a match depends on (random state, clock, repeat timers, key table,
 * cursor, joysticks, settings) into a StartState and writes it back, so playback starts where
 * recording did. The high score and computer players live in Game, so a separate pair of functions
 * handles them once the Game exists. operator== compares the fields these four functions copy.
 */
#include "game/replay/start_state.h"

#include <algorithm>

#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/platform/random.h"

StartState CaptureStartState(int mode)
{
    StartState s;
    s.mode = mode;
    s.randomState = RandomState();
    // On restore this value goes to UseManualClock rather than to the real clock.
    s.clock = timeGetTime();
    std::ranges::copy(lastComputerDrop, s.lastComputerDrop);
    s.keyRepeatTime = keyRepeatTime;
    s.axisRepeatTime = axisRepeatTime;
    s.quitBlinkOn = quitBlinkOn;
    s.keys = CaptureKeyTable();
    s.cursor = GetCursorClientPos();
    s.joystickCount = g_joystickCount;
    std::ranges::copy(g_joyState, s.joysticks);
    s.iterations = g_settings.iterations;
    s.effectNum = g_settings.effectNum;
    std::ranges::copy(g_settings.controlerMode, s.controlerMode);
    // keyCode and joyButton are two-dimensional, 2 by ACTION_COUNT. They are copied as one flat
    // run from their first element, so the source and the destination must have the same shape.
    std::copy(&g_settings.keyCode[0][0], &g_settings.keyCode[0][0] + 2 * ACTION_COUNT, &s.keyCode[0][0]);
    std::copy(&g_settings.joyButton[0][0], &g_settings.joyButton[0][0] + 2 * ACTION_COUNT, &s.joyButton[0][0]);
    std::ranges::copy(g_settings.useAxis, s.useAxis);
    return s;
}

// Called once the Game exists, after CaptureStartState; highScore and cpu are read from it.
void CaptureMatchStart(StartState& state, const Game& game)
{
    state.highScore = game.highScore;
    std::ranges::copy(game.cpu, state.cpu);
}

void RestoreStartState(const StartState& s)
{
    SeedRandom(s.randomState);
    UseManualClock(s.clock);
    std::ranges::copy(s.lastComputerDrop, lastComputerDrop);
    keyRepeatTime = s.keyRepeatTime;
    axisRepeatTime = s.axisRepeatTime;
    quitBlinkOn = s.quitBlinkOn;
    RestoreKeyTable(s.keys);
    SetCursorClientPos(s.cursor.x, s.cursor.y);
    g_joystickCount = s.joystickCount;
    std::ranges::copy(s.joysticks, g_joyState);
    g_settings.iterations = s.iterations;
    g_settings.effectNum = s.effectNum;
    std::ranges::copy(s.controlerMode, g_settings.controlerMode);
    std::copy(&s.keyCode[0][0], &s.keyCode[0][0] + 2 * ACTION_COUNT, &g_settings.keyCode[0][0]);
    std::copy(&s.joyButton[0][0], &s.joyButton[0][0] + 2 * ACTION_COUNT, &g_settings.joyButton[0][0]);
    std::ranges::copy(s.useAxis, g_settings.useAxis);
}

void RestoreMatchStart(const StartState& state, Game& game)
{
    game.highScore = state.highScore;
    std::ranges::copy(state.cpu, game.cpu);
    // Set here as well as by the player, so any match restored this way leaves score.dat alone.
    game.writesHighScore = false;
}

bool operator==(const StartState& a, const StartState& b)
{
    // The cursor is compared by x and y, and the two-dimensional arrays as flat runs, as they are
    // copied above.
    return a.mode == b.mode && a.randomState == b.randomState && a.clock == b.clock &&
           std::ranges::equal(a.lastComputerDrop, b.lastComputerDrop) && a.keyRepeatTime == b.keyRepeatTime &&
           a.axisRepeatTime == b.axisRepeatTime && a.quitBlinkOn == b.quitBlinkOn && a.keys == b.keys &&
           a.cursor.x == b.cursor.x && a.cursor.y == b.cursor.y && a.joystickCount == b.joystickCount &&
           std::ranges::equal(a.joysticks, b.joysticks) && a.iterations == b.iterations &&
           a.effectNum == b.effectNum && std::ranges::equal(a.controlerMode, b.controlerMode) &&
           std::equal(&a.keyCode[0][0], &a.keyCode[0][0] + 2 * ACTION_COUNT, &b.keyCode[0][0]) &&
           std::equal(&a.joyButton[0][0], &a.joyButton[0][0] + 2 * ACTION_COUNT, &b.joyButton[0][0]) &&
           std::ranges::equal(a.useAxis, b.useAxis) && a.highScore == b.highScore &&
           std::ranges::equal(a.cpu, b.cpu);
}
