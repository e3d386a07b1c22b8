/*
 * Defines the replay file and both of its ends. A file holds the magic, a format version, the
 * build id and machine fingerprint strings, and the start state's fields. Records follow, each a
 * varint tag holding a frame delta and a 4-bit type. The file ends with END, the final 64-bit
 * hash, and a CRC-32 of all earlier bytes. ReplayWriter keeps in state the input a reader would
 * rebuild and writes only what differs from it. ParseReplay checks a whole file once, and
 * ReplayReader then rebuilds each frame's FrameInput by applying the same rules, so the writer's
 * Frame and ApplyRecord must stay in step.
 */
#include "game/replay/replay_file.h"

#include <box2d/b2_common.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "common/cli/version.h"
#include "common/input/virtual_keys.h"
#include "game/match/rules_version.h"
#include "game/platform/frame_clock.h"

namespace {

constexpr char MAGIC[4] = {'T', 'V', 'R', 'X'};
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONUP = 0x0205;
// The lParams of a plain key press, an auto-repeat and a release.
constexpr LPARAM PRESS = 1;
// Win32's lParam layout: a repeat count of 1, bit 30 set when the key was already down, and bit 31
// set on release.
constexpr LPARAM REPEAT = 1 | (LPARAM{1} << 30);
constexpr LPARAM RELEASE = 1 | (LPARAM{3} << 30);
// Both tables put each down message at an even index with its up message at the next, which
// ImplyKeyState and the KEY_OTHER and MOUSE records rely on.
constexpr UINT KEY_MESSAGES[4] = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};
constexpr UINT MOUSE_MESSAGES[4] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
// Bounds a reading must keep to be recorded or read back: axes within plus or minus 1000, and POV
// angles below 36000 unless centred.
constexpr std::int32_t AXIS_LIMIT = 1000;
constexpr std::uint32_t POV_LIMIT = 36000;

// These values are stored in the file's 4-bit type field, so there can be at most 16 and existing
// ones cannot be renumbered; ParseReplay also counts every type up to MOUSE as a message.
enum RecordType : int {
    KEY_DOWN, KEY_REPEAT, KEY_UP, KEY_OTHER, MOUSE, KEY_TOGGLE, CURSOR, CLOCK,
    JOY_READS, JOY_READING, CHECKPOINT, END,
    // An auto-repeat of the key of the last key message: one byte while a key is held.
    REPEAT_LAST,
    RECORD_TYPES
};

// Bits of a reading's head byte above the joystick bit: head = joystick | mask << 1, so a valid
// head is below 32.
enum JoyField : int { AXIS_X = 1, AXIS_Y = 2, POVS = 4, BUTTONS = 8 };

// Truncated means the bytes ran out; Bad means a value broke a rule.
enum class Read { Ok, Truncated, Bad };

int IndexOf(const UINT (&table)[4], UINT message)
{
    for (int i = 0; i < 4; ++i) {
        if (table[i] == message)
            return i;
    }
    return -1;
}

// The key state a message stands for: a key or mouse button going down or up.
void ImplyKeyState(const InputMessage& m, std::bitset<KEY_COUNT>& keys)
{
    // Example: WM_SYSKEYUP is index 3, which is odd, so the key's bit clears; WM_RBUTTONDOWN is
    // index 2, so VK_RBUTTON's bit sets.
    const int key = IndexOf(KEY_MESSAGES, m.message);
    if (key >= 0 && m.wParam < KEY_COUNT)
        keys[m.wParam] = key % 2 == 0;
    const int mouse = IndexOf(MOUSE_MESSAGES, m.message);
    if (mouse >= 0)
        keys[mouse < 2 ? VK_LBUTTON : VK_RBUTTON] = mouse % 2 == 0;
}


