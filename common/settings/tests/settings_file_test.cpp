/*
 * Tests the settings file as both the game and the configuration tool use it, starting from the 41
 * tool-written lines in TOOL_LINES and altered copies of them. Each fixture test gets a fresh
 * temporary directory and a reset global g_settings. A case writes text to the settings path and
 * runs the game's start-up reads in order on one shared SettingsFile. It then compares g_settings
 * against an expected Settings built from the defaults by ViewRead, AllRead, VolumesRead and With.
 * Other tests check the raw section readers, how mode words map, the whole-file writer with its
 * temporary file and error codes, and window saving that leaves every other byte in place.
 */
#include "common/settings/settings_file.h"
#include "common/settings/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The 41 lines as the tool writes them, every value unlike its default.
const std::vector<std::string> TOOL_LINES = {
    "[VIEW_MODE]",        "WINDOWED=0",     "BOID_LINE=0",    "EFFECT_NUM=12",  "FONT_NAME=DejaVu Sans",
    "SMALL_FONT=14",      "MIDDLE_FONT=28", "LARGE_FONT=36",  "[KEYCONFIG_P1]", "CONTROLER_MODE=JOYSTICK2",
    "KEY_LEFT=74",        "KEY_RIGHT=76",   "KEY_UP=73",      "KEY_DOWN=75",    "KEY_NEXT=16",
    "JOY_LEFT=80",        "JOY_RIGHT=78",   "JOY_UP=77",      "JOY_DOWN=79",    "JOY_NEXT=9",
    "USE_AXIS=1",         "[KEYCONFIG_P2]", "CONTROLER_MODE=JOYSTICK1",         "KEY_LEFT=100",
    "KEY_RIGHT=102",      "KEY_UP=104",     "KEY_DOWN=98",    "KEY_NEXT=96",    "JOY_LEFT=10",
    "JOY_RIGHT=11",       "JOY_UP=12",      "JOY_DOWN=13",    "JOY_NEXT=14",    "USE_AXIS=1",
    "[PHYSICS]",          "ITERATIONS=20",  "[ACCESSIBILITY]", "COLOUR_MARKS=1",
    "[AUDIO]",            "MUSIC_VOLUME=40", "EFFECTS_VOLUME=7",
};

// Lines joined by `separator`, with no line end after the last, as written.
std::string ToolFile(const std::string& separator = "\r\n") {
    std::string text;
    // The separator goes only between lines, because text is empty just before the first one. With
    // "\n" the result starts "[VIEW_MODE]\nWINDOWED=0" and ends "EFFECTS_VOLUME=7". With "\r\n\r\n
    // \t" every later line is preceded by a blank line and by indentation.
    for (const std::string& line : TOOL_LINES) text += (text.empty() ? "" : separator) + line;
    return text;
}

// Replaces only the first match. "USE_AXIS=1\r\n[PHYSICS]" therefore reaches player 2's line, and
// "KEY_LEFT=100" exists only in player 2's section. A `from` that is not found records a failure
// naming it and returns the text unchanged, so an edit that no longer matches cannot quietly test
// the untouched file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The view values of the tool file over the defaults.
Settings ViewRead() {
    Settings s;
    s.windowed = false;
    s.boidLine = false;
    s.effectNum = 12;
    // Copied with strcpy because fontName is compared as a C string by EXPECT_STREQ.
    std::strcpy(s.fontName, "DejaVu Sans");
    s.smallFont = 14;
    s.middleFont = 28;
    s.largeFont = 36;
    return s;
}

// Everything of the tool file, read with two joysticks.
Settings AllRead() {
    Settings s = ViewRead();
    s.controlerMode[0] = Joystick2;
    s.controlerMode[1] = Joystick1;
    // Rows are players and columns are actions in file order: left, right, up, down, next.
    const std::int32_t keys[2][ACTION_COUNT] = {{74, 76, 73, 75, 16}, {100, 102, 104, 98, 96}};
    const std::int32_t buttons[2][ACTION_COUNT] = {{80, 78, 77, 79, 9}, {10, 11, 12, 13, 14}};
    // The copy relies on keyCode and joyButton having this same [2][ACTION_COUNT] layout of 32-bit
    // values.
    std::memcpy(s.keyCode, keys, sizeof keys);
    std::memcpy(s.joyButton, buttons, sizeof buttons);
    s.useAxis[0] = s.useAxis[1] = true;
    s.iterations = 20;
    s.colourMarks = true;
    s.musicVolume = 40;
    s.effectsVolume = 7;
    return s;
}

// Takes `s` by value, so the base settings passed in stay unchanged. A case is written as a base
// plus only the fields it changes.
Settings With(Settings s, const std::function<void(Settings&)>& change) {
    change(s);
    return s;
}

