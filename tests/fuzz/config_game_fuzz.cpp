// config.ini as the game reads it at start-up, section by section. The first
// byte picks how many joysticks are attached (0 to 2), the rest is the file.
// Whatever the file, the record holds a terminated font name, a device the
// game can use, volumes in their range and a window size in bounds or none;
// and the window section the game would write into it is the one found there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/settings/settings.h"
#include "common/settings/settings_file.h"
#include "tests/fuzz/memory_file.h"

namespace {

bool UsableDevice(std::int32_t mode, unsigned joysticks)
{
    return mode == Mouse || mode == Keyboard || (mode >= 0 && static_cast<unsigned>(mode) < joysticks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned joysticks = data[0] % 3;
    static MemoryFile file;
    file.Fill(data + 1, size - 1);

    g_settings = Settings{};
    SettingsFile settings = ReadViewSettings(file.Path());
    ReadWindowSettings(settings);
    ReadKeySettings(settings, joysticks);
    ReadPhysicsSettings(settings);
    ReadAccessibilitySettings(settings);
    ReadAudioSettings(settings);
    if (settings.IsOpen())
        std::abort();

    if (std::memchr(g_settings.fontName, '\0', sizeof g_settings.fontName) == nullptr)
        std::abort();
    for (std::int32_t volume : {g_settings.musicVolume, g_settings.effectsVolume}) {
        if (volume < 0 || volume > VOLUME_MAX)
            std::abort();
    }
    for (std::int32_t mode : g_settings.controlerMode) {
        if (!UsableDevice(mode, joysticks))
            std::abort();
    }
    const bool noSize = g_settings.windowWidth == 0 && g_settings.windowHeight == 0;
    const bool sizeInBounds = g_settings.windowWidth >= WINDOW_WIDTH_MIN && g_settings.windowWidth <= WINDOW_SIDE_MAX &&
                              g_settings.windowHeight >= WINDOW_HEIGHT_MIN &&
                              g_settings.windowHeight <= WINDOW_SIDE_MAX;
    if (!noSize && !sizeInBounds)
        std::abort();

    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string section = FormatWindowSection(1000, 600, true);
    if (WindowSectionOf(PlaceWindowSection(text, section)) != section)
        std::abort();
    return 0;
}