// Writes a head byte and then only the fields that differ from `from`; buttons go as a count less
// one followed by the changed indices, so one newly pressed button costs three bytes.
void WriteReading(ByteWriter& out, int joystick, const JoyState& from, const JoyState& to)
{
    int mask = 0;
    if (to.lX != from.lX)
        mask |= AXIS_X;
    if (to.lY != from.lY)
        mask |= AXIS_Y;
    if (std::memcmp(to.rgdwPOV, from.rgdwPOV, sizeof to.rgdwPOV) != 0)
        mask |= POVS;
    std::uint8_t flipped[JOY_BUTTON_COUNT];
    int flips = 0;
    for (int b = 0; b < JOY_BUTTON_COUNT; ++b) {
        if (to.rgbButtons[b] != from.rgbButtons[b])
            flipped[flips++] = static_cast<std::uint8_t>(b);
    }
    if (flips > 0)
        mask |= BUTTONS;
    out.Byte(static_cast<std::uint8_t>(joystick | mask << 1));
    if (mask & AXIS_X)
        out.Signed(to.lX);
    if (mask & AXIS_Y)
        out.Signed(to.lY);
    if (mask & POVS) {
        for (std::uint32_t pov : to.rgdwPOV)
            out.Varint(static_cast<std::uint32_t>(pov + 1));  // centred (all ones) as 0
    }
    if (mask & BUTTONS) {
        out.Byte(static_cast<std::uint8_t>(flips - 1));
        for (int i = 0; i < flips; ++i)
            out.Byte(flipped[i]);
    }
}

// A change of joystick's reading from base[joystick]. Buttons are pressed
// (0x80) or not; a change flips them.
Read ReadReading(ByteReader& in, const JoyState (&base)[2], int& joystick, JoyState& state)
{
    std::uint8_t head = 0;
    if (!in.Byte(head))
        return Read::Truncated;
    // Nothing may be set above a 1-bit joystick and a 4-bit mask.
    if (head >= 32)
        return Read::Bad;
    joystick = head & 1;
    // Fields absent from the mask keep base's value.
    state = base[joystick];
    const int mask = head >> 1;
    std::int64_t axis = 0;
    for (int field : {AXIS_X, AXIS_Y}) {
        if (!(mask & field))
            continue;
        if (!in.Signed(axis))
            return Read::Truncated;
        if (axis < -AXIS_LIMIT || axis > AXIS_LIMIT)
            return Read::Bad;
        (field == AXIS_X ? state.lX : state.lY) = static_cast<std::int32_t>(axis);
    }
    if (mask & POVS) {
        for (std::uint32_t& pov : state.rgdwPOV) {
            std::uint64_t v = 0;
            if (!in.Varint(v))
                return Read::Truncated;
            if (v > POV_LIMIT)
                return Read::Bad;
            // Undoes the writer's +1: 0 wraps back to all ones, the centred value, and 1..36000
            // give 0..35999.
            pov = static_cast<std::uint32_t>(v) - 1;
        }
    }
    if (mask & BUTTONS) {
        std::uint8_t count = 0;
        if (!in.Byte(count))
            return Read::Truncated;
        // count holds the number of buttons less one, so a count of 0 still lists one button.
        for (int i = 0; i <= count; ++i) {
            std::uint8_t b = 0;
            if (!in.Byte(b))
                return Read::Truncated;
            if (b >= JOY_BUTTON_COUNT)
                return Read::Bad;
            // A listed index flips between 0 and 0x80; listing it twice cancels out.
            state.rgbButtons[b] ^= 0x80;
        }
    }
    return Read::Ok;
}

// The writer leaves out a reading that fails this check, so playback keeps the last valid reading
// for that joystick; the start state's readings are checked with it too.
bool ValidReading(const JoyState& s)
{
    auto axisOk = [](std::int32_t v) { return v >= -AXIS_LIMIT && v <= AXIS_LIMIT; };
    if (!axisOk(s.lX) || !axisOk(s.lY))
        return false;
    for (std::uint32_t pov : s.rgdwPOV) {
        if (pov != 0xFFFFFFFF && pov >= POV_LIMIT)
            return false;
    }
    for (std::uint8_t b : s.rgbButtons) {
        if (b != 0 && b != 0x80)
            return false;
    }
    return true;
}

// The start state's fields as bytes, in the one order ForEachStartField gives.
class StartWriter {
public:
    // Has the same methods as StartReader so ForEachStartField drives either one; bounds and field
    // names are ignored when writing.
    explicit StartWriter(ByteWriter& out) : out(out) {}