// The [AUDIO] section is sought past lines that could not be read, so its
// volumes are read whatever stops the sections before it.
Settings VolumesRead(Settings s) {
    s.musicVolume = 40;
    s.effectsVolume = 7;
    return s;
}

// Compares field by field, so a failure names the field. The window fields are left to the tests
// made for them.
void ExpectSettings(const Settings& actual, const Settings& expected) {
    EXPECT_EQ(actual.windowed, expected.windowed);
    EXPECT_EQ(actual.boidLine, expected.boidLine);
    EXPECT_EQ(actual.effectNum, expected.effectNum);
    EXPECT_STREQ(actual.fontName, expected.fontName);
    EXPECT_EQ(actual.smallFont, expected.smallFont);
    EXPECT_EQ(actual.middleFont, expected.middleFont);
    EXPECT_EQ(actual.largeFont, expected.largeFont);
    for (int player = 0; player < 2; ++player) {
        SCOPED_TRACE("player " + std::to_string(player));
        EXPECT_EQ(actual.controlerMode[player], expected.controlerMode[player]);
        // std::to_array turns each C array row into a std::array, so one EXPECT_EQ compares and
        // prints the whole row.
        EXPECT_EQ(std::to_array(actual.keyCode[player]), std::to_array(expected.keyCode[player]));
        EXPECT_EQ(std::to_array(actual.joyButton[player]), std::to_array(expected.joyButton[player]));
        EXPECT_EQ(actual.useAxis[player], expected.useAxis[player]);
    }
    EXPECT_EQ(actual.iterations, expected.iterations);
    EXPECT_EQ(actual.colourMarks, expected.colourMarks);
    EXPECT_EQ(actual.musicVolume, expected.musicVolume);
    EXPECT_EQ(actual.effectsVolume, expected.effectsVolume);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills the XXXXXX in place, which needs the writable buffer of a non-const
        // string. It returns null on failure.
        std::string pattern = (fs::temp_directory_path() / "tovrenix-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // g_settings is global, so it is reset here and in TearDown to stop one test's values
        // leaking into the next.
        g_settings = Settings{};
    }
    void TearDown() override {
        // remove_all deletes symlinks made by tests (to /dev/zero or /dev/full) without following
        // them.
        fs::remove_all(dir_);
        g_settings = Settings{};
    }

    fs::path Path() const { return dir_ / SETTINGS_FILE_NAME; }

    fs::path Write(const std::string& text) const {
        // Binary mode writes "\r\n" byte for byte on every platform. The temporary stream closes
        // at the end of the statement, before the path is returned.
        std::ofstream(Path(), std::ios::binary) << text;
        return Path();
    }

    // Reads the whole file in binary so that line ends compare exactly.
    std::string ReadBack() const {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The game's start-up reads.
    void ReadAsGame(unsigned joystickCount) const {
        // Each later reader continues on the same SettingsFile. The sequence follows the sections
        // as the game takes them at start-up.
        SettingsFile file = ReadViewSettings(Path());
        ReadWindowSettings(file);
        ReadKeySettings(file, joystickCount);
        ReadPhysicsSettings(file);
        ReadAccessibilitySettings(file);
        ReadAudioSettings(file);
        // After the last read the file must be closed, including when it has no end, as with
        // /dev/zero.
        EXPECT_FALSE(file.IsOpen());
    }

    fs::path dir_;
};

struct FileCase {
    const char* name;
    std::string text;
    // Joysticks attached. A mode word naming a joystick beyond this count is read as Keyboard.
    unsigned joystickCount;
    Settings expected;
};

TEST_F(SettingsFileTest, GameReadsFieldsOfEachFile) {
    // 300 characters, more than the 255 that the overlong case expects to be kept.
    const std::string overlongFont(300, 'F');
    // Several cases show a failed line stopping the remaining values of the earlier sections while
    // [AUDIO] is still found. An example is a blank before '=' leaving every field at its default
    // except the volumes.
    const FileCase cases[] = {
        {"tool-written, CR LF, no final line end", ToolFile(), 2, AllRead()},
        {"LF only, final line end", ToolFile("\n") + "\n", 2, AllRead()},
        {"blank lines and indentation", ToolFile("\r\n\r\n \t"), 2, AllRead()},
        {"missing [VIEW_MODE] header", Replace(ToolFile(), "[VIEW_MODE]\r\n", ""), 2, AllRead()},
        {"blank before '=' stops every later value", Replace(ToolFile(), "WINDOWED=", "WINDOWED ="), 2,
         VolumesRead(Settings{})},
        {"trailing text after a number keeps the number only", Replace(ToolFile(), "WINDOWED=0", "WINDOWED=0x"), 2,
         With(VolumesRead(Settings{}), [](Settings& s) { s.windowed = false; })},
        {"KEY_RIGHT before KEY_LEFT", Replace(ToolFile(), "KEY_LEFT=74\r\nKEY_RIGHT=76", "KEY_RIGHT=76\r\nKEY_LEFT=74"),
         2, With(VolumesRead(ViewRead()), [](Settings& s) { s.controlerMode[0] = Joystick2; })},
        {"the other player's header", Replace(ToolFile(), "[KEYCONFIG_P1]", "[KEYCONFIG_P2]"), 2,
         VolumesRead(ViewRead())},
        {"empty FONT_NAME keeps it and all later values", Replace(ToolFile(), "DejaVu Sans", ""), 2,
         With(VolumesRead(Settings{}),
              [](Settings& s) {
                  // The three values before FONT_NAME are read; nothing after the empty name is
                  // read until [AUDIO].
                  s.windowed = s.boidLine = false;
                  s.effectNum = 12;
              })},
        {"FONT_NAME with a leading blank", Replace(ToolFile(), "=DejaVu", "= DejaVu"), 2,
         With(AllRead(), [](Settings& s) { std::strcpy(s.fontName, " DejaVu Sans"); })},
        {"overlong FONT_NAME is cut, next line still read", Replace(ToolFile(), "DejaVu Sans", overlongFont), 2,
         With(AllRead(), [&](Settings& s) { std::strcpy(s.fontName, overlongFont.substr(0, 255).c_str()); })},
        {"JOYSTICK2 with one joystick", ToolFile(), 1, With(AllRead(), [](Settings& s) { s.controlerMode[0] = Keyboard; })},
        {"joystick words with no joystick", ToolFile(), 0,
         With(AllRead(), [](Settings& s) { s.controlerMode[0] = s.controlerMode[1] = Keyboard; })},
        {"lower-case mode word", Replace(ToolFile(), "=JOYSTICK2", "=joystick2"), 2,
         With(AllRead(), [](Settings& s) { s.controlerMode[0] = Keyboard; })},
        {"mode word with trailing letters", Replace(ToolFile(), "=JOYSTICK1", "=JOYSTICK1X"), 2,
         With(AllRead(), [](Settings& s) { s.controlerMode[1] = Keyboard; })},
        {"mode word beyond its buffer", Replace(ToolFile(), "=JOYSTICK2", "=JOYSTICK2" + std::string(100, 'X')), 2,
         With(AllRead(), [](Settings& s) { s.controlerMode[0] = Keyboard; })},
        {"WINDOWED=7 is a window", Replace(ToolFile(), "WINDOWED=0", "WINDOWED=7"), 2,
         With(AllRead(), [](Settings& s) { s.windowed = true; })},
        {"36 lines of an older tool: no colour marks, full volume",
         ToolFile().substr(0, ToolFile().find("\r\n[ACCESSIBILITY]")), 2,
         With(AllRead(),
              [](Settings& s) {
                  // Cutting before the CR LF ahead of [ACCESSIBILITY] leaves 36 lines and no
                  // accessibility or audio section, so the marks stay off and both volumes stay at
                  // their full default.
                  s.colourMarks = false;
                  s.musicVolume = s.effectsVolume = VOLUME_MAX;
              })},
        {"COLOUR_MARKS=0", Replace(ToolFile(), "COLOUR_MARKS=1", "COLOUR_MARKS=0"), 2,
         With(AllRead(), [](Settings& s) { s.colourMarks = false; })},
        {"a broken ITERATIONS line leaves the marks off, not the volumes",
         Replace(ToolFile(), "ITERATIONS=20", "ITERATIONS=2x0"), 2,
         With(AllRead(),
              [](Settings& s) {
                  // "2x0" yields 2 and stops the sections before [AUDIO], so COLOUR_MARKS=1 is
                  // never reached while the volumes 40 and 7 still are.
                  s.iterations = 2;
                  s.colourMarks = false;
              })},
        {"ITERATIONS=0 taken as it stands", Replace(ToolFile(), "ITERATIONS=20", "ITERATIONS=0"), 2,
         With(AllRead(), [](Settings& s) { s.iterations = 0; })},
        {"numbers beyond 32 bits are clamped",
         Replace(Replace(Replace(ToolFile(), "EFFECT_NUM=12", "EFFECT_NUM=+99999999999999999999999"), "SMALL_FONT=14",
                         "SMALL_FONT=-2147483649"),
                 "MIDDLE_FONT=28", "MIDDLE_FONT= -2147483648"),
         2,
         With(AllRead(),
              [](Settings& s) {
                  s.effectNum = EFFECT_NUM_MAX;  // held there: bubbles cost memory
                  // -2147483649 is one below INT32_MIN and is held at INT32_MIN.
                  s.smallFont = INT32_MIN;
                  // A blank after '=' does not stop a number, so " -2147483648" reads as exactly
                  // INT32_MIN.
                  s.middleFont = INT32_MIN;
              })},
        {"ITERATIONS held to 0..1000", Replace(ToolFile(), "ITERATIONS=20", "ITERATIONS=65546"), 2,
         With(AllRead(), [](Settings& s) { s.iterations = ITERATIONS_MAX; })},
        {"negative ITERATIONS run none", Replace(ToolFile(), "ITERATIONS=20", "ITERATIONS=-5"), 2,
         With(AllRead(), [](Settings& s) { s.iterations = 0; })},
        {"negative EFFECT_NUM makes no bubbles", Replace(ToolFile(), "EFFECT_NUM=12", "EFFECT_NUM=-3"), 2,
         With(AllRead(), [](Settings& s) { s.effectNum = 0; })},
        {"a sign without digits stops there", Replace(ToolFile(), "LARGE_FONT=36", "LARGE_FONT=-x"), 2,
         With(VolumesRead(ViewRead()), [](Settings& s) { s.largeFont = 40; })},
    };
    // g_settings is reset for each case because the reads set only the fields they find.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_settings = Settings{};
        Write(c.text);
        ReadAsGame(c.joystickCount);
        ExpectSettings(g_settings, c.expected);
    }
}

