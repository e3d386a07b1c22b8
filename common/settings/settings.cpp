/*
 * Fills the process-wide g_settings from config.ini through the raw section readers, storing a
 * value only when its line was read, so an unread line leaves its field as it stood.
 * ReadViewSettings opens the file, and the other readers take that same SettingsFile in file
 * order; each does nothing once it is not open. ReadAudioSettings closes it, so it comes after the
 * others. Each player's device is held twice: chosenMode as the file names it, and controlerMode
 * as resolved against the joysticks actually open, which ResolveControllerModes can redo.
 */
#include "common/settings/settings.h"

#include <algorithm>
#include <iterator>

#include "common/settings/settings_file.h"

Settings g_settings;

namespace {

// A bool of the file is any non-zero number.
void StoreFlag(bool& field, const std::optional<std::int32_t>& value) {
    if (value) field = *value != 0;
}

void StoreNumber(std::int32_t& field, const std::optional<std::int32_t>& value) {
    if (value) field = *value;
}

void StoreFontName(const std::optional<std::string>& name) {
    if (!name) return;
    // copy takes at most FONT_NAME_MAX bytes, one less than the array, so the terminator always
    // fits: a 300-byte name keeps 255 bytes and ends at index 255.
    const std::size_t length = name->copy(g_settings.fontName, FONT_NAME_MAX);
    g_settings.fontName[length] = '\0';
}

// Only the view values: the others keep what they hold from process start.
void SetViewDefaults() {
    const Settings defaults;
    g_settings.windowed = defaults.windowed;
    g_settings.boidLine = defaults.boidLine;
    std::copy(std::begin(defaults.fontName), std::end(defaults.fontName), g_settings.fontName);
    g_settings.smallFont = defaults.smallFont;
    g_settings.middleFont = defaults.middleFont;
    g_settings.largeFont = defaults.largeFont;
}

}  // namespace

SettingsFile ReadViewSettings(const std::filesystem::path& path) {
    SetViewDefaults();
    SettingsFile file = SettingsFile::Open(path);
    const RawView view = ReadViewSection(file);
    StoreFlag(g_settings.windowed, view.windowed);
    StoreFlag(g_settings.boidLine, view.boidLine);
    StoreNumber(g_settings.effectNum, view.effectNum);
    // A file value outside 0..EFFECT_NUM_MAX is pinned to its nearer end: 5000 becomes 1000, and
    // -3 becomes 0.
    g_settings.effectNum = std::clamp(g_settings.effectNum, 0, EFFECT_NUM_MAX);
    StoreFontName(view.fontName);
    StoreNumber(g_settings.smallFont, view.smallFont);
    StoreNumber(g_settings.middleFont, view.middleFont);
    StoreNumber(g_settings.largeFont, view.largeFont);
    return file;
}

void ReadKeySettings(SettingsFile& file, unsigned joystickCount) {
    if (!file.IsOpen()) return;
    for (int player = 0; player < 2; ++player) {
        const RawPlayerKeys keys = ReadKeySection(file, player);
        // With no word or number to map, the safe choice is the keyboard and no stick.
        g_settings.chosenMode[player] = keys.mode ? GameControllerMode(*keys.mode, 2) : Keyboard;
        for (int action = 0; action < ACTION_COUNT; ++action) {
            StoreNumber(g_settings.keyCode[player][action], keys.keyCode[action]);
            StoreNumber(g_settings.joyButton[player][action], keys.joyButton[action]);
        }
        g_settings.useAxis[player] = keys.useAxis.value_or(0) != 0;
    }
    // The mode above was mapped as if two joysticks were open, so a JOYSTICK word survives in
    // chosenMode; the real count is applied here.
    ResolveControllerModes(joystickCount);
}

void ResolveControllerModes(unsigned joystickCount) {
    for (int player = 0; player < 2; ++player) {
        const std::int32_t chosen = g_settings.chosenMode[player];
        // Only joystick numbers can be missing; Mouse and Keyboard are negative and kept. With one
        // joystick open, a chosen 1 gives 1 >= 1 and falls back to Keyboard.
        const bool missing = chosen >= 0 && static_cast<unsigned>(chosen) >= joystickCount;
        g_settings.controlerMode[player] = missing ? Keyboard : chosen;
    }
}

int PlayerOfJoystick(std::int64_t joystick) {
    // Player 2 is checked first, so when both name the same joystick it is his.
    if (g_settings.controlerMode[1] == joystick) return 1;
    if (g_settings.controlerMode[0] == joystick) return 0;
    return -1;
}

void ReadPhysicsSettings(SettingsFile& file) {
    if (!file.IsOpen()) return;
    StoreNumber(g_settings.iterations, ReadPhysicsSection(file).iterations);
    g_settings.iterations = std::clamp(g_settings.iterations, 0, ITERATIONS_MAX);
}

void ReadAccessibilitySettings(SettingsFile& file) {
    if (!file.IsOpen()) return;
    StoreFlag(g_settings.colourMarks, ReadAccessibilitySection(file).colourMarks);
}

void ReadAudioSettings(SettingsFile& file) {
    if (!file.IsOpen()) return;
    const RawAudio audio = ReadAudioSection(file);
    StoreNumber(g_settings.musicVolume, audio.musicVolume);
    StoreNumber(g_settings.effectsVolume, audio.effectsVolume);
    g_settings.musicVolume = std::clamp(g_settings.musicVolume, 0, VOLUME_MAX);
    g_settings.effectsVolume = std::clamp(g_settings.effectsVolume, 0, VOLUME_MAX);
    // After this the file is not open, and every reader above returns at once.
    file.Close();
}

void ReadWindowSettings(SettingsFile& file) {
    if (!file.IsOpen()) return;
    const RawWindow window = ReadWindowSection(file);
    const auto within = [](const std::optional<std::int32_t>& side, std::int32_t least) {
        return side && *side >= least && *side <= WINDOW_SIDE_MAX;
    };
    // Both sides or neither: width 1920 with height 100 stores nothing and leaves the remembered
    // size as it was.
    if (within(window.width, WINDOW_WIDTH_MIN) && within(window.height, WINDOW_HEIGHT_MIN)) {
        g_settings.windowWidth = *window.width;
        g_settings.windowHeight = *window.height;
    }
    StoreFlag(g_settings.windowMaximised, window.maximised);
}