    template <typename T>
    void Unsigned(const T& value, std::uint64_t, const char*)
    {
        out.Varint(static_cast<std::uint64_t>(value));
    }
    void Fixed32(std::uint32_t value, const char*) { out.Fixed32(value); }
    void Int(std::int32_t value, std::int32_t, std::int32_t, const char*) { out.Signed(value); }
    void Flag(bool value, const char*) { out.Byte(value); }
    void Keys(const std::bitset<KEY_COUNT>& keys, const char*)
    {
        // Packed eight keys to a byte with the lowest key in bit 0, giving 32 bytes for the whole
        // table.
        for (int i = 0; i < KEY_COUNT; i += 8) {
            std::uint8_t b = 0;
            for (int k = 0; k < 8; ++k)
                b |= static_cast<std::uint8_t>(keys[static_cast<std::size_t>(i + k)] << k);
            out.Byte(b);
        }
    }
    // Written as a change from a zeroed JoyState, which StartReader uses as its base too.
    void Reading(const JoyState& state, int joystick, const char*) { WriteReading(out, joystick, JoyState{}, state); }

private:
    ByteWriter& out;
};

// Reads the start state's fields, each held to its bounds; the first failure
// sticks, with the field it was in.
class StartReader {
public:
    explicit StartReader(ByteReader& in) : in(in) {}

    template <typename T>
    void Unsigned(T& value, std::uint64_t max, const char* what)
    {
        std::uint64_t v = 0;
        if (!Ok())
            return;
        if (!in.Varint(v))
            status = Read::Truncated;
        else if (v > max)
            Fail(what);
        else
            value = static_cast<T>(v);
    }

    void Fixed32(std::uint32_t& value, const char*)
    {
        if (Ok() && !in.Fixed32(value))
            status = Read::Truncated;
    }

    void Int(std::int32_t& value, std::int32_t min, std::int32_t max, const char* what)
    {
        std::int64_t v = 0;
        if (!Ok())
            return;
        if (!in.Signed(v))
            status = Read::Truncated;
        else if (v < min || v > max)
            Fail(what);
        else
            value = static_cast<std::int32_t>(v);
    }

    void Flag(bool& value, const char* what)
    {
        std::uint8_t b = 0;
        if (!Ok())
            return;
        if (!in.Byte(b))
            status = Read::Truncated;
        else if (b > 1)
            Fail(what);
        else
            value = b == 1;
    }

    void Keys(std::bitset<KEY_COUNT>& keys, const char*)
    {
        for (int i = 0; i < KEY_COUNT && Ok(); i += 8) {
            std::uint8_t b = 0;
            if (!in.Byte(b))
                status = Read::Truncated;
            for (int k = 0; k < 8; ++k)
                keys[static_cast<std::size_t>(i + k)] = (b >> k) & 1;
        }
    }

    void Reading(JoyState& state, int expected, const char* what)
    {
        if (!Ok())
            return;
        // A zeroed base, matching the one StartWriter::Reading writes against.
        static const JoyState nothing[2];
        int joystick = 0;
        status = ReadReading(in, nothing, joystick, state);
        // The reading must not only decode but also belong to the joystick the field expects and
        // pass ValidReading.
        if (status == Read::Bad || (Ok() && (joystick != expected || !ValidReading(state))))
            Fail(what);
    }

    bool Ok() const { return status == Read::Ok; }
    void Fail(const char* what)
    {
        status = Read::Bad;
        field = what;
    }

    Read status = Read::Ok;
    const char* field = "";

private:
    ByteReader& in;
};

// One decoded record: only the fields its type uses are set, and frame is absolute rather than the
// tag's delta.
struct Record {
    std::uint32_t frame = 0;
    int type = 0;
    InputMessage message;
    int vk = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    std::int64_t clockDelta = 0;
    int reads = 0;
    int joystick = 0;
    JoyState reading;
    std::uint64_t hash = 0;
};

// The records of a replay one by one, each checked; joystick readings are
// changes of the last reading, which the stream keeps.
class RecordStream {
public:
    // Readings start from the start state's joysticks, as the writer's state does, because
    // JOY_READING holds only changes.
    RecordStream(std::span<const std::uint8_t> bytes, const StartState& start) : in(bytes)
    {
        std::copy(start.context.joysticks.state, start.context.joysticks.state + 2, readings);
    }

    Read Next(Record& r)
    {
        // frame and readings advance only on a good record, so each delta counts from the last
        // good one.
        const Read result = Decode(r);
        if (result == Read::Ok) {
            frame = r.frame;
            if (r.type == JOY_READING)
                readings[r.joystick] = r.reading;
        }
        return result;
    }

