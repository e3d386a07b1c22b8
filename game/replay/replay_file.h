#pragma once
// The replay file: a match's start state and the changes of its input record,
// frame by frame, with the world hash every 60 updates (its low 32 bits) and at
// the end.
//
//   "TVRX", format version, build id          varint; length-prefixed text
//   machine's fingerprint (format 2 on)        length-prefixed text
//   start state                                settings, process state, keys...
//   records                                    tag = varint(frames since the
//                                              previous record << 4 | type)
//   END record (update count, final hash)      then CRC-32 of all bytes before
//
// Records hold only what changed: key messages (2 bytes for a plain press or
// release, 1 for an auto-repeat), keys whose state the messages do not imply,
// the cursor (only while a person steers by mouse with the button held), the
// clock when it leaves its 1000/60 ms per frame, joystick readings as changed
// fields.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/cli/build_fingerprint.h"
#include "game/match/frame_input.h"
#include "game/match/start_state.h"
#include "game/platform/frame_clock.h"
#include "game/replay/byte_codec.h"

// Written; format 1, the same without the machine's fingerprint, is read too.
constexpr std::uint64_t REPLAY_FORMAT_VERSION = 2;
// Bounds on what a file may hold, so that no file can make playback run away.
constexpr std::uint32_t MAX_REPLAY_UPDATES = 1u << 24;  // three days of play
constexpr std::size_t MAX_REPLAY_BYTES = std::size_t{64} << 20;
constexpr std::size_t MAX_FRAME_MESSAGES = 4096;

// Replays play back only where the match rules are the same: the rules
// version (raised with every deliberate rule change) and the physics library.
std::string ReplayBuildId();

// Builds a replay as the match runs: Frame before each Update, Checkpoint
// after every HASH_INTERVAL-th one, Finish at the end.
class ReplayWriter {
public:
    // recordCursor: a person steers by mouse, so the cursor matters.
    ReplayWriter(const StartState& start, bool recordCursor);

    // The input of the next frame; one Update follows it.
    void Frame(const FrameInput& input);
    // The world's hash after the updates so far. Its low 32 bits are kept:
    // enough to tell a divergence, in half the bytes.
    void Checkpoint(std::uint64_t hash);
    // The input that came after the last Update, then the final hash; the file.
    std::vector<std::uint8_t> Finish(const FrameInput& trailing, std::uint64_t finalHash);

    std::uint32_t Updates() const { return frames; }
    std::size_t Size() const { return out.bytes.size(); }

private:
    void Tag(int type);
    void Message(const InputMessage& m);

    ByteWriter out;
    FrameInput state;
    FrameClock predictedClock;
    bool recordCursor = false;
    std::uint32_t frames = 0;
    std::uint32_t lastRecordFrame = 0;
    WPARAM lastKey = 0;  // of the last key message, for auto-repeats
};

// A replay whose every byte was checked.
struct Replay {
    // The machine it was recorded on; a file of format 1 does not say. A
    // replay from another machine still plays, but may go otherwise.
    std::optional<BuildFingerprint> recordedOn;
    StartState start;
    std::uint32_t updates = 0;
    std::uint64_t finalHash = 0;
    std::vector<std::uint8_t> bytes;
    std::size_t recordsAt = 0;
};

// Checks a whole replay: magic, version, build id, fingerprint, start state, every record
// and the checksum. Touches nothing else, so it can take any bytes. On
// failure, nullopt and the reason in *error (one line).
std::optional<Replay> ParseReplay(std::span<const std::uint8_t> bytes, std::string* error);
// Reads and parses a file; the error names the file.
std::optional<Replay> LoadReplay(const std::string& path, std::string* error);
// Writes bytes through a temporary file and a rename; false with the reason.
bool WriteReplayFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

// The frames of a parsed replay, one after another.
class ReplayReader {
public:
    // replay must outlive the reader.
    explicit ReplayReader(const Replay& replay);
    // A copy reads on from the same frame: a player keeps one to seek back.
    ReplayReader(const ReplayReader& other);
    ReplayReader& operator=(const ReplayReader& other);
    ~ReplayReader();

    // Moves to the next frame. True when an Update follows it; false for the
    // trailing input at the end (then Replay::finalHash applies). checkpoint:
    // the low 32 bits of the hash expected now, after the updates so far, when
    // one was stored.
    bool NextFrame(std::optional<std::uint32_t>& checkpoint);
    const FrameInput& Input() const { return state; }

private:
    struct Records;
    std::unique_ptr<Records> records;
    FrameInput state;
    FrameClock predictedClock;
    std::uint32_t frame = 0;
    bool started = false;
};
