#pragma once
// The Settings record the game fills from config.ini at start-up. Only the
// players' devices change afterwards, as joysticks come and go.
#include <cstdint>

enum ControllerMode : std::int32_t { Mouse = -2, Keyboard = -1, Joystick1 = 0, Joystick2 = 1 };
enum Action : int { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3, NEXT = 4 };
constexpr int ACTION_COUNT = 5;

struct Settings {
    bool windowed = true;
    bool boidLine = true;
    std::int32_t effectNum = 8;
    char fontName[256] = "Small Fonts";
    std::int32_t smallFont = 16;
    std::int32_t middleFont = 32;
    std::int32_t largeFont = 40;
    // A value of 0 or more is a joystick number, below -1 the mouse.
    std::int32_t controlerMode[2] = {Keyboard, Keyboard};
    // The device config.ini names, whether or not that joystick is plugged in.
    std::int32_t chosenMode[2] = {Keyboard, Keyboard};
    std::int32_t keyCode[2][ACTION_COUNT] = {{65, 68, 87, 83, 32}, {37, 39, 38, 40, 13}};
    std::int32_t joyButton[2][ACTION_COUNT] = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}};
    bool useAxis[2] = {false, false};
    std::int32_t iterations = 10;
    bool colourMarks = false;
    // Loudness of the music and of the effects: 0 is silent, VOLUME_MAX full.
    std::int32_t musicVolume = 100;
    std::int32_t effectsVolume = 100;
    // The window as the player last left it, in pixels of its picture area;
    // 0 by 0 when config.ini remembers none.
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    bool windowMaximised = false;
};

constexpr std::int32_t VOLUME_MAX = 100;

// The bounds of the settings that shape play, wherever they are read (this
// file, a replay, the other machine): 0 runs none. Bubbles per burst: a file
// asking for millions would stall every clear and exhaust memory, and no
// picture shows more. Solver iterations: a thousand already make a frame
// take far longer than a frame.
constexpr std::int32_t EFFECT_NUM_MAX = 1000;
constexpr std::int32_t ITERATIONS_MAX = 1000;
// A remembered window side outside these is taken for garbage: smaller
// leaves nothing to see, larger is no screen made.
constexpr std::int32_t WINDOW_WIDTH_MIN = 320;
constexpr std::int32_t WINDOW_HEIGHT_MIN = 240;
constexpr std::int32_t WINDOW_SIDE_MAX = 16384;

// The process-wide record; owned by settings.cpp.
extern Settings g_settings;

// Each player's device as config.ini chose it, a joystick that is not there
// (number at or above joystickCount) falling back to the keyboard.
void ResolveControllerModes(unsigned joystickCount);

// The player whose device is joystick number `joystick`: player 2 if his
// controlerMode names it, else player 1 if his does, else -1.
int PlayerOfJoystick(std::int64_t joystick);
