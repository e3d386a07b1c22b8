// The UPnP IGD way of asking a router for a port: a search of our own for the
// router, which keeps to the time left and prints nothing (miniupnpc's prints
// its socket errors, "sendto: Network is unreachable" without a route), then
// miniupnpc for the router's description and the mapping.
#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "game/net/port_mapping.h"
#include "game/net/ssdp_answer.h"

namespace {

// Routers drop the mapping after this many seconds should the game not.
constexpr const char* LEASE_SECONDS = "3600";
// Devices answer a search within MX seconds; 1 is the least they accept.
constexpr int DISCOVERY_MS_MAX = 1500;
// Once one router answered, others on the LAN have this long to answer too.
constexpr int MORE_ANSWERS_MS = 200;
constexpr std::size_t ROUTERS_MAX = 8;
constexpr std::size_t ANSWER_BYTES_MAX = 1536;

// What a router of either IGD generation answers to; all asked at once.
constexpr const char* SEARCHED[] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
};

struct Gateway {
    std::mutex mutex;
    bool found = false;
    UPNPUrls urls{};
    IGDdatas data{};
    ~Gateway()
    {
        if (found)
            FreeUPNPUrls(&urls);
    }
};

int MsLeft(MappingDeadline deadline)
{
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 1000000));
}

// Searches the LAN for routers until the first answer and a little more, or
// the deadline. Their description URLs; empty when none answered or nothing
// could be sent (no route: no router either).
std::vector<std::string> FindRouters(MappingDeadline deadline)
{
    std::vector<std::string> found;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return found;
    const unsigned char hops = 2;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    int sent = 0;
    for (const char* searched : SEARCHED) {
        const std::string request = std::string("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                                "MAN: \"ssdp:discover\"\r\nMX: 1\r\nST: ") +
                                    searched + "\r\n\r\n";
        sent += sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group) ==
                static_cast<ssize_t>(request.size());
    }
    const int searchMs = std::min(DISCOVERY_MS_MAX, MsLeft(deadline));
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(searchMs);
    while (sent > 0 && found.size() < ROUTERS_MAX) {
        const int waitMs = MsLeft(std::min<MappingDeadline>(end, deadline));
        pollfd readable{fd, POLLIN, 0};
        if (waitMs <= 0 || poll(&readable, 1, waitMs) <= 0)
            break;
        char answer[ANSWER_BYTES_MAX];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = recvfrom(fd, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size <= 0)
            continue;
        const auto url = SsdpDescriptionUrl({answer, static_cast<std::size_t>(size)}, from.sin_addr.s_addr);
        if (!url || std::find(found.begin(), found.end(), *url) != found.end())
            continue;
        if (found.empty())
            end = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(MORE_ANSWERS_MS));
        found.push_back(*url);
    }
    close(fd);
    return found;
}

// The routers as the list miniupnpc's own search would give, freed with
// freeUPNPDevlist.
UPNPDev* DeviceList(const std::vector<std::string>& urls)
{
    UPNPDev* list = nullptr;
    for (auto url = urls.rbegin(); url != urls.rend(); ++url) {
        auto* device = static_cast<UPNPDev*>(std::calloc(1, sizeof(UPNPDev) + url->size() + 2));
        if (!device)
            break;
        device->descURL = device->buffer;
        std::memcpy(device->descURL, url->c_str(), url->size() + 1);
        device->st = device->buffer + url->size() + 1;  // an empty string: miniupnpc never reads it
        device->usn = device->st;
        device->pNext = list;
        list = device;
    }
    return list;
}

MappingResult Map(Gateway& gateway, std::uint16_t port, MappingDeadline deadline, std::string& external)
{
    const std::vector<std::string> routers = FindRouters(deadline);
    if (routers.empty())
        return MsLeft(deadline) > 0 ? MappingResult::NoRouter : MappingResult::TimedOut;
    UPNPDev* devices = DeviceList(routers);
    std::lock_guard lock(gateway.mutex);
    char lanAddress[64] = {};
    const int valid = UPNP_GetValidIGD(devices, &gateway.urls, &gateway.data, lanAddress, sizeof lanAddress);
    freeUPNPDevlist(devices);
    if (valid == 0)
        return MappingResult::NoRouter;
    gateway.found = true;
    if (valid != 1)
        return MappingResult::NoRouter;  // a device, but not a connected router
    const std::string portText = std::to_string(port);
    if (UPNP_AddPortMapping(gateway.urls.controlURL, gateway.data.first.servicetype, portText.c_str(),
                            portText.c_str(), lanAddress, "TOVRENIX", "UDP", nullptr,
                            LEASE_SECONDS) != UPNPCOMMAND_SUCCESS)
        return MappingResult::Refused;
    char address[40] = {};
    if (UPNP_GetExternalIPAddress(gateway.urls.controlURL, gateway.data.first.servicetype, address) !=
            UPNPCOMMAND_SUCCESS ||
        address[0] == '\0')
        std::snprintf(address, sizeof address, "?");
    external = std::string(address) + ":" + portText;
    return MappingResult::Mapped;
}

}  // namespace

MappingMethod UpnpIgdMethod()
{
    auto gateway = std::make_shared<Gateway>();
    return {"UPNP",
            [gateway](std::uint16_t port, MappingDeadline deadline, std::string& external) {
                return Map(*gateway, port, deadline, external);
            },
            [gateway](std::uint16_t port) {
                std::lock_guard lock(gateway->mutex);
                if (!gateway->found)
                    return;
                const std::string portText = std::to_string(port);
                UPNP_DeletePortMapping(gateway->urls.controlURL, gateway->data.first.servicetype, portText.c_str(),
                                       "UDP", nullptr);
            }};
}
