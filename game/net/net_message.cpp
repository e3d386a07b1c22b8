/*
 * Turns session messages into bytes and back. EncodeMessage writes a type byte and then fields,
 * low byte first, through Writer. DecodeMessage reads them through Reader, which records any read
 * past the end. It accepts a message only when every field is in range and the bytes end exactly
 * where the message does. Frame numbers travel as their low 16 bits and are widened again against
 * the FrameWindow the caller gives, and inputs travel as runs of equal values.
 */
#include "game/net/net_message.h"

#include <algorithm>

namespace {

// These values are the first byte on the wire; changing one changes what a peer decodes.
enum MessageType : std::uint8_t { HELLO = 1, START = 2, INPUTS = 3, WORLD_HASH = 4, PING = 5, PONG = 6 };

constexpr std::uint8_t START_KEY_BITS = 0x1F;

class Writer {
public:
    explicit Writer(EncodedMessage& out) : out_(out) {}
    void U8(std::uint8_t value) { out_.bytes[out_.size++] = value; }
    // Low byte first, the order Reader::U16 expects.
    void U16(std::uint16_t value)
    {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void U64(std::uint64_t value)
    {
        U32(static_cast<std::uint32_t>(value));
        U32(static_cast<std::uint32_t>(value >> 32));
    }

private:
    EncodedMessage& out_;
};

// Reads little-endian values; once a read runs past the end every later
// read fails too, so a message is judged once, at its end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t U8()
    {
        // Past the end it returns 0 and marks the failure, so a decoder can read every field and
        // let Complete judge once.
        if (at_ >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint16_t U16()
    {
        const std::uint16_t low = U8();
        return static_cast<std::uint16_t>(low | U8() << 8);
    }
    std::uint32_t U32()
    {
        const std::uint32_t low = U16();
        return low | static_cast<std::uint32_t>(U16()) << 16;
    }
    std::uint64_t U64()
    {
        const std::uint64_t low = U32();
        return low | static_cast<std::uint64_t>(U32()) << 32;
    }
    // Every byte read, none missing, none left over.
    bool Complete() const { return !failed_ && at_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// The frame of the window whose low 16 bits are wire.
std::optional<std::uint32_t> WidenFrame(std::uint16_t wire, FrameWindow window)
{
    // Adds the 16-bit distance from window.first. Example: first 65530, wire 4: (4 - 65530) mod
    // 65536 = 10, giving frame 65540, whose low bits are 4. A frame past last is refused; a frame
    // below first only comes from 32-bit overflow.
    const std::uint32_t frame = window.first + static_cast<std::uint16_t>(wire - window.first);
    if (frame < window.first || frame > window.last)
        return std::nullopt;
    return frame;
}

std::optional<Message> DecodeHello(Reader& in)
{
    Hello hello;
    hello.protocol = in.U16();
    hello.buildLength = in.U8();
    // Checked before the loop so build is never written past BUILD_ID_MAX characters.
    if (hello.buildLength > BUILD_ID_MAX)
        return std::nullopt;
    for (std::size_t i = 0; i < hello.buildLength; ++i) {
        const char c = static_cast<char>(in.U8());
        // Each character must be printable ASCII, space included.
        if (c < ' ' || c > '~')
            return std::nullopt;
        hello.build[i] = c;
    }
    return hello;
}

std::optional<Message> DecodeStart(Reader& in)
{
    Start start;
    start.seed = in.U32();
    start.startKeys = in.U8();
    start.inputDelay = in.U8();
    start.iterations = static_cast<std::int32_t>(in.U32());
    start.effectNum = static_cast<std::int32_t>(in.U32());
    start.clock = in.U32();
    // Any stray start-key bit or out-of-range delay or setting refuses the whole start.
    if ((start.startKeys & ~START_KEY_BITS) != 0 || start.inputDelay > INPUT_DELAY_MAX || start.iterations < 0 ||
        start.iterations > ITERATIONS_MAX || start.effectNum < 0 || start.effectNum > EFFECT_NUM_MAX)
        return std::nullopt;
    return start;
}

std::optional<Message> DecodeInputs(Reader& in, FrameWindow window)
{
    Inputs inputs;
    const auto ack = WidenFrame(in.U16(), window);
    const auto first = WidenFrame(in.U16(), window);
    const std::uint8_t runs = in.U8();
    // Each run holds at least one input, so more runs than INPUTS_PER_MESSAGE_MAX could never be
    // valid.
    if (!ack || !first || runs > INPUTS_PER_MESSAGE_MAX)
        return std::nullopt;
    inputs.ack = *ack;
    inputs.first = *first;
    std::size_t count = 0;
    for (std::uint8_t r = 0; r < runs; ++r) {
        const NetInput value = in.U16();
        const std::uint8_t length = in.U8();
        // A run of length 0 is refused, and the running count stays within INPUTS_PER_MESSAGE_MAX,
        // which bounds the fill_n below.
        if ((value & ~NET_INPUT_BITS) != 0 || length == 0 || count + length > INPUTS_PER_MESSAGE_MAX)
            return std::nullopt;
        std::fill_n(inputs.inputs.begin() + static_cast<std::ptrdiff_t>(count), length, value);
        count += length;
    }
    // The last frame named must also lie in the window: with first at window.last - 1, three
    // inputs are refused.
    if (count > 0 && inputs.first + (count - 1) > window.last)
        return std::nullopt;
    inputs.count = static_cast<std::uint8_t>(count);
    return inputs;
}

std::optional<Message> DecodeWorldHash(Reader& in, FrameWindow window)
{
    const auto frame = WidenFrame(in.U16(), window);
    // The hash is read even when the frame fails, but the frame is what decides the result.
    const std::uint64_t hash = in.U64();
    if (!frame)
        return std::nullopt;
    return WorldHash{*frame, hash};
}

void EncodeInputs(Writer& out, const Inputs& inputs)
{
    out.U16(static_cast<std::uint16_t>(inputs.ack));
    out.U16(static_cast<std::uint16_t>(inputs.first));
    std::uint8_t runs = 0;
    // The first pass only counts runs, because their number is written before them. Example:
    // 5,5,5,0 gives 2 runs, (5,3) then (0,1).
    for (std::size_t i = 0; i < inputs.count;) {
        std::size_t length = 1;
        while (i + length < inputs.count && inputs.inputs[i + length] == inputs.inputs[i])
            ++length;
        i += length;
        ++runs;
    }
    out.U8(runs);
    for (std::size_t i = 0; i < inputs.count;) {
        std::size_t length = 1;
        while (i + length < inputs.count && inputs.inputs[i + length] == inputs.inputs[i])
            ++length;
        out.U16(inputs.inputs[i]);
        // count is a uint8_t, so a run length always fits one byte.
        out.U8(static_cast<std::uint8_t>(length));
        i += length;
    }
}

}  // namespace

EncodedMessage EncodeMessage(const Message& message)
{
    EncodedMessage encoded;
    Writer out(encoded);
    if (const auto* hello = std::get_if<Hello>(&message)) {
        out.U8(HELLO);
        out.U16(hello->protocol);
        // Capped at BUILD_ID_MAX, the most DecodeHello accepts.
        const std::uint8_t length = std::min<std::uint8_t>(hello->buildLength, BUILD_ID_MAX);
        out.U8(length);
        for (std::size_t i = 0; i < length; ++i)
            out.U8(static_cast<std::uint8_t>(hello->build[i]));
    } else if (const auto* start = std::get_if<Start>(&message)) {
        out.U8(START);
        out.U32(start->seed);
        out.U8(start->startKeys);
        out.U8(start->inputDelay);
        out.U32(static_cast<std::uint32_t>(start->iterations));
        out.U32(static_cast<std::uint32_t>(start->effectNum));
        out.U32(start->clock);
    } else if (const auto* inputs = std::get_if<Inputs>(&message)) {
        out.U8(INPUTS);
        EncodeInputs(out, *inputs);
    } else if (const auto* hash = std::get_if<WorldHash>(&message)) {
        out.U8(WORLD_HASH);
        // Only the low 16 bits travel; the receiver widens them with WidenFrame.
        out.U16(static_cast<std::uint16_t>(hash->frame));
        out.U64(hash->hash);
    } else if (const auto* ping = std::get_if<Ping>(&message)) {
        out.U8(PING);
        out.U32(ping->stamp);
    } else if (const auto* pong = std::get_if<Pong>(&message)) {
        out.U8(PONG);
        out.U32(pong->stamp);
    }
    return encoded;
}

std::optional<Message> DecodeMessage(std::span<const std::uint8_t> bytes, FrameWindow window)
{
    // A window wider than 0xFFFF would let one 16-bit value name two frames, so it is refused up
    // front; an empty message has no type byte.
    if (bytes.empty() || bytes.size() > MESSAGE_BYTES_MAX || window.last < window.first ||
        window.last - window.first > 0xFFFF)
        return std::nullopt;
    Reader in(bytes);
    std::optional<Message> message;
    switch (in.U8()) {
    case HELLO:
        message = DecodeHello(in);
        break;
    case START:
        message = DecodeStart(in);
        break;
    case INPUTS:
        message = DecodeInputs(in, window);
        break;
    case WORLD_HASH:
        message = DecodeWorldHash(in, window);
        break;
    case PING:
        // Ping and Pong carry only the stamp; Complete still checks its length.
        message = Ping{in.U32()};
        break;
    case PONG:
        message = Pong{in.U32()};
        break;
    default:
        return std::nullopt;
    }
    // Refuses both short messages (a Ping with three stamp bytes) and bytes left over after the
    // last field.
    if (!in.Complete())
        return std::nullopt;
    return message;
}