// The audio section as the game takes it, after whatever comes before it.
TEST_F(SettingsFileTest, GameReadsTheVolumes) {
    // Everything up to [AUDIO], ending with the CR LF after COLOUR_MARKS=1. Cases append their own
    // audio lines with LF ends, which mixes line ends in one file.
    const std::string head = ToolFile().substr(0, ToolFile().find("[AUDIO]"));
    const struct {
        const char* name;
        std::string text;
        std::int32_t music;
        std::int32_t effects;
    } cases[] = {
        {"both read", ToolFile(), 40, 7},
        {"0 mutes, 100 is full", head + "[AUDIO]\nMUSIC_VOLUME=0\nEFFECTS_VOLUME=100", 0, 100},
        {"out of range is held to 0..100", head + "[AUDIO]\nMUSIC_VOLUME=101\nEFFECTS_VOLUME=-5", 100, 0},
        {"far out of range", head + "[AUDIO]\nMUSIC_VOLUME=99999999999\nEFFECTS_VOLUME=-99999999999", 100, 0},
        {"no section", head, 100, 100},
        {"header only", head + "[AUDIO]", 100, 100},
        {"music line missing", head + "[AUDIO]\nEFFECTS_VOLUME=30", 100, 30},
        {"effects line missing", head + "[AUDIO]\nMUSIC_VOLUME=30\n", 30, 100},
        {"no digits", head + "[AUDIO]\nMUSIC_VOLUME=loud\nEFFECTS_VOLUME=30", 100, 100},
        {"lines in the wrong order", head + "[AUDIO]\nEFFECTS_VOLUME=30\nMUSIC_VOLUME=20", 100, 30},
        {"a section it does not know stands before it",
         head + "[WINDOW]\r\nWIDTH=1600\r\nHEIGHT=1200\r\n[AUDIO]\r\nMUSIC_VOLUME=55\r\nEFFECTS_VOLUME=66", 55, 66},
        {"no [ACCESSIBILITY] section before it",
         Replace(ToolFile(), "[ACCESSIBILITY]\r\nCOLOUR_MARKS=1\r\n", ""), 40, 7},
        {"only the header's start", head + "[AUD\nMUSIC_VOLUME=55\nEFFECTS_VOLUME=66", 100, 100},
        {"a header further than a tool-written file reaches",
         head + std::string(70 * 1024, '#') + "\n[AUDIO]\nMUSIC_VOLUME=55\nEFFECTS_VOLUME=66", 100, 100},
    };
    // The volume lines are sought in order. In "lines in the wrong order", the music search at the
    // EFFECTS_VOLUME line takes nothing, effects reads 30 and music stays 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_settings = Settings{};
        Write(c.text);
        ReadAsGame(2);
        EXPECT_EQ(g_settings.musicVolume, c.music);
        EXPECT_EQ(g_settings.effectsVolume, c.effects);
    }
    // A file without end, as a device gives, still lets the start go on.
    fs::remove(Path());
    // Reading /dev/zero never reaches an end. The start-up reads must still finish, leaving the
    // defaults.
    fs::create_symlink("/dev/zero", Path());
    g_settings = Settings{};
    ReadAsGame(2);
    EXPECT_EQ(g_settings.musicVolume, VOLUME_MAX);
}

