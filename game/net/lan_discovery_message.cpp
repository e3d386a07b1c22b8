/*
 * Builds and checks the two discovery datagrams byte by byte and keeps no state. EncodeLanQuery
 * makes the fixed-size query and IsLanQuery recognises it. EncodeLanAnswer packs a host's answer
 * and DecodeLanAnswer unpacks one. Both apply the same name, port and build-id bounds, so anything
 * one side can produce the other accepts. LanName fits any host name to those bounds before it is
 * announced.
 */
#include "game/net/lan_discovery_message.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view QUERY_MAGIC = "TVRXLAN?";
constexpr std::string_view ANSWER_MAGIC = "TVRXLAN!";
// Also the offset of the version byte in both datagrams.
constexpr std::size_t MAGIC_BYTES = 8;
static_assert(QUERY_MAGIC.size() == MAGIC_BYTES && ANSWER_MAGIC.size() == MAGIC_BYTES);
static_assert(BUILD_ID_MAX <= 255, "the build id's length is one byte");

bool Printable(char c) { return c >= ' ' && c <= '~'; }

bool ValidName(std::string_view name)
{
    // Unlike the build id, a name may contain spaces.
    return !name.empty() && name.size() <= LAN_NAME_MAX && std::all_of(name.begin(), name.end(), Printable);
}

// Compared as a whole by the joining side: a space or a control character
// has no place in it.
bool ValidBuildId(std::string_view id)
{
    return !id.empty() && id.size() <= BUILD_ID_MAX &&
           std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c <= '~'; });
}

bool StartsWith(const std::uint8_t* bytes, std::size_t size, std::string_view magic)
{
    // The size test comes first, so memcmp never reads past a datagram shorter than the magic.
    return size >= magic.size() && std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

}  // namespace

LanDatagram EncodeLanQuery()
{
    LanDatagram query;
    // query.bytes starts zeroed, so every byte after the version stays 0, which IsLanQuery
    // demands.
    std::copy(QUERY_MAGIC.begin(), QUERY_MAGIC.end(), query.bytes.begin());
    query.bytes[MAGIC_BYTES] = LAN_DISCOVERY_VERSION;
    query.size = LAN_QUERY_BYTES;
    return query;
}

bool IsLanQuery(const std::uint8_t* bytes, std::size_t size)
{
    if (size != LAN_QUERY_BYTES || !StartsWith(bytes, size, QUERY_MAGIC) || bytes[MAGIC_BYTES] != LAN_DISCOVERY_VERSION)
        return false;
    // Every padding byte must be zero: a query of the right size whose last byte is 1 is refused.
    return std::all_of(bytes + MAGIC_BYTES + 1, bytes + size, [](std::uint8_t b) { return b == 0; });
}

std::optional<LanDatagram> EncodeLanAnswer(const LanAnswer& answer)
{
    // Checking first guarantees the bytes fit: 8 + 1 + 2 + 1 + at most LAN_NAME_MAX + 1 + at most
    // BUILD_ID_MAX is LAN_ANSWER_BYTES_MAX, the size of bytes, and each length fits its single
    // byte.
    if (!ValidName(answer.name) || answer.port == 0 || !ValidBuildId(answer.buildId))
        return std::nullopt;
    LanDatagram out;
    auto put = [&out](std::uint8_t b) { out.bytes[out.size++] = b; };
    for (char c : ANSWER_MAGIC)
        put(static_cast<std::uint8_t>(c));
    put(LAN_DISCOVERY_VERSION);
    // Big-endian: port 27461 (0x6B45) goes out as 0x6B then 0x45.
    put(static_cast<std::uint8_t>(answer.port >> 8));
    put(static_cast<std::uint8_t>(answer.port));
    for (const std::string* text : {&answer.name, &answer.buildId}) {
        put(static_cast<std::uint8_t>(text->size()));
        for (char c : *text)
            put(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::optional<LanAnswer> DecodeLanAnswer(const std::uint8_t* bytes, std::size_t size)
{
    if (size > LAN_ANSWER_BYTES_MAX || !StartsWith(bytes, size, ANSWER_MAGIC))
        return std::nullopt;
    std::size_t at = MAGIC_BYTES;
    // Every read is checked against size before it is made.
    auto text = [&](std::string& out) {
        // at < size keeps size - at - 1 from wrapping; the length byte must not exceed the bytes
        // left after it, e.g. with size 20 and at 18 only a length of 0 or 1 passes.
        if (at >= size || bytes[at] > size - at - 1)
            return false;
        const std::size_t length = bytes[at++];
        out.assign(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
        return true;
    };
    // The version byte and both port bytes must be present before any of them is read.
    if (size < at + 3 || bytes[at] != LAN_DISCOVERY_VERSION)
        return std::nullopt;
    LanAnswer answer;
    answer.port = static_cast<std::uint16_t>(bytes[at + 1] << 8 | bytes[at + 2]);
    at += 3;
    // at != size refuses any byte after the build id.
    if (!text(answer.name) || !text(answer.buildId) || at != size)
        return std::nullopt;
    // text accepts an empty string, so the bounds are checked again here, the same ones
    // EncodeLanAnswer applies.
    if (!ValidName(answer.name) || answer.port == 0 || !ValidBuildId(answer.buildId))
        return std::nullopt;
    return answer;
}

std::string LanName(std::string name)
{
    // Cut by bytes; any byte of 0x80 or above fails Printable, so each byte of a multi-byte
    // character becomes '?'.
    if (name.size() > LAN_NAME_MAX)
        name.resize(LAN_NAME_MAX);
    std::replace_if(name.begin(), name.end(), [](char c) { return !Printable(c); }, '?');
    // An empty name becomes "?" so it still passes ValidName when encoded.
    return name.empty() ? "?" : name;
}