    ByteReader in;

private:
    Read Decode(Record& r)
    {
        std::uint64_t tag = 0;
        if (!in.Varint(tag))
            return in.Left() == 0 ? Read::Truncated : Read::Bad;
        r.type = static_cast<int>(tag & 15);
        const std::uint64_t delta = tag >> 4;
        // Example: tag 0x27 is delta 2 and type 7 (CLOCK). The delta check keeps frame at most
        // MAX_REPLAY_UPDATES and keeps the addition within 32 bits.
        if (r.type >= RECORD_TYPES || delta > MAX_REPLAY_UPDATES - frame)
            return Read::Bad;
        r.frame = frame + static_cast<std::uint32_t>(delta);
        std::uint8_t b = 0;
        std::int64_t lParam = 0;
        switch (r.type) {
        case KEY_DOWN:
        case KEY_REPEAT:
        case KEY_UP:
            if (!in.Byte(b))
                return Read::Truncated;
            r.message = {r.type == KEY_UP ? WM_KEYUP : WM_KEYDOWN, b,
                         r.type == KEY_DOWN ? PRESS : r.type == KEY_REPEAT ? REPEAT : RELEASE};
            // lastKey follows every key record, as the writer's does, so REPEAT_LAST names the
            // same key.
            lastKey = b;
            return Read::Ok;
        case REPEAT_LAST:
            // Costs nothing beyond the tag, because the key comes from the last key record.
            r.message = {WM_KEYDOWN, lastKey, REPEAT};
            return Read::Ok;
        case KEY_OTHER: {
            std::uint8_t kind = 0;
            if (!in.Byte(kind) || !in.Byte(b) || !in.Signed(lParam))
                return Read::Truncated;
            if (kind >= 4)
                return Read::Bad;
            r.message = {KEY_MESSAGES[kind], b, static_cast<LPARAM>(lParam)};
            lastKey = b;
            return Read::Ok;
        }
        case MOUSE:
            if (!in.Byte(b) || !in.Signed(lParam))
                return Read::Truncated;
            if (b >= 4)
                return Read::Bad;
            r.message = {MOUSE_MESSAGES[b], 0, static_cast<LPARAM>(lParam)};
            return Read::Ok;
        case KEY_TOGGLE:
            if (!in.Byte(b))
                return Read::Truncated;
            r.vk = b;
            return Read::Ok;
        case CURSOR:
            if (!in.Signed(r.dx) || !in.Signed(r.dy))
                return Read::Truncated;
            // The writer's deltas are 32-bit, so any wider value is Bad.
            return InInt32(r.dx) && InInt32(r.dy) ? Read::Ok : Read::Bad;
        case CLOCK:
            if (!in.Signed(r.clockDelta))
                return Read::Truncated;
            return InInt32(r.clockDelta) ? Read::Ok : Read::Bad;
        case JOY_READS:
            if (!in.Byte(b))
                return Read::Truncated;
            r.reads = b;
            return b <= 3 ? Read::Ok : Read::Bad;
        case JOY_READING:
            return ReadReading(in, readings, r.joystick, r.reading);
        case CHECKPOINT: {
            std::uint32_t low = 0;
            if (!in.Fixed32(low))
                return Read::Truncated;
            // Only the low 32 bits of the hash are stored.
            r.hash = low;
            return Read::Ok;
        }
        default:  // END
            // END carries the full 64-bit final hash.
            return in.Fixed64(r.hash) ? Read::Ok : Read::Truncated;
        }
    }

    static bool InInt32(std::int64_t v)
    {
        return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    }

    JoyState readings[2];
    std::uint32_t frame = 0;
    WPARAM lastKey = 0;
};

