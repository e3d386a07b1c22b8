#pragma once
// config.ini: the raw values of its sections as both programs read them, the
// settings tool's writer, and the game's readers that fill g_settings. Each
// reader walks the file once from the top, matching one fixed line after the
// other; a line that does not match stores nothing, and a line that matches
// only partly leaves every later value unread. The [ACCESSIBILITY] and
// [AUDIO] sections come after the first 36 lines, where readers that stop
// there never look; [AUDIO] is always the last, and its reader passes over
// any section it does not know to find it. [WINDOW], which the game writes,
// stands just before [AUDIO] and is searched for from the top of the file.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/settings/settings.h"

inline constexpr const char* SETTINGS_FILE_NAME = "config.ini";
// FONT_NAME longer than this is cut; the rest of its line is still consumed.
inline constexpr std::size_t FONT_NAME_MAX = sizeof(Settings::fontName) - 1;
// Longer than any mode word, so a cut word can be told from a whole one.
inline constexpr std::size_t MODE_WORD_MAX = 15;

// An open settings file and its one read position. A CR LF line end reads as
// a single '\n', as text mode gives it on the system the file comes from.
class SettingsFile {
public:
    SettingsFile() = default;
    // Opens path for reading; the result is not open when that fails.
    static SettingsFile Open(const std::filesystem::path& path);

    bool IsOpen() const { return file_ != nullptr; }
    void Close();

    // The next character (0..255) or EOF, without consuming it.
    int Peek();
    // Consumes the character Peek gives.
    void Take();
    // The read position, for Rewind; -1 when the file cannot tell (a pipe).
    long Tell();
    // Returns to a position Tell gave.
    void Rewind(long position);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    static constexpr int NOTHING_AHEAD = -2;

    int ReadFolded();

    std::unique_ptr<std::FILE, Closer> file_;
    int ahead_ = NOTHING_AHEAD;
    int aheadBytes_ = 0;  // bytes the character ahead took from the file: 2 for CR LF
};

// The CONTROLER_MODE word as read: at most MODE_WORD_MAX bytes, `cut` when the
// word in the file was longer (it then names no device).
struct ModeWord {
    std::string text;
    bool cut = false;
};

// Lines 1-8. An empty optional is a value whose line could not be read.
struct RawView {
    std::optional<std::int32_t> windowed;
    std::optional<std::int32_t> boidLine;
    std::optional<std::int32_t> effectNum;
    std::optional<std::string> fontName;  // at most FONT_NAME_MAX bytes
    std::optional<std::int32_t> smallFont;
    std::optional<std::int32_t> middleFont;
    std::optional<std::int32_t> largeFont;
};

// Lines 9-21 (player 0) or 22-34 (player 1), indexed by Action.
struct RawPlayerKeys {
    std::optional<ModeWord> mode;
    std::array<std::optional<std::int32_t>, ACTION_COUNT> keyCode;
    std::array<std::optional<std::int32_t>, ACTION_COUNT> joyButton;
    std::optional<std::int32_t> useAxis;
};

// Lines 35-36.
struct RawPhysics {
    std::optional<std::int32_t> iterations;
};

// Lines 37-38.
struct RawAccessibility {
    std::optional<std::int32_t> colourMarks;
};

// Lines 39-41, after whatever sections stand between.
struct RawAudio {
    std::optional<std::int32_t> musicVolume;
    std::optional<std::int32_t> effectsVolume;
};

// [WINDOW]: the window's size as the game last left it.
struct RawWindow {
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
    std::optional<std::int32_t> maximised;
};

// Read the sections in file order from an open file: view, key section of
// player 0, of player 1, physics, accessibility, audio. Nothing is read from a
// file not open.
RawView ReadViewSection(SettingsFile& file);
RawPlayerKeys ReadKeySection(SettingsFile& file, int player);
RawPhysics ReadPhysicsSection(SettingsFile& file);
RawAccessibility ReadAccessibilitySection(SettingsFile& file);
RawAudio ReadAudioSection(SettingsFile& file);
// Finds [WINDOW] from the top of the file, wherever it stands, and then
// returns to where reading stood, so it may be read between any two
// sections. Reads nothing from a file that cannot rewind (a pipe).
RawWindow ReadWindowSection(SettingsFile& file);

