#pragma once
// Games on this network, found without typing an address: a browser asks
// every local IPv4 network by UDP broadcast, a host answers by unicast.
//
// Broadcast rather than DNS-SD through Avahi: DNS-SD needs avahi-daemon
// running on both machines and a D-Bus client library in the game, while a
// broadcast works on every home LAN with nothing installed and nothing
// running. What it cannot do (cross a router) DNS-SD on a home LAN cannot
// do either.
//
// Neither side blocks or throws; a socket that cannot be opened leaves the
// browser with no games and the announcer silent (it says so on stderr once).
#include <cstdint>
#include <string>
#include <vector>

#include "game/net/lan_discovery_message.h"

// The UDP port hosts listen on for queries: one below the game's default
// port, where a second game hosted on the same machine (which counts up from
// the default) never lands.
constexpr std::uint16_t LAN_DISCOVERY_PORT = 27460;
// A browser asks this often, and drops a game not heard for longer than
// LAN_FORGET_MS: it appears at the first answer and is gone within two
// seconds after its host stops.
constexpr std::uint32_t LAN_QUERY_EVERY_MS = 500;
constexpr std::uint32_t LAN_FORGET_MS = 1500;
// More games than anyone's LAN holds; forged answers cannot grow the list
// past it.
constexpr std::size_t LAN_GAMES_MAX = 32;

struct LanGame {
    std::string name;
    std::string address;  // IPv4, dotted; "127.0.0.1" for a game on this machine
    std::uint16_t port;
    std::string buildId;
    bool operator==(const LanGame&) const = default;
};

// This machine's host name, fit to announce (see LanName).
std::string LanHostName();

// While hosting: answers the browsers' queries with this host's name, game
// port and build id. name is fitted with LanName; a build id out of bounds
// (see LanAnswer) is said on stderr and never announced.
class LanAnnouncer {
public:
    // discoveryPort: the port to listen on; 0 takes any free one (tests; see
    // DiscoveryPort()).
    LanAnnouncer(std::string name, std::uint16_t gamePort, std::string buildId,
                 std::uint16_t discoveryPort = LAN_DISCOVERY_PORT);
    ~LanAnnouncer();
    LanAnnouncer(const LanAnnouncer&) = delete;
    LanAnnouncer& operator=(const LanAnnouncer&) = delete;

    // Answers the queries that arrived since the last call. Non-blocking:
    // call it each frame.
    void Service();
    // False when the socket could not be opened or the answer cannot be sent.
    bool Listening() const { return socket_ >= 0; }
    // The port it listens on; 0 when not listening.
    std::uint16_t DiscoveryPort() const;

private:
    int socket_ = -1;
    LanDatagram answer_;
};

// While the JOIN list is open: asks the local networks every
// LAN_QUERY_EVERY_MS and keeps the list of games that answered.
class LanBrowser {
public:
    explicit LanBrowser(std::uint16_t discoveryPort = LAN_DISCOVERY_PORT);
    ~LanBrowser();
    LanBrowser(const LanBrowser&) = delete;
    LanBrowser& operator=(const LanBrowser&) = delete;

    // Asks when it is time, reads the answers, forgets the silent games.
    // Non-blocking: call it each frame with a clock in milliseconds (it may
    // wrap).
    void Service(std::uint32_t nowMs);
    // Sorted by name, then address, then port, so that a list on screen
    // stays still while games come and go. A game hosted on this machine is
    // listed once, at 127.0.0.1.
    const std::vector<LanGame>& Games() const { return games_; }

private:
    struct Heard {
        LanGame game;
        std::uint32_t ms;
    };
    void Ask();
    void Read(std::uint32_t nowMs);
    void Forget(std::uint32_t nowMs);

    int socket_ = -1;
    std::uint16_t discoveryPort_;
    bool asked_ = false;
    std::uint32_t askedMs_ = 0;
    std::vector<std::uint32_t> own_;  // this machine's addresses, network order
    std::vector<Heard> heard_;
    std::vector<LanGame> games_;
};