// [WINDOW] as the game takes it: found wherever it stands, read between the
// view and key sections without disturbing them, garbage ignored.
TEST_F(SettingsFileTest, GameReadsTheWindowSize) {
    // LF line ends here, so the [WINDOW] texts built below match the rest of the file.
    const std::string file = ToolFile("\n");
    const std::string head = file.substr(0, file.find("[AUDIO]"));
    const std::string audio = file.substr(file.find("[AUDIO]"));
    const struct {
        const char* name;
        std::string text;
        std::int32_t width;
        std::int32_t height;
        // Width and height are taken only together and only within 320..16384 by 240..16384;
        // otherwise both stay 0. MAXIMISED is read on its own, as "height missing" shows, unless
        // an earlier unreadable line in the section ends it, as with WIDTH=wide.
        bool maximised;
    } cases[] = {
        {"before [AUDIO], as written", head + "[WINDOW]\nWIDTH=1600\nHEIGHT=1200\nMAXIMISED=1\n" + audio, 1600, 1200,
         true},
        {"after [AUDIO], last", file + "\n[WINDOW]\nWIDTH=1000\nHEIGHT=600\nMAXIMISED=0", 1000, 600, false},
        {"CR LF", Replace(ToolFile(), "[AUDIO]", "[WINDOW]\r\nWIDTH=900\r\nHEIGHT=700\r\n[AUDIO]"), 900, 700, false},
        {"no section", file, 0, 0, false},
        {"smallest sides", head + "[WINDOW]\nWIDTH=320\nHEIGHT=240\n" + audio, 320, 240, false},
        {"largest sides", head + "[WINDOW]\nWIDTH=16384\nHEIGHT=16384\n" + audio, 16384, 16384, false},
        {"too narrow", head + "[WINDOW]\nWIDTH=319\nHEIGHT=600\n" + audio, 0, 0, false},
        {"too low", head + "[WINDOW]\nWIDTH=800\nHEIGHT=239\n" + audio, 0, 0, false},
        {"too large", head + "[WINDOW]\nWIDTH=16385\nHEIGHT=600\n" + audio, 0, 0, false},
        {"negative", head + "[WINDOW]\nWIDTH=-800\nHEIGHT=-600\n" + audio, 0, 0, false},
        {"beyond 32 bits", head + "[WINDOW]\nWIDTH=99999999999\nHEIGHT=600\n" + audio, 0, 0, false},
        {"height missing", head + "[WINDOW]\nWIDTH=800\nMAXIMISED=1\n" + audio, 0, 0, true},
        {"not a number", head + "[WINDOW]\nWIDTH=wide\nHEIGHT=600\nMAXIMISED=1\n" + audio, 0, 0, false},
        {"a header cut short", head + "[WIND\nWIDTH=800\nHEIGHT=600\n" + audio, 0, 0, false},
        {"further than a tool-written file reaches",
         head + std::string(70 * 1024, '#') + "\n[WINDOW]\nWIDTH=800\nHEIGHT=600\n" + audio, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_settings = Settings{};
        Write(c.text);
        ReadAsGame(2);
        EXPECT_EQ(g_settings.windowWidth, c.width);
        EXPECT_EQ(g_settings.windowHeight, c.height);
        EXPECT_EQ(g_settings.windowMaximised, c.maximised);
        // Cases with the long '#' filler are left out because the filler also puts [AUDIO] out of
        // reach, as GameReadsTheVolumes shows.
        if (c.text.find("[PHYSICS]") != std::string::npos && c.text.find("###") == std::string::npos) {
            // The search for the window goes back to where reading stood.
            EXPECT_EQ(g_settings.iterations, 20);
            EXPECT_EQ(g_settings.musicVolume, 40);
            EXPECT_EQ(g_settings.effectsVolume, 7);
        }
    }
}

// The game writes its window into whatever file it finds: the new section
// goes before [AUDIO] (or last), an older one goes, every other byte stays.
TEST_F(SettingsFileTest, GameSavesTheWindowKeepingEverythingElse) {
    const std::string lf = ToolFile("\n");
    const std::string head = lf.substr(0, lf.find("[AUDIO]"));
    const std::string audio = lf.substr(lf.find("[AUDIO]"));
    const std::string crlf = ToolFile();
    // LF ends because the file saved into uses LF. The CR LF case expects CR LF instead.
    const std::string saved = "[WINDOW]\nWIDTH=1000\nHEIGHT=600\nMAXIMISED=1\n";
    const struct {
        const char* name;
        std::optional<std::string> before;  // none: no file
        std::string after;
    } cases[] = {
        {"as the tool writes it", lf, head + saved + audio},
        {"CR LF line ends are kept", crlf,
         Replace(crlf, "[AUDIO]", "[WINDOW]\r\nWIDTH=1000\r\nHEIGHT=600\r\nMAXIMISED=1\r\n[AUDIO]")},
        {"an older size is replaced", head + "[WINDOW]\nWIDTH=1600\nHEIGHT=1200\n" + audio, head + saved + audio},
        {"a section after [AUDIO] moves before it", lf + "\n[WINDOW]\nWIDTH=1600\nHEIGHT=1200", head + saved + audio + "\n"},
        {"garbage in the old section goes with it", head + "[WINDOW]\nWIDTH=\x01\xff\n\n  junk\n" + audio,
         head + saved + audio},
        {"sections it does not know are kept", head + "[LATER]\nX=1\n" + audio + "\n[LAST]\nY=2",
         head + "[LATER]\nX=1\n" + saved + audio + "\n[LAST]\nY=2"},
        {"a file without [AUDIO] ends with it", head + "COLOUR_MARKS=1", head + "COLOUR_MARKS=1\n" + saved},
        {"an empty file", "", saved},
        {"no file", std::nullopt, saved},
    };
    // Each case starts with no file, or with `before` written in full.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Path());
        if (c.before) Write(*c.before);
        std::error_code error;
        // SaveWindowSettings reports success as a bool and the cause through the error code,
        // printed on failure.
        ASSERT_TRUE(SaveWindowSettings(Path(), 1000, 600, true, &error)) << error.message();
        // In "a section after [AUDIO]" the line end that stood before the removed section stays at
        // the end of the file. A file without [AUDIO] gets a line end added before the section.
        EXPECT_EQ(ReadBack(), c.after);
        // Only the settings file may remain in the directory, so the temporary file must be gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "temporary file left";
        g_settings = Settings{};
        // The saved section must also read back through the game's own readers.
        ReadAsGame(2);
        EXPECT_EQ(g_settings.windowWidth, 1000);
        EXPECT_EQ(g_settings.windowHeight, 600);
        EXPECT_TRUE(g_settings.windowMaximised);
    }
    // A file that cannot be read whole is not replaced by a part of it.
    fs::remove(Path());
    // /dev/zero has no end, so the save must refuse with file_too_large.
    fs::create_symlink("/dev/zero", Path());
    std::error_code error;
    EXPECT_FALSE(SaveWindowSettings(Path(), 1000, 600, false, &error));
    EXPECT_EQ(error, std::make_error_code(std::errc::file_too_large));
    // The link itself is left in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(Path()));
}

