/*
 * Splits a join address at its last colon into host and optional port, keeping DEFAULT_PORT when
 * there is no colon.
 */
#include "game/net/net_address.h"

#include <algorithm>

std::optional<NetAddress> ParseNetAddress(std::string_view text, std::string* why)
{
    const std::size_t colon = text.rfind(':');
    // Text that starts with a colon, such as ":27461", has no host.
    if (text.empty() || colon == 0) {
        *why = "needs an address";
        return std::nullopt;
    }
    NetAddress address;
    address.host = std::string(text.substr(0, colon));
    if (colon == std::string_view::npos)
        return address;
    const std::string_view port = text.substr(colon + 1);
    // At most five digits, so stoi cannot overflow; "99999" passes here but fails the range test,
    // and "host:" gives 0 and fails too.
    const bool digits =
        !port.empty() && port.size() <= 5 && std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
    const int number = digits ? std::stoi(std::string(port)) : 0;
    if (number < 1 || number > 65535) {
        *why = "the port must be a number from 1 to 65535";
        return std::nullopt;
    }
    address.port = static_cast<std::uint16_t>(number);
    return address;
}
