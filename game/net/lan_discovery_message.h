#pragma once
// The two datagrams that find games on the local network: a browser's query
// and a host's answer. Both arrive from anyone on the LAN: untrusted bytes,
// checked in full here so that nothing after this reads them again.
//
// Query:  "TVRXLAN?" VERSION, then zeros up to LAN_QUERY_BYTES.
// Answer: "TVRXLAN!" VERSION, the game port (u16, big-endian), the name's
//         length (u8) and bytes, the build id's length (u8) and bytes; the
//         datagram ends there. The address is the datagram's source.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/cli/version.h"

// Bump when either datagram changes: other versions are dropped.
constexpr std::uint8_t LAN_DISCOVERY_VERSION = 1;
constexpr std::size_t LAN_NAME_MAX = 32;
// A query is as long as the longest answer, so that a query with a forged
// source makes a host send no more bytes than it received.
constexpr std::size_t LAN_ANSWER_BYTES_MAX = 8 + 1 + 2 + 1 + LAN_NAME_MAX + 1 + BUILD_ID_MAX;
constexpr std::size_t LAN_QUERY_BYTES = LAN_ANSWER_BYTES_MAX;

// What a host says of itself.
struct LanAnswer {
    std::string name;     // 1..LAN_NAME_MAX printable ASCII characters
    std::uint16_t port;   // the game port, never 0
    std::string buildId;  // 1..BUILD_ID_MAX printable ASCII characters, no spaces
    bool operator==(const LanAnswer&) const = default;
};

struct LanDatagram {
    std::array<std::uint8_t, LAN_QUERY_BYTES> bytes{};
    std::size_t size = 0;
};

LanDatagram EncodeLanQuery();
// True only for a query of this version, exactly as EncodeLanQuery makes it.
bool IsLanQuery(const std::uint8_t* bytes, std::size_t size);

// Nothing when the answer breaks any bound (see LanAnswer): such a host
// cannot be told about.
std::optional<LanDatagram> EncodeLanAnswer(const LanAnswer& answer);
// The answer, or nothing for anything that is not an answer of this version
// within every bound, to its last byte.
std::optional<LanAnswer> DecodeLanAnswer(const std::uint8_t* bytes, std::size_t size);

// name cut to LAN_NAME_MAX characters, anything not printable replaced by
// '?', "?" when empty: fit to announce.
std::string LanName(std::string name);