TEST_F(SettingsFileTest, MissingFileLeavesDefaults) {
    g_settings.windowed = false;  // the view values are reset, as at a second start-up
    std::strcpy(g_settings.fontName, "Other");
    // A missing file yields a closed SettingsFile, and each later reader does nothing with it.
    SettingsFile file = ReadViewSettings(Path());
    EXPECT_FALSE(file.IsOpen());
    ReadWindowSettings(file);
    ReadKeySettings(file, 2);
    ReadPhysicsSettings(file);
    ReadAccessibilitySettings(file);
    ReadAudioSettings(file);
    // The whole result equals Settings{}, so the view values set above are reset even though no
    // file was read.
    ExpectSettings(g_settings, Settings{});
}

TEST_F(SettingsFileTest, PlayerWithUnreadableModeOrAxisLineIsKeyboardWithoutAxis) {
    // Player 1 has no mode line, player 2 no USE_AXIS line; each missing line
    // consumes nothing, so the lines around it are still read.
    std::string text = Replace(ToolFile(), "CONTROLER_MODE=JOYSTICK2\r\n", "");
    text = Replace(text, "USE_AXIS=1\r\n[PHYSICS]", "[PHYSICS]");
    Write(text);
    // Mouse and axes on are set beforehand to show that the missing lines reset these fields
    // rather than leaving them.
    g_settings.controlerMode[0] = g_settings.controlerMode[1] = Mouse;
    g_settings.useAxis[0] = g_settings.useAxis[1] = true;
    ReadAsGame(2);
    ExpectSettings(g_settings, With(AllRead(), [](Settings& s) {
                       s.controlerMode[0] = Keyboard;
                       s.useAxis[1] = false;
                   }));
}