// What a record does to the frame's input.
void ApplyRecord(const Record& r, FrameInput& state, FrameClock& predictedClock)
{
    // Message records update keys the same way the writer's Message does, so a later KEY_TOGGLE
    // marks only where the captured table differed.
    switch (r.type) {
    case KEY_DOWN:
    case KEY_REPEAT:
    case KEY_UP:
    case KEY_OTHER:
    case MOUSE:
    case REPEAT_LAST:
        state.messages.push_back(r.message);
        ImplyKeyState(r.message, state.keys);
        break;
    case KEY_TOGGLE:
        state.keys.flip(static_cast<std::size_t>(r.vk));
        break;
    case CURSOR:
        // Wraps like the 32-bit values they are.
        state.cursor.x = static_cast<int>(static_cast<std::uint32_t>(state.cursor.x) + static_cast<std::uint32_t>(r.dx));
        state.cursor.y = static_cast<int>(static_cast<std::uint32_t>(state.cursor.y) + static_cast<std::uint32_t>(r.dy));
        break;
    case CLOCK:
        state.clock += static_cast<std::uint32_t>(r.clockDelta);
        // Resets the prediction so that later frames advance from the recorded time.
        predictedClock.Set(state.clock);
        break;
    case JOY_READS:
        state.joysticksRead = r.reads;
        break;
    case JOY_READING:
        state.joysticks[r.joystick] = r.reading;
        break;
    default:
        break;
    }
}

// The input as the start state leaves it, before frame 0's records.
void StartInput(const StartState& start, FrameInput& state, FrameClock& predictedClock)
{
    const JoystickBoard& joysticks = start.context.joysticks;
    state = FrameInput{};
    state.keys = start.keys;
    state.cursor = start.cursor;
    state.clock = start.clock;
    predictedClock.Set(start.clock);
    // (1 << count) - 1 sets the low count bits: a count of 2 gives 0b11, and 0 gives none.
    state.joysticksRead = (1 << joysticks.count) - 1;
    std::copy(joysticks.state, joysticks.state + 2, state.joysticks);
}

// The next frame's clock when nothing says otherwise.
void AdvanceClock(FrameInput& state, FrameClock& predictedClock)
{
    // Writer and reader both call this for every frame after the first, so a CLOCK record appears
    // only where the real clock left the prediction.
    predictedClock.Advance();
    state.clock = predictedClock.Now();
}

std::string Describe(Read result, std::size_t offset)
{
    // A truncated file reports its total size as the offset.
    if (result == Read::Truncated)
        return "truncated (ends at byte " + std::to_string(offset) + ")";
    return "corrupt (bad record at byte " + std::to_string(offset) + ")";
}

}  // namespace

std::string ReplayBuildId()
{
    // ParseReplay refuses any replay whose id differs from this string.
    return "rules " + std::to_string(RULES_VERSION) + ", Box2D " + std::to_string(b2_version.major) + "." +
           std::to_string(b2_version.minor) + "." + std::to_string(b2_version.revision);
}

ReplayWriter::ReplayWriter(const StartState& start, bool recordCursor) : recordCursor(recordCursor)
{
    for (char c : MAGIC)
        out.Byte(static_cast<std::uint8_t>(c));
    // The header holds the magic, the format version, then the build id and the fingerprint text,
    // each as a varint length followed by its bytes.
    out.Varint(REPLAY_FORMAT_VERSION);
    for (const std::string& text : {ReplayBuildId(), FingerprintText(ThisFingerprint())}) {
        out.Varint(text.size());
        for (char c : text)
            out.Byte(static_cast<std::uint8_t>(c));
    }
    StartWriter fields(out);
    ForEachStartField(start, fields);
    // The first frame's records are differences from the input the start state leaves.
    StartInput(start, state, predictedClock);
}

void ReplayWriter::Tag(int type)
{
    // Example: a CLOCK record at frame 5 after a record at frame 3 is tagged (2 << 4) | 7 = 39, a
    // single byte.
    out.Varint(static_cast<std::uint64_t>(frames - lastRecordFrame) << 4 | static_cast<std::uint64_t>(type));
    lastRecordFrame = frames;
}

