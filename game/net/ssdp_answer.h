#pragma once
// The reader of a router's answer to an SSDP search, as it comes from the LAN:
// untrusted bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The description URL an answer gives: only "http://ADDRESS[:PORT]/..." on
// the very IPv4 address that answered (from, in network order), so that an
// answer can send the description request neither to a name to resolve nor
// to another machine. Nothing for anything else.
std::optional<std::string> SsdpDescriptionUrl(std::string_view answer, std::uint32_t from);