TEST_F(SettingsFileTest, RawReaderTellsWhichValuesWereRead) {
    // Only player 2's KEY_LEFT is broken. Its mode line comes before it and is still read, but
    // none of that player's keys or buttons and no later physics value is.
    Write(Replace(ToolFile(), "KEY_LEFT=100", "KEY_LEFT=x"));
    SettingsFile file = SettingsFile::Open(Path());
    ASSERT_TRUE(file.IsOpen());
    const RawView view = ReadViewSection(file);
    // The raw readers return each value as an optional, empty when the line was not read.
    const RawPlayerKeys first = ReadKeySection(file, 0);
    const RawPlayerKeys second = ReadKeySection(file, 1);
    const RawPhysics physics = ReadPhysicsSection(file);

    EXPECT_EQ(view.windowed, 0);
    EXPECT_EQ(view.fontName, "DejaVu Sans");
    EXPECT_EQ(view.largeFont, 36);
    ASSERT_TRUE(first.mode.has_value());
    EXPECT_EQ(first.mode->text, "JOYSTICK2");
    EXPECT_EQ(ModeComboIndex(*first.mode), 3);  // the tool shows it whatever is attached
    EXPECT_EQ(first.keyCode[LEFT], 74);
    EXPECT_EQ(first.joyButton[NEXT], 9);
    EXPECT_EQ(first.useAxis, 1);
    ASSERT_TRUE(second.mode.has_value());
    EXPECT_EQ(second.mode->text, "JOYSTICK1");
    for (int action = 0; action < ACTION_COUNT; ++action) {
        EXPECT_FALSE(second.keyCode[action].has_value()) << action;
        EXPECT_FALSE(second.joyButton[action].has_value()) << action;
    }
    EXPECT_FALSE(second.useAxis.has_value());
    EXPECT_FALSE(physics.iterations.has_value());
}

