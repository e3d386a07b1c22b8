#include "common/settings/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char* ACTION_WORDS[ACTION_COUNT] = {"LEFT", "RIGHT", "UP", "DOWN", "NEXT"};
// In the order of the tool's device combo box.
constexpr const char* MODE_WORDS[] = {"KEYBOARD", "MOUSE", "JOYSTICK1", "JOYSTICK2"};
enum ModeItem { KEYBOARD_ITEM = 0, MOUSE_ITEM = 1, JOYSTICK1_ITEM = 2, JOYSTICK2_ITEM = 3, NO_ITEM = -1 };

// The C library's white space, fixed so no locale can change it.
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

void SkipSpace(SettingsFile& file) {
    while (IsSpace(file.Peek())) file.Take();
}

// The plain part of a pattern: each ordinary character must be the next one
// of the file; a white-space character skips any run of white space, also an
// empty one. Stops at the first mismatch and leaves that character unread.
bool MatchText(SettingsFile& file, std::string_view pattern) {
    for (const char wanted : pattern) {
        if (IsSpace(wanted)) {
            SkipSpace(file);
            continue;
        }
        if (file.Peek() != static_cast<unsigned char>(wanted)) return false;
        file.Take();
    }
    return true;
}

// A header of a section that older files lack: on a mismatch nothing is
// consumed, so the header of the section after it stays whole. A file that
// cannot rewind consumes what matched, as MatchText does.
bool MatchOptionalHeader(SettingsFile& file, std::string_view header) {
    const long start = file.Tell();
    if (MatchText(file, header)) return true;
    if (start >= 0) file.Rewind(start);
    return false;
}

// A tool-written file is under a kilobyte. Looking no further than this for
// a section keeps an endless file (a device, a runaway edit) from holding up
// the start.
constexpr long SECTION_SEARCH_MAX = 64 * 1024;

// Passes over whole lines, sections this reader does not know among them,
// until the header; false when it is not found.
bool FindSection(SettingsFile& file, std::string_view header) {
    for (long passed = 0; passed < SECTION_SEARCH_MAX;) {
        for (; IsSpace(file.Peek()) && passed < SECTION_SEARCH_MAX; ++passed) file.Take();
        if (file.Peek() == EOF) return false;
        if (MatchOptionalHeader(file, header)) return true;
        for (; file.Peek() != EOF && file.Peek() != '\n' && passed < SECTION_SEARCH_MAX; ++passed) file.Take();
    }
    return false;
}

// %d. Every digit is consumed; a value beyond 32 bits is clamped.
std::optional<std::int32_t> ScanNumber(SettingsFile& file) {
    SkipSpace(file);
    bool negative = false;
    if (file.Peek() == '+' || file.Peek() == '-') {
        negative = file.Peek() == '-';
        file.Take();
    }
    if (!IsDigit(file.Peek())) return std::nullopt;
    // Saturates just past the range, far below where 64 bits would overflow.
    constexpr std::int64_t LIMIT = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    while (IsDigit(file.Peek())) {
        magnitude = std::min(magnitude * 10 + (file.Peek() - '0'), LIMIT);
        file.Take();
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// %s into a word of at most MODE_WORD_MAX bytes; the whole word is consumed.
std::optional<ModeWord> ScanWord(SettingsFile& file) {
    SkipSpace(file);
    if (file.Peek() == EOF) return std::nullopt;
    ModeWord word;
    for (int c = file.Peek(); c != EOF && !IsSpace(c); c = file.Peek()) {
        if (word.text.size() < MODE_WORD_MAX) {
            word.text += static_cast<char>(c);
        } else {
            word.cut = true;
        }
        file.Take();
    }
    return word;
}

// %[^\n], keeping at most `capacity` bytes; the whole line is consumed, its
// line end is not. Needs at least one character.
std::optional<std::string> ScanRestOfLine(SettingsFile& file, std::size_t capacity) {
    if (file.Peek() == EOF || file.Peek() == '\n') return std::nullopt;
    std::string text;
    for (int c = file.Peek(); c != EOF && c != '\n'; c = file.Peek()) {
        if (text.size() < capacity) text += static_cast<char>(c);
        file.Take();
    }
    return text;
}

// "<key>=%d\n"
std::optional<std::int32_t> ReadNumberLine(SettingsFile& file, std::string_view key) {
    if (!MatchText(file, key) || !MatchText(file, "=")) return std::nullopt;
    const std::optional<std::int32_t> value = ScanNumber(file);
    if (value) MatchText(file, "\n");
    return value;
}

// "<key>=%s\n"
std::optional<ModeWord> ReadWordLine(SettingsFile& file, std::string_view key) {
    if (!MatchText(file, key) || !MatchText(file, "=")) return std::nullopt;
    std::optional<ModeWord> word = ScanWord(file);
    if (word) MatchText(file, "\n");
    return word;
}

// "<key>=%[^\n]\n"
std::optional<std::string> ReadTextLine(SettingsFile& file, std::string_view key, std::size_t capacity) {
    if (!MatchText(file, key) || !MatchText(file, "=")) return std::nullopt;
    std::optional<std::string> text = ScanRestOfLine(file, capacity);
    if (text) MatchText(file, "\n");
    return text;
}

std::string KeyHeader(int player) { return "[KEYCONFIG_P" + std::to_string(player + 1) + "]\n"; }
std::string ActionKey(const char* prefix, int action) { return std::string(prefix) + ACTION_WORDS[action]; }

ModeItem FindModeItem(const ModeWord& word) {
    if (word.cut) return NO_ITEM;
    for (int item = KEYBOARD_ITEM; item <= JOYSTICK2_ITEM; ++item) {
        if (word.text == MODE_WORDS[item]) return static_cast<ModeItem>(item);
    }
    return NO_ITEM;
}

void AppendLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key).append("=").append(value).append("\n");
}

