// config.ini as the settings tool reads and writes it: any file reads without
// fault, and what the tool then writes reads back as the values written, in
// the tool and in the game alike.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/settings/settings.h"
#include "common/settings/settings_file.h"
#include "tests/fuzz/memory_file.h"

namespace {

// The tool's controls filled from the file, a line that cannot be read
// showing the game's default.
SettingsFileValues ToolValues(const std::string& path)
{
    const Settings defaults;
    SettingsFile file = SettingsFile::Open(path);
    const RawView view = ReadViewSection(file);
    SettingsFileValues values;
    values.windowed = view.windowed.value_or(1) != 0;
    values.boidLine = view.boidLine.value_or(1) != 0;
    values.effectNum = view.effectNum.value_or(defaults.effectNum);
    values.fontName = view.fontName.value_or(defaults.fontName);
    values.smallFont = view.smallFont.value_or(defaults.smallFont);
    values.middleFont = view.middleFont.value_or(defaults.middleFont);
    values.largeFont = view.largeFont.value_or(defaults.largeFont);
    for (int player = 0; player < 2; ++player) {
        const RawPlayerKeys keys = ReadKeySection(file, player);
        SettingsFileValues::Player& out = values.players[player];
        out.modeIndex = keys.mode ? ModeComboIndex(*keys.mode) : 0;
        for (int action = 0; action < ACTION_COUNT; ++action) {
            out.keyCode[action] = keys.keyCode[action].value_or(defaults.keyCode[player][action]);
            out.joyButton[action] = keys.joyButton[action].value_or(defaults.joyButton[player][action]);
        }
    }
    values.iterations = ReadPhysicsSection(file).iterations.value_or(defaults.iterations);
    values.colourMarks = ReadAccessibilitySection(file).colourMarks.value_or(0) != 0;
    // The volume boxes hold what they are given to their range.
    const RawAudio audio = ReadAudioSection(file);
    values.musicVolume = std::clamp(audio.musicVolume.value_or(defaults.musicVolume), 0, VOLUME_MAX);
    values.effectsVolume = std::clamp(audio.effectsVolume.value_or(defaults.effectsVolume), 0, VOLUME_MAX);
    return values;
}

bool Same(const SettingsFileValues& a, const SettingsFileValues& b)
{
    for (int player = 0; player < 2; ++player) {
        const SettingsFileValues::Player& p = a.players[player];
        const SettingsFileValues::Player& q = b.players[player];
        if (p.modeIndex != q.modeIndex || p.keyCode != q.keyCode || p.joyButton != q.joyButton)
            return false;
    }
    return a.windowed == b.windowed && a.boidLine == b.boidLine && a.effectNum == b.effectNum &&
           a.fontName == b.fontName && a.smallFont == b.smallFont && a.middleFont == b.middleFont &&
           a.largeFont == b.largeFont && a.iterations == b.iterations && a.colourMarks == b.colourMarks &&
           a.musicVolume == b.musicVolume && a.effectsVolume == b.effectsVolume;
}

// The game's record after reading the file with two joysticks attached.
bool GameReadsTheSame(const std::string& path, const SettingsFileValues& values)
{
    static constexpr std::int32_t MODE_OF_ITEM[] = {Keyboard, Mouse, Joystick1, Joystick2};
    g_settings = Settings{};
    SettingsFile file = ReadViewSettings(path);
    ReadKeySettings(file, 2);
    ReadPhysicsSettings(file);
    ReadAccessibilitySettings(file);
    ReadAudioSettings(file);
    for (int player = 0; player < 2; ++player) {
        const SettingsFileValues::Player& p = values.players[player];
        if (g_settings.controlerMode[player] != MODE_OF_ITEM[p.modeIndex] || !g_settings.useAxis[player])
            return false;
        for (int action = 0; action < ACTION_COUNT; ++action) {
            if (g_settings.keyCode[player][action] != p.keyCode[action] ||
                g_settings.joyButton[player][action] != p.joyButton[action])
                return false;
        }
    }
    return g_settings.windowed == (values.windowed != 0) && g_settings.boidLine == (values.boidLine != 0) &&
           g_settings.effectNum == std::clamp(values.effectNum, 0, EFFECT_NUM_MAX) && values.fontName.starts_with(g_settings.fontName) &&
           g_settings.smallFont == values.smallFont && g_settings.middleFont == values.middleFont &&
           g_settings.largeFont == values.largeFont && g_settings.iterations == std::clamp(values.iterations, 0, ITERATIONS_MAX) &&
           g_settings.colourMarks == (values.colourMarks != 0) && g_settings.musicVolume == values.musicVolume &&
           g_settings.effectsVolume == values.effectsVolume;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile input;
    // In memory where there is a tmpfs: the writer's fsync would otherwise set the pace.
    static const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    static const std::filesystem::path written = folder / ("tovrenix_config_fuzz_" + std::to_string(getpid()) + ".ini");
    input.Fill(data, size);
    SettingsFileValues values = ToolValues(input.Path());
    // A name ending in CR loses it to the CR LF fold of its own line end, as
    // text mode reads it; the round trip is asked of the rest.
    while (!values.fontName.empty() && values.fontName.back() == '\r')
        values.fontName.pop_back();
    if (values.fontName.empty())
        return 0;  // the writer's contract: an empty name makes a file the readers cannot follow
    if (!WriteSettingsFile(written, values))
        std::abort();
    if (!Same(ToolValues(written), values) || !GameReadsTheSame(written, values))
        std::abort();
    std::filesystem::remove(written);
    return 0;
}
