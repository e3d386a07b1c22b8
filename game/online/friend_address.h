#pragma once
// What the hosting screen tells the player to give a friend: the address the
// router mapped when it made one, otherwise this machine's own, and a note on
// which one a friend outside the home network needs.
#include <cstdint>
#include <string>
#include <vector>

#include "game/net/port_mapping.h"

struct FriendAddress {
    std::vector<std::string> addresses;  // "ADDRESS:PORT", the one to copy first
    std::string note;                    // lines for the small font
};

// mapping: the router's answer so far, nullptr when none was asked.
// localAddresses: this machine's IPv4 addresses (without the port).
FriendAddress AddressForFriend(const PortMapping* mapping, const std::vector<std::string>& localAddresses,
                               std::uint16_t port);
