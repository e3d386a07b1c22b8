/*
 * Tests the LAN discovery wire format: answers laid out by hand with Raw go to DecodeLanAnswer,
 * which must read only those within every bound; an encoded answer must match the hand layout and
 * read back equal; IsLanQuery must take only the exact query; and LanName must make any host name
 * encodable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/net/lan_discovery_message.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An answer laid out by hand, so that every field can be made wrong.
struct Raw {
    std::string magic = "TVRXLAN!";
    std::uint8_t version = LAN_DISCOVERY_VERSION;
    std::uint16_t port = 27461;
    std::string name = "den-pc";
    std::string buildId = "1.4.0-3c5f5ed";
    // At -1 the real size is written; any other value is written as the length byte while the
    // bytes that follow stay the name's own, so the length can disagree with the data.
    int nameLength = -1;  // -1: the name's own
    int buildIdLength = -1;

    // Layout: the magic as written, the version byte, the port high byte first, then a length byte
    // and the name, a length byte and the build id; the defaults give 8+1+2+1+6+1+13 = 32 bytes.
    Bytes Encode() const
    {
        Bytes out(magic.begin(), magic.end());
        out.push_back(version);
        out.push_back(static_cast<std::uint8_t>(port >> 8));
        out.push_back(static_cast<std::uint8_t>(port));
        out.push_back(static_cast<std::uint8_t>(nameLength < 0 ? name.size() : nameLength));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(static_cast<std::uint8_t>(buildIdLength < 0 ? buildId.size() : buildIdLength));
        out.insert(out.end(), buildId.begin(), buildId.end());
        return out;
    }
};

// Builds the good answer and applies one change, so each case differs from it in a single field.
Raw With(void (*change)(Raw&))
{
    Raw raw;
    change(raw);
    return raw;
}

// Copies only the first size bytes of the datagram's buffer, the part that was encoded.
Bytes Of(const LanDatagram& datagram) { return Bytes(datagram.bytes.begin(), datagram.bytes.begin() + datagram.size); }

TEST(LanAnswer, OnlyAnAnswerWithinEveryBoundIsRead)
{
    // With the default 13-byte build id, a build id length of 14 claims one byte past the end and
    // 12 leaves one byte over; both must be refused, as must a name length of 200.
    const struct {
        const char* what;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"good", Raw{}.Encode(), true},
        {"longest name and build id",
         With([](Raw& r) { r.name = std::string(LAN_NAME_MAX, '~'), r.buildId = std::string(BUILD_ID_MAX, 'b'); }).Encode(),
         true},
        {"a space inside the name", With([](Raw& r) { r.name = "Den PC"; }).Encode(), true},
        {"highest port", With([](Raw& r) { r.port = 65535; }).Encode(), true},
        {"port 0", With([](Raw& r) { r.port = 0; }).Encode(), false},
        {"name too long", With([](Raw& r) { r.name = std::string(LAN_NAME_MAX + 1, 'n'); }).Encode(), false},
        {"empty name", With([](Raw& r) { r.name = ""; }).Encode(), false},
        {"control character in the name", With([](Raw& r) { r.name = "den\npc"; }).Encode(), false},
        {"DEL in the name", With([](Raw& r) { r.name = "den\x7F"; }).Encode(), false},
        {"UTF-8 in the name", With([](Raw& r) { r.name = "den\xC3\xA9"; }).Encode(), false},
        {"NUL in the name", With([](Raw& r) { r.name = std::string("den\0pc", 6); }).Encode(), false},
        {"build id too long", With([](Raw& r) { r.buildId = std::string(BUILD_ID_MAX + 1, 'b'); }).Encode(), false},
        {"empty build id", With([](Raw& r) { r.buildId = ""; }).Encode(), false},
        {"space in the build id", With([](Raw& r) { r.buildId = "1.4 x"; }).Encode(), false},
        {"bad magic", With([](Raw& r) { r.magic = "TVRXLAM!"; }).Encode(), false},
        {"a query's magic", With([](Raw& r) { r.magic = "TVRXLAN?"; }).Encode(), false},
        {"next version", With([](Raw& r) { r.version = LAN_DISCOVERY_VERSION + 1; }).Encode(), false},
        {"version 0", With([](Raw& r) { r.version = 0; }).Encode(), false},
        {"name length past the end", With([](Raw& r) { r.nameLength = 200; }).Encode(), false},
        {"build id length past the end", With([](Raw& r) { r.buildIdLength = 14; }).Encode(), false},
        {"build id length short of the end", With([](Raw& r) { r.buildIdLength = 12; }).Encode(), false},
        {"empty", Bytes{}, false},
    };
    // Only whether an answer comes out is checked; c.what names the failing case.
    for (const auto& c : cases) {
        const auto answer = DecodeLanAnswer(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(answer.has_value(), c.read) << c.what;
    }
}

TEST(LanAnswer, EveryCutAndAnyByteMoreIsRefused)
{
    // Every prefix, from 0 bytes up to one short of the full 32, must be refused.
    const Bytes good = Raw{}.Encode();
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(DecodeLanAnswer(good.data(), size)) << size << " bytes";
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(DecodeLanAnswer(longer.data(), longer.size()));
    // Past the largest answer even when the lengths inside agree.
    Raw huge = With([](Raw& r) { r.name = std::string(LAN_NAME_MAX, 'n'), r.buildId = std::string(BUILD_ID_MAX, 'b'); });
    huge.buildId += 'b';
    huge.buildIdLength = static_cast<int>(huge.buildId.size());
    const Bytes oversized = huge.Encode();
    // Pins the arithmetic: the largest name and build id plus one byte must come to
    // LAN_ANSWER_BYTES_MAX + 1, so the test fails if those bounds drift apart.
    ASSERT_EQ(oversized.size(), LAN_ANSWER_BYTES_MAX + 1);
    EXPECT_FALSE(DecodeLanAnswer(oversized.data(), oversized.size()));
}

TEST(LanAnswer, WhatIsEncodedIsReadBackAndNothingOutOfBoundsIsEncoded)
{
    const LanAnswer answer{"den-pc", 27461, "1.4.0-3c5f5ed"};
    const auto encoded = EncodeLanAnswer(answer);
    ASSERT_TRUE(encoded);
    // The encoder's bytes must equal the hand layout byte for byte, so Raw and the encoder cannot
    // disagree unnoticed.
    EXPECT_EQ(Of(*encoded), Raw{}.Encode());
    const auto decoded = DecodeLanAnswer(encoded->bytes.data(), encoded->size);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, answer);

    // Each answer breaks one bound the decoder also checks: port 0, an empty or too long name, a
    // too long build id, a control character in the build id.
    const LanAnswer refused[] = {
        {"den-pc", 0, "1.4.0"},
        {"", 27461, "1.4.0"},
        {std::string(LAN_NAME_MAX + 1, 'n'), 27461, "1.4.0"},
        {"den-pc", 27461, std::string(BUILD_ID_MAX + 1, 'b')},
        {"den-pc", 27461, "1.4.0\n"},
    };
    for (const LanAnswer& a : refused)
        EXPECT_FALSE(EncodeLanAnswer(a)) << a.name << " " << a.port << " " << a.buildId;
}

TEST(LanQuery, OnlyTheQueryOfThisVersionExactlyIsTaken)
{
    // The refusals below treat byte 7 as the end of the magic, byte 8 as the version and the last
    // byte as padding that must be zero.
    const Bytes good = Of(EncodeLanQuery());
    ASSERT_EQ(good.size(), LAN_QUERY_BYTES);
    EXPECT_TRUE(IsLanQuery(good.data(), good.size()));

    // Copies the good query before the edit, so good stays intact for the next case.
    auto changed = [&good](void (*change)(Bytes&)) {
        Bytes bytes = good;
        change(bytes);
        return bytes;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } refused[] = {
        {"cut short", changed([](Bytes& b) { b.pop_back(); })},
        {"one byte more", changed([](Bytes& b) { b.push_back(0); })},
        {"magic only", Bytes(good.begin(), good.begin() + 9)},
        {"padding not zero", changed([](Bytes& b) { b.back() = 1; })},
        {"next version", changed([](Bytes& b) { ++b[8]; })},
        {"an answer's magic", changed([](Bytes& b) { b[7] = '!'; })},
        {"empty", Bytes{}},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(IsLanQuery(r.bytes.data(), r.bytes.size())) << r.what;
}

TEST(LanName, AnyHostNameIsFitToAnnounce)
{
    const struct {
        std::string name;
        std::string fitted;
    } cases[] = {
        {"den-pc", "den-pc"},
        {std::string(LAN_NAME_MAX + 10, 'n'), std::string(LAN_NAME_MAX, 'n')},
        {"den\tpc\xC3\xA9", "den?pc??"},
        {"", "?"},
    };
    // LanName puts '?' for the tab and for each of the two UTF-8 bytes, cuts to LAN_NAME_MAX and
    // makes an empty name "?", so EncodeLanAnswer accepts each result with port 1 and build id
    // "b".
    for (const auto& c : cases) {
        EXPECT_EQ(LanName(c.name), c.fitted) << c.name;
        EXPECT_TRUE(EncodeLanAnswer({LanName(c.name), 1, "b"})) << c.name;
    }
}

}  // namespace
