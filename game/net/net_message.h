#pragma once
// The messages two peers exchange, and their wire form. Everything that
// arrives is untrusted: DecodeMessage checks every length, bounds every frame
// number to the frames in play and drops what it does not know.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "common/cli/version.h"
#include "common/settings/settings.h"
#include "game/net/net_input.h"

// Frame numbers travel as their low 16 bits and are widened against the
// window in play, so a peer can name no frame outside it.
struct FrameWindow {
    std::uint32_t first = 0;
    std::uint32_t last = 0;  // inclusive; last - first < 65536
};

// More inputs than this in one packet would reach past the frames in play.
constexpr std::size_t INPUTS_PER_MESSAGE_MAX = 64;
constexpr std::size_t MESSAGE_BYTES_MAX = 256;
// A hello's length travels in one byte, and the whole hello fits a message.
static_assert(BUILD_ID_MAX <= 255 && 4 + BUILD_ID_MAX <= MESSAGE_BYTES_MAX);

// The frames each input is sent ahead of when it runs, fixed at the start.
// Lockstep needs at least INPUT_DELAY_MIN for an input to arrive in time; a
// peer that plays on guesses (rollback) takes 0 to ROLLBACK_DELAY_MAX.
constexpr std::uint32_t INPUT_DELAY_MIN = 2;
constexpr std::uint32_t INPUT_DELAY_MAX = 12;
constexpr std::uint32_t ROLLBACK_DELAY_MAX = 2;

// Sent by both sides at once on connecting; the versions must match. build
// holds the build id and the machine's fingerprint.
struct Hello {
    std::uint16_t protocol = 0;
    std::uint8_t buildLength = 0;
    std::array<char, BUILD_ID_MAX> build{};
};

// From the host: how the match starts. Every setting that changes the match
// travels, since both machines must run the very same one.
struct Start {
    std::uint32_t seed = 0;
    std::uint8_t startKeys = 0;  // bit k: key '1' + k held at the start
    std::uint8_t inputDelay = 0;
    std::int32_t iterations = 10;  // 0..ITERATIONS_MAX
    std::int32_t effectNum = 8;    // 0..EFFECT_NUM_MAX: each bubble draws random numbers
    std::uint32_t clock = 0;       // the host's clock as the match starts
};

// The sender's inputs for frames first .. first + count - 1, and ack, the
// first frame of the receiver's inputs the sender still lacks.
struct Inputs {
    std::uint32_t ack = 0;
    std::uint32_t first = 0;
    std::uint8_t count = 0;
    std::array<NetInput, INPUTS_PER_MESSAGE_MAX> inputs{};
};

// The sender's world hash after the given frame ran.
struct WorldHash {
    std::uint32_t frame = 0;
    std::uint64_t hash = 0;
};

// Round-trip measurement: the guest echoes the host's stamp.
struct Ping {
    std::uint32_t stamp = 0;
};
struct Pong {
    std::uint32_t stamp = 0;
};

using Message = std::variant<Hello, Start, Inputs, WorldHash, Ping, Pong>;

struct EncodedMessage {
    std::array<std::uint8_t, MESSAGE_BYTES_MAX> bytes{};
    std::size_t size = 0;
};

// The wire form of a message. Inputs are sent as runs of equal values.
EncodedMessage EncodeMessage(const Message& message);

// The message in bytes, or nothing when it is malformed, of an unknown type
// or names a frame outside window.
std::optional<Message> DecodeMessage(std::span<const std::uint8_t> bytes, FrameWindow window);