void AppendLine(std::string& text, std::string_view key, std::int32_t value) {
    AppendLine(text, key, std::to_string(value));
}

std::string FormatSettingsFile(const SettingsFileValues& values) {
    std::string text = "[VIEW_MODE]\n";
    AppendLine(text, "WINDOWED", values.windowed);
    AppendLine(text, "BOID_LINE", values.boidLine);
    AppendLine(text, "EFFECT_NUM", values.effectNum);
    AppendLine(text, "FONT_NAME", values.fontName);
    AppendLine(text, "SMALL_FONT", values.smallFont);
    AppendLine(text, "MIDDLE_FONT", values.middleFont);
    AppendLine(text, "LARGE_FONT", values.largeFont);
    for (int player = 0; player < 2; ++player) {
        const SettingsFileValues::Player& keys = values.players[player];
        const bool known = keys.modeIndex >= KEYBOARD_ITEM && keys.modeIndex <= JOYSTICK2_ITEM;
        text += KeyHeader(player);
        AppendLine(text, "CONTROLER_MODE", MODE_WORDS[known ? keys.modeIndex : KEYBOARD_ITEM]);
        for (int action = 0; action < ACTION_COUNT; ++action) {
            AppendLine(text, ActionKey("KEY_", action), keys.keyCode[action]);
        }
        for (int action = 0; action < ACTION_COUNT; ++action) {
            AppendLine(text, ActionKey("JOY_", action), keys.joyButton[action]);
        }
        AppendLine(text, "USE_AXIS", 1);
    }
    text += "[PHYSICS]\n";
    AppendLine(text, "ITERATIONS", values.iterations);
    text += "[ACCESSIBILITY]\n";
    AppendLine(text, "COLOUR_MARKS", values.colourMarks);
    text += "[AUDIO]\n";
    AppendLine(text, "MUSIC_VOLUME", values.musicVolume);
    text += "EFFECTS_VOLUME=" + std::to_string(values.effectsVolume);
    return text;
}

// errno as an error; a failing call that left errno at 0 still reads as one.
std::error_code LastError() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::error_code WriteThroughTemporary(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return LastError();
    std::error_code failure;
    // fsync before the rename: otherwise a crash could still leave an empty file.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
        fsync(fileno(file)) != 0)
        failure = LastError();
    if (std::fclose(file) != 0 && !failure) failure = LastError();
    if (!failure) std::filesystem::rename(temporary, path, failure);
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return failure;
}

// A file the game would rewrite is read whole first; one larger than this is
// no settings file, and is left alone rather than loaded.
constexpr std::size_t SETTINGS_FILE_MAX = 1024 * 1024;

