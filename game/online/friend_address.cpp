/*
 * Chooses the addresses and note for the hosting screen. A mapping that worked gives one external
 * address, plus a local one for friends on this network. Otherwise up to three local addresses
 * with the port are shown. The note then depends on the mapping: none asked, still Working, or any
 * other result, which shows only its status text.
 */
#include "game/online/friend_address.h"

namespace {

// Three lines of the large font are all the waiting screen has room for.
constexpr std::size_t SHOWN_ADDRESSES = 3;

}  // namespace

FriendAddress AddressForFriend(const PortMapping* mapping, const std::vector<std::string>& localAddresses,
                               std::uint16_t port)
{
    // For port 7777 this is ":7777", added to each local address.
    const std::string portText = ":" + std::to_string(port);
    FriendAddress friendAddress;
    if (mapping && mapping->Result() == MappingResult::Mapped) {
        friendAddress.addresses.push_back(mapping->External());
        friendAddress.note = "THE ROUTER OPENED THE PORT: THIS ADDRESS WORKS FROM ANYWHERE.";
        if (!localAddresses.empty())
            friendAddress.note += "\nA FRIEND ON THIS NETWORK MAY USE " + localAddresses.front() + portText;
        return friendAddress;
    }
    for (const std::string& address : localAddresses) {
        if (friendAddress.addresses.size() == SHOWN_ADDRESSES)
            break;
        friendAddress.addresses.push_back(address + portText);
    }
    // This note ends in a newline so the next sentence starts its own line.
    if (localAddresses.empty())
        friendAddress.note = "THIS MACHINE HAS NO NETWORK ADDRESS.\n";
    // With zero addresses the plural wording is used.
    const std::string onlyHere =
        friendAddress.addresses.size() == 1 ? "THIS WORKS ON THIS NETWORK ONLY." : "THESE WORK ON THIS NETWORK ONLY.";
    // With no mapping asked, the note tells the player to forward the UDP port by hand.
    if (!mapping) {
        friendAddress.note += onlyHere + " A FRIEND OUTSIDE IT JOINS\nYOUR ROUTER'S PUBLIC ADDRESS, WITH UDP PORT " +
                              std::to_string(port) + " FORWARDED HERE.";
        return friendAddress;
    }
    if (mapping->Result() == MappingResult::Working) {
        friendAddress.note += onlyHere + "\n" + mapping->StatusText();
        return friendAddress;
    }
    // The mapping's own lines say what to forward and that a friend outside
    // joins the router's public address.
    friendAddress.note += mapping->StatusText();
    // The other results skip onlyHere, because their status text already covers it.
    return friendAddress;
}
