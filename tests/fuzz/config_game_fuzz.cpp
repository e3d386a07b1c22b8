// config.ini as the game reads it at start-up, section by section. The first
// byte picks how many joysticks are attached (0 to 2), the rest is the file.
// Whatever the file, the record holds a terminated font name, a device the
// game can use and volumes in their range.
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    return 0;
}