// The whole file; a missing file reads as empty. An error when it cannot be
// read or is larger than SETTINGS_FILE_MAX.
std::error_code ReadWholeFile(const std::filesystem::path& path, std::string& text) {
    text.clear();
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno == ENOENT ? std::error_code{} : LastError();
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= SETTINGS_FILE_MAX)
        text.append(buffer, got);
    std::error_code failure;
    if (std::ferror(file)) failure = LastError();
    else if (text.size() > SETTINGS_FILE_MAX) failure = std::make_error_code(std::errc::file_too_large);
    std::fclose(file);
    return failure;
}

// The lines of text, each with its line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// A line that begins, after white space, with `start`: "[" for any section
// header, "[WINDOW]" for that one, as the header search reads them.
bool LineStartsWith(std::string_view line, std::string_view start) {
    while (!line.empty() && IsSpace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    return line.substr(0, start.size()) == start;
}

constexpr std::string_view WINDOW_HEADER = "[WINDOW]";

std::string_view LineEndOf(std::string_view text) {
    const std::size_t end = text.find('\n');
    return end != std::string_view::npos && end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

SettingsFile SettingsFile::Open(const std::filesystem::path& path) {
    SettingsFile file;
    file.file_.reset(std::fopen(path.c_str(), "r"));
    return file;
}

void SettingsFile::Close() {
    file_.reset();
    ahead_ = NOTHING_AHEAD;
}

long SettingsFile::Tell() {
    if (!file_) return -1;
    const long position = std::ftell(file_.get());
    if (position < 0) return -1;
    return ahead_ == NOTHING_AHEAD ? position : position - aheadBytes_;
}

void SettingsFile::Rewind(long position) {
    if (!file_ || std::fseek(file_.get(), position, SEEK_SET) != 0) return;
    ahead_ = NOTHING_AHEAD;
}

int SettingsFile::Peek() {
    if (ahead_ == NOTHING_AHEAD) ahead_ = file_ ? ReadFolded() : EOF;
    return ahead_;
}

void SettingsFile::Take() {
    Peek();
    ahead_ = NOTHING_AHEAD;
}

int SettingsFile::ReadFolded() {
    const int c = std::getc(file_.get());
    aheadBytes_ = c == EOF ? 0 : 1;
    if (c != '\r') return c;
    const int next = std::getc(file_.get());
    if (next == '\n') {
        aheadBytes_ = 2;
        return '\n';
    }
    if (next != EOF) std::ungetc(next, file_.get());
    return c;
}

RawView ReadViewSection(SettingsFile& file) {
    RawView view;
    if (!file.IsOpen()) return view;
    MatchText(file, "[VIEW_MODE]\n");
    view.windowed = ReadNumberLine(file, "WINDOWED");
    view.boidLine = ReadNumberLine(file, "BOID_LINE");
    view.effectNum = ReadNumberLine(file, "EFFECT_NUM");
    view.fontName = ReadTextLine(file, "FONT_NAME", FONT_NAME_MAX);
    view.smallFont = ReadNumberLine(file, "SMALL_FONT");
    view.middleFont = ReadNumberLine(file, "MIDDLE_FONT");
    view.largeFont = ReadNumberLine(file, "LARGE_FONT");
    return view;
}

RawPlayerKeys ReadKeySection(SettingsFile& file, int player) {
    RawPlayerKeys keys;
    if (!file.IsOpen()) return keys;
    MatchText(file, KeyHeader(player));
    keys.mode = ReadWordLine(file, "CONTROLER_MODE");
    for (int action = 0; action < ACTION_COUNT; ++action) {
        keys.keyCode[action] = ReadNumberLine(file, ActionKey("KEY_", action));
    }
    for (int action = 0; action < ACTION_COUNT; ++action) {
        keys.joyButton[action] = ReadNumberLine(file, ActionKey("JOY_", action));
    }
    keys.useAxis = ReadNumberLine(file, "USE_AXIS");
    return keys;
}

RawPhysics ReadPhysicsSection(SettingsFile& file) {
    RawPhysics physics;
    if (!file.IsOpen()) return physics;
    MatchText(file, "[PHYSICS]\n");
    physics.iterations = ReadNumberLine(file, "ITERATIONS");
    return physics;
}

RawAccessibility ReadAccessibilitySection(SettingsFile& file) {
    RawAccessibility accessibility;
    if (!file.IsOpen()) return accessibility;
    MatchOptionalHeader(file, "[ACCESSIBILITY]\n");
    accessibility.colourMarks = ReadNumberLine(file, "COLOUR_MARKS");
    return accessibility;
}

RawAudio ReadAudioSection(SettingsFile& file) {
    RawAudio audio;
    if (!file.IsOpen() || !FindSection(file, "[AUDIO]\n")) return audio;
    audio.musicVolume = ReadNumberLine(file, "MUSIC_VOLUME");
    audio.effectsVolume = ReadNumberLine(file, "EFFECTS_VOLUME");
    return audio;
}

RawWindow ReadWindowSection(SettingsFile& file) {
    RawWindow window;
    const long resume = file.IsOpen() ? file.Tell() : -1;
    if (resume < 0) return window;
    file.Rewind(0);
    if (FindSection(file, "[WINDOW]\n")) {
        window.width = ReadNumberLine(file, "WIDTH");
        window.height = ReadNumberLine(file, "HEIGHT");
        window.maximised = ReadNumberLine(file, "MAXIMISED");
    }
    file.Rewind(resume);
    return window;
}

int ModeComboIndex(const ModeWord& word) {
    const ModeItem item = FindModeItem(word);
    return item == NO_ITEM ? KEYBOARD_ITEM : item;
}

ControllerMode GameControllerMode(const ModeWord& word, unsigned joystickCount) {
    switch (FindModeItem(word)) {
        case MOUSE_ITEM:
            return Mouse;
        case JOYSTICK1_ITEM:
            return joystickCount >= 1 ? Joystick1 : Keyboard;
        case JOYSTICK2_ITEM:
            return joystickCount >= 2 ? Joystick2 : Keyboard;
        default:
            return Keyboard;
    }
}

bool WriteSettingsFile(const std::filesystem::path& path, const SettingsFileValues& values, std::error_code* error) {
    // The tool does not edit the window's size, but must not forget it. A
    // file that cannot be read has no section worth keeping.
    std::string old;
    if (ReadWholeFile(path, old)) old.clear();
    const std::error_code failure =
        WriteThroughTemporary(path, PlaceWindowSection(FormatSettingsFile(values), WindowSectionOf(old)));
    if (error) *error = failure;
    return !failure;
}

std::string FormatWindowSection(std::int32_t width, std::int32_t height, bool maximised, std::string_view lineEnd) {
    std::string text = std::string(WINDOW_HEADER).append(lineEnd);
    text.append("WIDTH=").append(std::to_string(width)).append(lineEnd);
    text.append("HEIGHT=").append(std::to_string(height)).append(lineEnd);
    text.append("MAXIMISED=").append(maximised ? "1" : "0").append(lineEnd);
    return text;
}

std::string_view WindowSectionOf(std::string_view text) {
    std::size_t start = 0;
    bool inside = false;
    std::size_t at = 0;
    for (const std::string_view line : SplitLines(text)) {
        if (LineStartsWith(line, "[")) {
            if (inside) return text.substr(start, at - start);
            if (LineStartsWith(line, WINDOW_HEADER)) {
                inside = true;
                start = at;
            }
        }
        at += line.size();
    }
    return inside ? text.substr(start) : std::string_view{};
}

std::string PlaceWindowSection(std::string_view text, std::string_view section) {
    std::string kept;
    kept.reserve(text.size() + section.size() + 2);
    std::size_t audioAt = std::string::npos;
    bool inWindow = false;
    for (const std::string_view line : SplitLines(text)) {
        if (LineStartsWith(line, "[")) inWindow = LineStartsWith(line, WINDOW_HEADER);
        if (inWindow) continue;
        if (audioAt == std::string::npos && LineStartsWith(line, "[AUDIO]")) audioAt = kept.size();
        kept.append(line);
    }
    if (section.empty()) return kept;
    std::string placed(section);
    // A section that ended a file may lack its last line end.
    if (placed.back() != '\n') placed.append(LineEndOf(text));
    if (audioAt != std::string::npos) return kept.insert(audioAt, placed);
    if (!kept.empty() && kept.back() != '\n') kept.append(LineEndOf(text));
    return kept.append(placed);
}

bool SaveWindowSettings(const std::filesystem::path& path, std::int32_t width, std::int32_t height, bool maximised,
                        std::error_code* error) {
    std::string old;
    std::error_code failure = ReadWholeFile(path, old);
    if (!failure) {
        const std::string section = FormatWindowSection(width, height, maximised, LineEndOf(old));
        failure = WriteThroughTemporary(path, PlaceWindowSection(old, section));
    }
    if (error) *error = failure;
    return !failure;
}