void ReplayWriter::Message(const InputMessage& m)
{
    const int key = IndexOf(KEY_MESSAGES, m.message);
    const int mouse = IndexOf(MOUSE_MESSAGES, m.message);
    if (key >= 0 && m.wParam < KEY_COUNT) {
        const auto vk = static_cast<std::uint8_t>(m.wParam);
        // Checked first, so a held key repeating costs one tag byte per repeat.
        if (m.message == WM_KEYDOWN && m.lParam == REPEAT && m.wParam == lastKey) {
            Tag(REPEAT_LAST);
        } else if (m.message == WM_KEYDOWN && (m.lParam == PRESS || m.lParam == REPEAT)) {
            Tag(m.lParam == PRESS ? KEY_DOWN : KEY_REPEAT);
            out.Byte(vk);
        } else if (m.message == WM_KEYUP && m.lParam == RELEASE) {
            Tag(KEY_UP);
            out.Byte(vk);
        } else {
            Tag(KEY_OTHER);
            out.Byte(static_cast<std::uint8_t>(key));
            out.Byte(vk);
            out.Signed(m.lParam);
        }
        lastKey = m.wParam;
    } else if (mouse >= 0 && m.wParam == 0) {
        Tag(MOUSE);
        out.Byte(static_cast<std::uint8_t>(mouse));
        out.Signed(m.lParam);
    } else {
        return;  // nothing a screen acts on between frames
    }
    // Only recorded messages enter state, matching what ApplyRecord rebuilds.
    state.messages.push_back(m);
    ImplyKeyState(m, state.keys);
}

void ReplayWriter::Frame(const FrameInput& input)
{
    // Frame 0 keeps the start clock; each later frame first takes the predicted time.
    if (frames > 0)
        AdvanceClock(state, predictedClock);
    state.messages.clear();
    for (const InputMessage& m : input.messages) {
        // Past MAX_FRAME_MESSAGES the frame's remaining messages are dropped, keeping within the
        // cap ParseReplay enforces.
        if (state.messages.size() < MAX_FRAME_MESSAGES)
            Message(m);
    }
    // Compared after the messages' implied keys, so a toggle appears only where the captured table
    // disagrees with them.
    for (int vk = 0; vk < KEY_COUNT; ++vk) {
        if (state.keys[static_cast<std::size_t>(vk)] != input.keys[static_cast<std::size_t>(vk)]) {
            Tag(KEY_TOGGLE);
            out.Byte(static_cast<std::uint8_t>(vk));
        }
    }
    state.keys = input.keys;
    const bool cursorMoved = input.cursor.x != state.cursor.x || input.cursor.y != state.cursor.y;
    // The cursor is recorded only when it matters to the match and the left button is held;
    // otherwise playback keeps its last recorded position.
    if (recordCursor && input.keys[VK_LBUTTON] && cursorMoved) {
        Tag(CURSOR);
        // Subtracted as unsigned 32-bit and wrapped, matching the wrap in ApplyRecord.
        out.Signed(static_cast<std::int32_t>(static_cast<std::uint32_t>(input.cursor.x) - static_cast<std::uint32_t>(state.cursor.x)));
        out.Signed(static_cast<std::int32_t>(static_cast<std::uint32_t>(input.cursor.y) - static_cast<std::uint32_t>(state.cursor.y)));
        state.cursor = input.cursor;
    }
    if (input.clock != state.clock) {
        Tag(CLOCK);
        // Example: a change from 0xFFFFFFF0 to 0x00000010 is written as +32.
        out.Signed(static_cast<std::int32_t>(input.clock - state.clock));
        state.clock = input.clock;
        predictedClock.Set(state.clock);
    }
    // Only bits 0 and 1 are kept, so JOY_READS stays within 0..3.
    const int reads = input.joysticksRead & 3;
    if (reads != state.joysticksRead) {
        Tag(JOY_READS);
        out.Byte(static_cast<std::uint8_t>(reads));
        state.joysticksRead = reads;
    }
    for (int j = 0; j < 2; ++j) {
        // A reading is written only for a joystick read this frame whose reading changed and is
        // valid.
        if ((reads >> j & 1) != 0 && !(input.joysticks[j] == state.joysticks[j]) && ValidReading(input.joysticks[j])) {
            Tag(JOY_READING);
            WriteReading(out, j, state.joysticks[j], input.joysticks[j]);
            state.joysticks[j] = input.joysticks[j];
        }
    }
    ++frames;
}

void ReplayWriter::Checkpoint(std::uint64_t hash)
{
    // Tagged with the number of frames written, so it lies among the next frame's records; a
    // reader meets it before that frame runs, when the world has had exactly that many updates.
    Tag(CHECKPOINT);
    out.Fixed32(static_cast<std::uint32_t>(hash));
}