TEST(ModeWordTest, GameAndToolMapEachWord) {
    struct Case {
        // A mode word's text and whether it was cut short. A cut word maps to Keyboard and index 0
        // even when its text names a joystick.
        ModeWord word;
        unsigned joystickCount;
        ControllerMode game;
        int comboIndex;
    };
    // The combo index (0 keyboard, 1 mouse, 2 JOYSTICK1, 3 JOYSTICK2, and 0 for any other word)
    // does not depend on the joystick count. The game mode falls back to Keyboard for a joystick
    // that is not attached, and for case or trailing-letter mismatches.
    const Case cases[] = {
        {{"KEYBOARD"}, 2, Keyboard, 0},    {{"MOUSE"}, 0, Mouse, 1},         {{"JOYSTICK1"}, 0, Keyboard, 2},
        {{"JOYSTICK1"}, 1, Joystick1, 2},  {{"JOYSTICK2"}, 1, Keyboard, 3},  {{"JOYSTICK2"}, 2, Joystick2, 3},
        {{"Mouse"}, 2, Keyboard, 0},       {{"KEYBOARDX"}, 2, Keyboard, 0},  {{"JOYSTICK1", true}, 2, Keyboard, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.text + (c.word.cut ? " (cut)" : "") + " with " + std::to_string(c.joystickCount));
        EXPECT_EQ(GameControllerMode(c.word, c.joystickCount), c.game);
        EXPECT_EQ(ModeComboIndex(c.word), c.comboIndex);
    }
}

// The tool file's values, as the tool would hand them to the writer.
SettingsFileValues ToolValues() {
    // windowed and boidLine keep their SettingsFileValues defaults, which must be written as 0 to
    // match TOOL_LINES.
    SettingsFileValues values;
    values.effectNum = 12;
    values.fontName = "DejaVu Sans";
    values.smallFont = 14;
    values.middleFont = 28;
    values.largeFont = 36;
    // Each player is a mode index, then key codes and joystick buttons in action order. Index 3
    // writes JOYSTICK2 and index 2 writes JOYSTICK1.
    values.players[0] = {3, {74, 76, 73, 75, 16}, {80, 78, 77, 79, 9}};
    values.players[1] = {2, {100, 102, 104, 98, 96}, {10, 11, 12, 13, 14}};
    values.iterations = 20;
    values.colourMarks = 1;
    values.musicVolume = 40;
    values.effectsVolume = 7;
    return values;
}

