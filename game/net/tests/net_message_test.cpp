/*
 * Tests that every message kind survives encoding and decoding, that 16-bit frames widen against a
 * FrameWindow, and that malformed bytes or frames outside the window decode to nothing. Encode
 * trims the fixed encoding buffer to its used size. Decode applies the EARLY window unless a test
 * gives another one. MakeHello and MakeInputs fill the message structs the way a sender would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/net_message.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames 0 to 128. The out-of-window cases below reach just past either end of this window or of a
// shifted one.
const FrameWindow EARLY{0, 128};

Bytes Encode(const Message& message)
{
    const EncodedMessage encoded = EncodeMessage(message);
    // Only the first size bytes of the fixed array belong to the message.
    return Bytes(encoded.bytes.begin(), encoded.bytes.begin() + static_cast<std::ptrdiff_t>(encoded.size));
}

std::optional<Message> Decode(const Bytes& bytes, FrameWindow window = EARLY)
{
    return DecodeMessage(bytes, window);
}

Hello MakeHello(const std::string& build)
{
    Hello hello;
    hello.protocol = 3;
    hello.buildLength = static_cast<std::uint8_t>(build.size());
    // At most the array's capacity is copied. buildLength gives the length that is encoded and
    // compared after decoding.
    build.copy(hello.build.data(), hello.build.size());
    return hello;
}

Inputs MakeInputs(std::uint32_t ack, std::uint32_t first, std::vector<NetInput> values)
{
    Inputs inputs;
    inputs.ack = ack;
    inputs.first = first;
    inputs.count = static_cast<std::uint8_t>(values.size());
    // values must not exceed the capacity of inputs.inputs, because std::copy does not check.
    std::copy(values.begin(), values.end(), inputs.inputs.begin());
    return inputs;
}

TEST(NetMessage, EveryKindSurvivesTheWire)
{
    // A build id with a fingerprint, and one as long as a hello takes.
    for (const std::string& build : {std::string("0.1.0-a1b2c3d4e5f6-dirty amd64 box2d:bdf59756c0f4 libc:2.36"),
                                     std::string(BUILD_ID_MAX, 'x')}) {
        const auto decodedHello = std::get<Hello>(*Decode(Encode(MakeHello(build))));
        EXPECT_EQ(decodedHello.protocol, 3);
        EXPECT_EQ(std::string(decodedHello.build.data(), decodedHello.buildLength), build);
    }

    const Start start{0xDEADBEEF, 0x15, 7, 250, 40, 0xFFFFFFF0};
    const auto decodedStart = std::get<Start>(*Decode(Encode(start)));
    EXPECT_EQ(decodedStart.seed, 0xDEADBEEFu);
    EXPECT_EQ(decodedStart.startKeys, 0x15);
    EXPECT_EQ(decodedStart.inputDelay, 7);
    EXPECT_EQ(decodedStart.iterations, 250);
    EXPECT_EQ(decodedStart.effectNum, 40);
    EXPECT_EQ(decodedStart.clock, 0xFFFFFFF0u);

    // Runs of equal inputs are packed; the values and their order come back.
    const std::vector<NetInput> values = {1, 1, 1, 0x21, 0, 0, NET_INPUT_BITS, 1};
    const auto inputs = std::get<Inputs>(*Decode(Encode(MakeInputs(9, 12, values))));
    EXPECT_EQ(inputs.ack, 9u);
    EXPECT_EQ(inputs.first, 12u);
    ASSERT_EQ(inputs.count, values.size());
    EXPECT_TRUE(std::equal(values.begin(), values.end(), inputs.inputs.begin()));
    // The eight values form five runs: three 1s, 0x21, two 0s, NET_INPUT_BITS and 1. With a 6-byte
    // header and 3 bytes per run, that gives 6 + 15 bytes.
    EXPECT_EQ(Encode(MakeInputs(9, 12, values)).size(), 6u + 3u * 5u);

    const auto hash = std::get<WorldHash>(*Decode(Encode(WorldHash{120, 0x0123456789ABCDEFull})));
    EXPECT_EQ(hash.frame, 120u);
    EXPECT_EQ(hash.hash, 0x0123456789ABCDEFull);
    EXPECT_EQ(std::get<Ping>(*Decode(Encode(Ping{77}))).stamp, 77u);
    EXPECT_EQ(std::get<Pong>(*Decode(Encode(Pong{78}))).stamp, 78u);
}

TEST(NetMessage, FramesWidenAgainstTheWindowAcrossTheWrap)
{
    // Frames travel as 16 bits; far into a match they come back whole.
    const FrameWindow late{65500, 65700};
    // 65540 is past 65535, so its 16 bits wrap. Inside the window 65500 to 65700 it widens back to
    // the full value, and so does the ack 65530.
    const auto inputs = std::get<Inputs>(*Decode(Encode(MakeInputs(65530, 65540, {1, 2})), late));
    EXPECT_EQ(inputs.ack, 65530u);
    EXPECT_EQ(inputs.first, 65540u);
    EXPECT_EQ(std::get<WorldHash>(*Decode(Encode(WorldHash{65580, 1}), late)).frame, 65580u);
}

TEST(NetMessage, MalformedOrOutOfWindowIsDropped)
{
    Bytes hello = Encode(MakeHello("abc"));
    Bytes longBuild = hello;
    // Byte 3 is the build length. The resize pads the body to match that length, so only the
    // BUILD_ID_MAX limit can reject it.
    longBuild[3] = BUILD_ID_MAX + 1;
    longBuild.resize(4 + BUILD_ID_MAX + 1, 'x');
    Bytes controlChar = hello;
    // Byte 4 is the first character of the build id.
    controlChar[4] = '\n';
    Bytes start = Encode(Start{1, 0, 4, 10, 8});
    Bytes inputs = Encode(MakeInputs(1, 2, {1, 2, 3}));

    struct Case {
        const char* what;
        Bytes bytes;
        FrameWindow window = EARLY;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"unknown type", {0x7F, 0, 0, 0, 0}},
        {"type zero", {0}},
        {"truncated hello", Bytes(hello.begin(), hello.end() - 1)},
        {"trailing byte", [&] { Bytes b = hello; b.push_back(0); return b; }()},
        {"build id too long", longBuild},
        {"control character in build id", controlChar},
        {"truncated start", Bytes(start.begin(), start.end() - 1)},
        {"input delay 13", Encode(Start{1, 0, 13, 10, 8})},
        {"unknown start key", Encode(Start{1, 0x20, 4, 10, 8})},
        {"endless iterations", Encode(Start{1, 0, 4, ITERATIONS_MAX + 1, 8})},
        {"negative iterations", Encode(Start{1, 0, 4, -1, 8})},
        {"endless bubbles", Encode(Start{1, 0, 4, 10, EFFECT_NUM_MAX + 1})},
        {"truncated inputs", Bytes(inputs.begin(), inputs.end() - 1)},
        {"run of zero", {3, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"unknown input bit", {3, 0, 0, 0, 0, 1, 0x00, 0x20, 1}},
        {"more than 64 inputs", {3, 0, 0, 0, 0, 2, 1, 0, 60, 2, 0, 5}},
        {"65 runs", [] {
             // There are 65 runs of one input each. The values alternate, so no two neighbouring
             // runs hold the same value.
             Bytes b = {3, 0, 0, 0, 0, 65};
             for (int r = 0; r < 65; ++r)
                 b.insert(b.end(), {static_cast<std::uint8_t>(r & 1), 0, 1});
             return b;
         }()},
        {"ack before the window", Encode(MakeInputs(10, 20, {1})), {15, 143}},
        {"inputs after the window", Encode(MakeInputs(100, 127, {1, 1, 1})), EARLY},
        {"hash after the window", Encode(WorldHash{200, 1}), EARLY},
        {"window wider than the wire", Encode(WorldHash{60, 1}), {0, 70000}},
        {"truncated ping", {5, 1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Decode(c.bytes, c.window).has_value()) << c.what;
}

}  // namespace