std::vector<std::uint8_t> ReplayWriter::Finish(const FrameInput& trailing, std::uint64_t finalHash)
{
    Frame(trailing);
    // With frames back at the update count, the trailing records and END share that frame, which
    // ParseReplay takes as the number of updates.
    --frames;  // the trailing input runs no update
    Tag(END);
    out.Fixed64(finalHash);
    // The CRC covers every byte before it, the header included.
    const auto crc = static_cast<std::uint32_t>(crc32(0, out.bytes.data(), static_cast<uInt>(out.bytes.size())));
    out.Fixed32(crc);
    return std::move(out.bytes);
}

std::optional<Replay> ParseReplay(std::span<const std::uint8_t> bytes, std::string* error)
{
    // error must be non-null, since every failure writes to it.
    auto fail = [&](const std::string& why) {
        *error = why;
        return std::nullopt;
    };
    if (bytes.size() > MAX_REPLAY_BYTES)
        return fail("too large for a replay");
    if (bytes.size() < sizeof MAGIC || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        return fail("not a TOVRENIX replay");
    ByteReader head(bytes.subspan(sizeof MAGIC));
    std::uint64_t version = 0;
    std::uint64_t idLength = 0;
    if (!head.Varint(version) || !head.Varint(idLength))
        return fail(Describe(Read::Truncated, bytes.size()));
    // Format 1 has no fingerprint; both format 1 and the current format are read, and any other is
    // refused.
    if (version != 1 && version != REPLAY_FORMAT_VERSION)
        return fail("replay format " + std::to_string(version) + ", this program reads formats 1 and " +
                    std::to_string(REPLAY_FORMAT_VERSION));
    if (idLength > BUILD_ID_MAX || idLength > head.Left())
        return fail(idLength > BUILD_ID_MAX ? "corrupt (bad build id)" : Describe(Read::Truncated, bytes.size()));
    // idAt is absolute, because head's offsets start after the magic.
    const std::size_t idAt = sizeof MAGIC + head.Offset();
    std::string id(reinterpret_cast<const char*>(bytes.data() + idAt), idLength);
    if (id != ReplayBuildId()) {
        // Shown in a one-line message: nothing but printable characters.
        std::ranges::replace_if(id, [](char c) { return c < ' ' || c > '~'; }, '?');
        return fail("made by another build (" + id + "; this one is " + ReplayBuildId() + ")");
    }

    Replay replay;
    ByteReader in(bytes.subspan(idAt + idLength));
    if (version >= 2) {
        std::uint64_t length = 0;
        if (!in.Varint(length) || length > in.Left())
            return fail(Describe(Read::Truncated, bytes.size()));
        if (length > FINGERPRINT_MAX)
            return fail("corrupt (bad machine fingerprint)");
        const std::size_t at = idAt + idLength + in.Offset();
        replay.recordedOn = ParseFingerprint({reinterpret_cast<const char*>(bytes.data() + at), length});
        if (!replay.recordedOn)
            return fail("corrupt (bad machine fingerprint)");
        in = ByteReader(bytes.subspan(at + length));
    }
    // bytes.size() - Left() turns in's position into an offset in the whole file, whichever span
    // in was made on.
    const std::size_t startAt = bytes.size() - in.Left();
    StartReader start(in);
    ForEachStartField(replay.start, start);
    if (start.status == Read::Truncated)
        return fail(Describe(Read::Truncated, bytes.size()));
    if (!start.Ok())
        return fail(std::string("corrupt (") + start.field + " out of range)");
    replay.recordsAt = startAt + in.Offset();

    // Every record is decoded here, up to END, so that ReplayReader can step through them without
    // checks.
    RecordStream stream(bytes.subspan(replay.recordsAt), replay.start);
    Record record;
    std::uint32_t frame = 0;
    std::size_t frameMessages = 0;
    std::uint32_t lastCheckpoint = 0;
    for (;;) {
        const std::size_t at = replay.recordsAt + stream.in.Offset();
        const Read result = stream.Next(record);
        if (result != Read::Ok)
            return fail(Describe(result, result == Read::Truncated ? bytes.size() : at));
        if (record.frame != frame)
            frameMessages = 0;
        frame = record.frame;
        // Types up to MOUSE, plus REPEAT_LAST, are messages; a frame with more than
        // MAX_FRAME_MESSAGES of them is rejected.
        frameMessages += record.type <= MOUSE || record.type == REPEAT_LAST;
        // A checkpoint at frame 0 or a second one at the same frame is rejected, as is an END at
        // frame 0, which would leave no update.
        const bool badCheckpoint = record.type == CHECKPOINT && (frame == 0 || frame == lastCheckpoint);
        if (frameMessages > MAX_FRAME_MESSAGES || badCheckpoint || (record.type == END && frame == 0))
            return fail(Describe(Read::Bad, at));
        if (record.type == CHECKPOINT)
            lastCheckpoint = frame;
        if (record.type == END)
            break;
    }
    // END's frame is the number of updates the match ran.
    replay.updates = frame;
    replay.finalHash = record.hash;
    const std::size_t crcAt = replay.recordsAt + stream.in.Offset();
    // Exactly four CRC bytes must follow END.
    if (bytes.size() < crcAt + 4)
        return fail(Describe(Read::Truncated, bytes.size()));
    if (bytes.size() > crcAt + 4)
        return fail("corrupt (bytes after the end)");
    ByteReader tail(bytes.subspan(crcAt));
    std::uint32_t stored = 0;
    tail.Fixed32(stored);
    if (stored != static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(crcAt))))
        return fail("corrupt (checksum does not match)");
    // The whole file is kept, and recordsAt points into it for ReplayReader.
    replay.bytes.assign(bytes.begin(), bytes.end());
    return replay;
}