// The settings tool's device combo item of a mode word: 0 "Keyboard",
// 1 "Mouse", 2 "Joystick1", 3 "Joystick2"; 0 for any other word.
int ModeComboIndex(const ModeWord& word);
// The game's device for a mode word, given how many joysticks are open. A
// joystick that is not attached leaves the player on the keyboard.
ControllerMode GameControllerMode(const ModeWord& word, unsigned joystickCount);

// Everything the settings tool writes. USE_AXIS is always written as 1.
struct SettingsFileValues {
    struct Player {
        int modeIndex = 0;  // device combo item; none (-1) or unknown writes KEYBOARD
        std::array<std::int32_t, ACTION_COUNT> keyCode{};
        std::array<std::int32_t, ACTION_COUNT> joyButton{};
    };
    std::int32_t windowed = 0;
    std::int32_t boidLine = 0;
    std::int32_t effectNum = 0;
    // Written as it stands: an empty name gives a line the game cannot read,
    // and every value after it then keeps its default.
    std::string fontName;
    std::int32_t smallFont = 0;
    std::int32_t middleFont = 0;
    std::int32_t largeFont = 0;
    Player players[2];
    std::int32_t iterations = 0;
    std::int32_t colourMarks = 0;
    std::int32_t musicVolume = VOLUME_MAX;
    std::int32_t effectsVolume = VOLUME_MAX;
};

// Writes the 41 lines, LF line ends, none after EFFECTS_VOLUME; the [WINDOW]
// section of the file it replaces is kept as it stood, before [AUDIO]. The
// text goes to a temporary file beside path that then replaces path, so a
// failure never leaves a half-written file. False when the file could not be
// written; an existing file is then left as it was, and error (when given)
// tells why.
bool WriteSettingsFile(const std::filesystem::path& path, const SettingsFileValues& values,
                       std::error_code* error = nullptr);

// The [WINDOW] section the game writes, with the file's line end ("\n" or
// "\r\n") after each line.
std::string FormatWindowSection(std::int32_t width, std::int32_t height, bool maximised,
                                std::string_view lineEnd = "\n");
// The text of the first [WINDOW] section of a settings file, from its header
// line to the next section's header or the end; empty when there is none.
std::string_view WindowSectionOf(std::string_view text);
// The settings file with every [WINDOW] section taken out and `section` put
// in before the [AUDIO] header, or at the end when there is no [AUDIO]. Every
// other byte is kept as it stands.
std::string PlaceWindowSection(std::string_view text, std::string_view section);
// The game's side: writes the window's size into the file at path, creating
// it when missing, every other section kept byte for byte, through a
// temporary file as WriteSettingsFile does. A file that cannot be read whole
// is left alone. False on failure, with the reason in error when given.
bool SaveWindowSettings(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                        bool maximised, std::error_code* error = nullptr);

// The game's start-up, in this order with its other steps between them.
// Sets the view defaults, opens the file and reads the view section into
// g_settings. Returns the file, not open when it could not be opened.
SettingsFile ReadViewSettings(const std::filesystem::path& path = SETTINGS_FILE_NAME);
// Reads both key sections into g_settings if the file is open. A player whose
// mode or USE_AXIS line cannot be read gets Keyboard and no axes.
void ReadKeySettings(SettingsFile& file, unsigned joystickCount);
// Reads the physics section into g_settings if the file is open.
void ReadPhysicsSettings(SettingsFile& file);
// Reads the accessibility section into g_settings if the file is open. A file
// without the section leaves the default.
void ReadAccessibilitySettings(SettingsFile& file);
// Reads [WINDOW] into g_settings if the file is open, wherever the section
// stands; reading goes on from where it stood. The size is taken only when
// both sides are read and within WINDOW_*_MIN..WINDOW_SIDE_MAX.
void ReadWindowSettings(SettingsFile& file);
// Reads the audio section into g_settings if the file is open, each volume
// held to 0..VOLUME_MAX, then closes the file. Comes last: a file without the
// section leaves the defaults.
void ReadAudioSettings(SettingsFile& file);
