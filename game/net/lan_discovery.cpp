/*
 * Finds games on the local network over UDP. LanAnnouncer binds the shared discovery port and
 * answers every valid query with its encoded answer. LanBrowser binds a free port, sends a query
 * to each broadcast address every LAN_QUERY_EVERY_MS, and keeps one entry per answering address
 * and port. It drops entries not heard within LAN_FORGET_MS and rebuilds the sorted games_ list on
 * each Service call. Both Service methods are polled and never block, and they read at most 64
 * datagrams per call. Games on this machine are listed at 127.0.0.1.
 */
#include "game/net/lan_discovery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

// Datagrams read per Service at most: a flood costs a frame no more than this.
constexpr int DATAGRAMS_PER_SERVICE_MAX = 64;
// Loopback's broadcast reaches every announcer on this machine; a query to
// 127.0.0.1 alone reaches only the last one to open the port.
constexpr std::uint32_t LOOPBACK_BROADCAST = 0x7FFFFFFF;  // 127.255.255.255

int OpenSocket(std::uint16_t port, bool shared)
{
    // The socket does not block, so recvfrom returns -1 once the queue is empty, which ends both
    // Service loops.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // Shared: two games on one machine may both host, and every one of them
    // hears a broadcast query.
    if ((shared && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // errno is saved across close, so the caller's strerror reports the bind error.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::uint16_t BoundPort(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // A socket that failed to open reports port 0.
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// Where a query goes (network order), and this machine's own addresses, so
// that its own games are told apart from the LAN's.
struct Networks {
    std::vector<std::uint32_t> broadcasts;
    std::vector<std::uint32_t> own;
};

Networks LocalNetworks()
{
    Networks networks;
    // These three destinations are always included, even when getifaddrs fails.
    networks.broadcasts = {htonl(INADDR_BROADCAST), htonl(LOOPBACK_BROADCAST), htonl(INADDR_LOOPBACK)};
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return networks;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        // Every IPv4 address of an interface that is up counts as own, loopback included.
        networks.own.push_back(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if ((entry->ifa_flags & IFF_BROADCAST) && !(entry->ifa_flags & IFF_LOOPBACK) && entry->ifa_broadaddr &&
            entry->ifa_broadaddr->sa_family == AF_INET) {
            const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr;
            // Interfaces on the same subnet share a broadcast address, and each address is queried
            // only once.
            if (std::find(networks.broadcasts.begin(), networks.broadcasts.end(), address) ==
                networks.broadcasts.end())
                networks.broadcasts.push_back(address);
        }
    }
    freeifaddrs(list);
    return networks;
}

bool IsOwn(std::uint32_t address, const std::vector<std::uint32_t>& own)
{
    // Any 127.x.x.x sender counts as this machine, even if it is not in the list.
    return (ntohl(address) >> 24) == 127 || std::find(own.begin(), own.end(), address) != own.end();
}

bool Before(const LanGame& a, const LanGame& b)
{
    // Tuple comparison sorts by name first, then by address, port and buildId.
    return std::tie(a.name, a.address, a.port, a.buildId) < std::tie(b.name, b.address, b.port, b.buildId);
}

}  // namespace

std::string LanHostName()
{
    std::array<char, 256> name{};
    // One byte is kept back, and the array starts zeroed, so the name stays terminated when it is
    // cut short.
    if (gethostname(name.data(), name.size() - 1) != 0)
        return LanName("");
    return LanName(name.data());
}

LanAnnouncer::LanAnnouncer(std::string name, std::uint16_t gamePort, std::string buildId, std::uint16_t discoveryPort)
{
    const auto answer = EncodeLanAnswer({LanName(std::move(name)), gamePort, buildId});
    // Without a valid answer no socket is opened, and Service does nothing.
    if (!answer) {
        std::fprintf(stderr, "tovrenix: this game cannot be shown on the network: bad build id or port\n");
        return;
    }
    answer_ = *answer;
    socket_ = OpenSocket(discoveryPort, true);
    if (socket_ < 0)
        std::fprintf(stderr, "tovrenix: this game cannot be shown on the network: UDP port %u: %s\n", discoveryPort,
                     std::strerror(errno));
}

LanAnnouncer::~LanAnnouncer()
{
    if (socket_ >= 0)
        close(socket_);
}

std::uint16_t LanAnnouncer::DiscoveryPort() const { return BoundPort(socket_); }

void LanAnnouncer::Service()
{
    if (socket_ < 0)
        return;
    for (int i = 0; i < DATAGRAMS_PER_SERVICE_MAX; ++i) {
        // One byte more than a query, so that a longer datagram is not taken
        // for one cut short.
        std::array<std::uint8_t, LAN_QUERY_BYTES + 1> bytes;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            recvfrom(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            return;
        // A sender with port 0 cannot be answered, so it is skipped.
        if (from.sin_family != AF_INET || from.sin_port == 0 ||
            !IsLanQuery(bytes.data(), static_cast<std::size_t>(got)))
            continue;
        // Unanswered when the buffer is full: the browser asks again soon.
        sendto(socket_, answer_.bytes.data(), answer_.size, 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
}

LanBrowser::LanBrowser(std::uint16_t discoveryPort) : discoveryPort_(discoveryPort)
{
    socket_ = OpenSocket(0, false);
}

LanBrowser::~LanBrowser()
{
    if (socket_ >= 0)
        close(socket_);
}

void LanBrowser::Service(std::uint32_t nowMs)
{
    if (socket_ < 0)
        return;
    // The unsigned subtraction stays correct when nowMs wraps around.
    if (!asked_ || nowMs - askedMs_ >= LAN_QUERY_EVERY_MS) {
        Ask();
        asked_ = true;
        askedMs_ = nowMs;
    }
    Read(nowMs);
    Forget(nowMs);
}

void LanBrowser::Ask()
{
    const LanDatagram query = EncodeLanQuery();
    // Read again each time: interfaces come and go while the list is open.
    const Networks networks = LocalNetworks();
    own_ = networks.own;
    for (std::uint32_t address : networks.broadcasts) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        to.sin_port = htons(discoveryPort_);
        // A network that cannot be reached now (no route, interface going
        // down) is asked again next time.
        sendto(socket_, query.bytes.data(), query.size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
}

void LanBrowser::Read(std::uint32_t nowMs)
{
    for (int i = 0; i < DATAGRAMS_PER_SERVICE_MAX; ++i) {
        std::array<std::uint8_t, LAN_ANSWER_BYTES_MAX + 1> bytes;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            recvfrom(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            return;
        // Only datagrams sent from the discovery port are accepted, the port the announcers answer
        // from.
        if (from.sin_family != AF_INET || ntohs(from.sin_port) != discoveryPort_)
            continue;
        const auto answer = DecodeLanAnswer(bytes.data(), static_cast<std::size_t>(got));
        if (!answer)
            continue;
        LanGame game{answer->name, "127.0.0.1", answer->port, answer->buildId};
        if (!IsOwn(from.sin_addr.s_addr, own_)) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            game.address = text;
        }
        const auto known = std::find_if(heard_.begin(), heard_.end(), [&game](const Heard& h) {
            return h.game.address == game.address && h.game.port == game.port;
        });
        // An entry is keyed by address and port. A repeat answer refreshes it, and new games
        // beyond LAN_GAMES_MAX are dropped until older ones are forgotten.
        if (known != heard_.end())
            *known = {game, nowMs};
        else if (heard_.size() < LAN_GAMES_MAX)
            heard_.push_back({game, nowMs});
    }
}

void LanBrowser::Forget(std::uint32_t nowMs)
{
    // Removes games not heard for more than LAN_FORGET_MS, using unsigned age so a wrapped clock
    // still works.
    std::erase_if(heard_, [nowMs](const Heard& h) { return nowMs - h.ms > LAN_FORGET_MS; });
    std::vector<LanGame> games;
    games.reserve(heard_.size());
    for (const Heard& h : heard_)
        games.push_back(h.game);
    std::sort(games.begin(), games.end(), Before);
    games_ = std::move(games);
}