std::optional<Replay> LoadReplay(const std::string& path, std::string* error)
{
    std::error_code code;
    const auto size = std::filesystem::file_size(path, code);
    if (code) {
        *error = path + ": " + code.message();
        return std::nullopt;
    }
    // The size is checked before allocating, so an oversized file is never read.
    if (size > MAX_REPLAY_BYTES) {
        *error = path + ": too large for a replay";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        *error = path + ": cannot be read";
        return std::nullopt;
    }
    std::optional<Replay> replay = ParseReplay(bytes, error);
    if (!replay)
        *error = path + ": " + *error;
    return replay;
}

bool WriteReplayFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error)
{
    // The data is written to path.tmp, flushed and synced, then renamed over path, so path holds
    // either the old file or the complete new one; on failure the temporary is removed.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *error = temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
                         fsync(fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The reader's record stream plus one record read ahead, held behind a pointer that the copy
// members copy deeply.
struct ReplayReader::Records {
    RecordStream stream;
    Record next;
    bool ended = false;
};

ReplayReader::ReplayReader(const Replay& replay)
    : records(new Records{RecordStream(std::span(replay.bytes).subspan(replay.recordsAt), replay.start), {}, false})
{
    StartInput(replay.start, state, predictedClock);
    // Reads the first record ahead, so NextFrame can tell which records belong to the frame it
    // builds.
    records->stream.Next(records->next);
}

ReplayReader::ReplayReader(const ReplayReader& other)
    : records(std::make_unique<Records>(*other.records)), state(other.state), predictedClock(other.predictedClock),
      frame(other.frame), started(other.started)
{
}

ReplayReader& ReplayReader::operator=(const ReplayReader& other)
{
    if (this != &other) {
        *records = *other.records;
        state = other.state;
        predictedClock = other.predictedClock;
        frame = other.frame;
        started = other.started;
    }
    return *this;
}

ReplayReader::~ReplayReader() = default;

bool ReplayReader::NextFrame(std::optional<std::uint32_t>& checkpoint)
{
    // The first call builds frame 0 without advancing the clock; each later call moves on one
    // frame and predicts its clock before applying that frame's records.
    if (started) {
        ++frame;
        AdvanceClock(state, predictedClock);
    }
    started = true;
    state.messages.clear();
    checkpoint.reset();
    // The replay was checked whole: every record decodes and END comes last.
    Record& r = records->next;
    // Applies every record tagged with this frame and leaves next on the first record of a later
    // frame; a checkpoint is reported rather than applied.
    while (!records->ended && r.frame == frame) {
        if (r.type == CHECKPOINT)
            checkpoint = static_cast<std::uint32_t>(r.hash);
        else if (r.type == END)
            records->ended = true;
        else
            ApplyRecord(r, state, predictedClock);
        if (!records->ended)
            records->stream.Next(r);
    }
    // False for the frame holding END, whose input is the trailing one and runs no update.
    return !records->ended;
}
