#pragma once
// The address a guest joins: "ADDRESS" or "ADDRESS:PORT", as the command
// lines and the join screen take it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/net/session.h"

struct NetAddress {
    std::string host;
    std::uint16_t port = DEFAULT_PORT;
};

// The host and port of text; the port, when given, is 1 to 65535 in digits.
// nullopt with the reason in *why (a short phrase) otherwise.
std::optional<NetAddress> ParseNetAddress(std::string_view text, std::string* why);