TEST_F(SettingsFileTest, WriterWritesExactlyTheLines) {
    ASSERT_TRUE(WriteSettingsFile(Path(), ToolValues()));
    // The writer uses LF ends with none after the last line, and writes USE_AXIS=1 for both
    // players.
    EXPECT_EQ(ReadBack(), ToolFile("\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "temporary file left";
}

TEST_F(SettingsFileTest, WrittenValuesReadBackUnchanged) {
    // Any earlier content is replaced whole.
    Write("an older file that the writer replaces");
    SettingsFileValues values = ToolValues();
    values.windowed = 1;
    values.effectNum = -3;
    values.fontName = " Name with blanks ";
    values.players[0].modeIndex = 1;
    // No selection is written so that it reads back as index 0, as expectedIndex shows.
    values.players[1].modeIndex = -1;  // no selection
    // INT32_MIN must survive the round trip unchanged.
    values.players[1].keyCode[DOWN] = INT32_MIN;
    values.iterations = 0;
    ASSERT_TRUE(WriteSettingsFile(Path(), values));

    SettingsFile file = SettingsFile::Open(Path());
    const RawView view = ReadViewSection(file);
    EXPECT_EQ(view.windowed, values.windowed);
    EXPECT_EQ(view.boidLine, values.boidLine);
    EXPECT_EQ(view.effectNum, values.effectNum);
    EXPECT_EQ(view.fontName, values.fontName);
    EXPECT_EQ(view.smallFont, values.smallFont);
    EXPECT_EQ(view.middleFont, values.middleFont);
    EXPECT_EQ(view.largeFont, values.largeFont);
    const int expectedIndex[2] = {1, 0};
    for (int player = 0; player < 2; ++player) {
        SCOPED_TRACE("player " + std::to_string(player));
        const RawPlayerKeys keys = ReadKeySection(file, player);
        ASSERT_TRUE(keys.mode.has_value());
        EXPECT_EQ(ModeComboIndex(*keys.mode), expectedIndex[player]);
        for (int action = 0; action < ACTION_COUNT; ++action) {
            EXPECT_EQ(keys.keyCode[action], values.players[player].keyCode[action]);
            EXPECT_EQ(keys.joyButton[action], values.players[player].joyButton[action]);
        }
        // USE_AXIS is written as 1 for each player whatever the values hold.
        EXPECT_EQ(keys.useAxis, 1);
    }
    EXPECT_EQ(ReadPhysicsSection(file).iterations, values.iterations);
    EXPECT_EQ(ReadAccessibilitySection(file).colourMarks, values.colourMarks);
    const RawAudio audio = ReadAudioSection(file);
    EXPECT_EQ(audio.musicVolume, values.musicVolume);
    EXPECT_EQ(audio.effectsVolume, values.effectsVolume);
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileAndTellsWhy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& temporary)> prepare;
        std::errc reason;
    };
    const Case cases[] = {
        {"the temporary file cannot be made", [](const fs::path& t) { fs::create_directory(t); },
         std::errc::is_a_directory},
        {"the disk is full", [](const fs::path& t) { fs::create_symlink("/dev/full", t); },
         std::errc::no_space_on_device},
    };
    // The writer's temporary file beside the target. Putting a directory or a /dev/full link at
    // this name makes the write fail at creation or at writing.
    const fs::path temporary = dir_ / "config.ini.tmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("old");
        c.prepare(temporary);
        std::error_code error;
        EXPECT_FALSE(WriteSettingsFile(Path(), ToolValues(), &error));
        EXPECT_EQ(error, std::make_error_code(c.reason)) << error.message();
        // A failed write leaves the old file byte for byte.
        EXPECT_EQ(ReadBack(), "old");
        fs::remove(temporary);
    }
    std::error_code error;
    // A target in a directory that does not exist fails with no_such_file_or_directory.
    EXPECT_FALSE(WriteSettingsFile(dir_ / "missing" / SETTINGS_FILE_NAME, ToolValues(), &error));
    EXPECT_EQ(error, std::make_error_code(std::errc::no_such_file_or_directory));
}

// The tool rewrites the whole file but keeps the game's section as it stood.
TEST_F(SettingsFileTest, ToolKeepsTheWindowSection) {
    const std::string lf = ToolFile("\n");
    const std::string head = lf.substr(0, lf.find("[AUDIO]"));
    const std::string audio = lf.substr(lf.find("[AUDIO]"));
    const struct {
        const char* name;
        std::string before;
        std::string kept;
    } cases[] = {
        {"before [AUDIO]", "[VIEW_MODE]\nWINDOWED=1\n[WINDOW]\r\nWIDTH=1600\r\nHEIGHT=1200\r\n[AUDIO]\n",
         "[WINDOW]\r\nWIDTH=1600\r\nHEIGHT=1200\r\n"},
        {"last, with no final line end", "[AUDIO]\nMUSIC_VOLUME=3\n[WINDOW]\nWIDTH=1600\nHEIGHT=1200",
         "[WINDOW]\nWIDTH=1600\nHEIGHT=1200\n"},
        {"none", "[VIEW_MODE]\nWINDOWED=1\n", ""},
    };
    // The output is always the tool lines with the old [WINDOW] section placed before [AUDIO],
    // kept byte for byte including CR LF. A last section without a final line end gains one. Other
    // old lines, such as WINDOWED=1 and MUSIC_VOLUME=3, give way to the tool's values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.before);
        ASSERT_TRUE(WriteSettingsFile(Path(), ToolValues()));
        EXPECT_EQ(ReadBack(), head + c.kept + audio);
    }
}

}  // namespace
