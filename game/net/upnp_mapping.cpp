// The UPnP IGD way of asking a router for a port, through miniupnpc.
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "game/net/port_mapping.h"

namespace {

// Routers drop the mapping after this many seconds should the game not.
constexpr const char* LEASE_SECONDS = "3600";
constexpr int DISCOVERY_MS_MAX = 2000;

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

MappingResult Map(Gateway& gateway, std::uint16_t port, MappingDeadline deadline, std::string& external)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int delay = static_cast<int>(std::clamp<long long>(left.count(), 0, DISCOVERY_MS_MAX));
    if (delay <= 0)
        return MappingResult::TimedOut;
    int error = 0;
    UPNPDev* devices = upnpDiscover(delay, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices)
        return MappingResult::NoRouter;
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
                const std::string portText = std::to_string(port);
                UPNP_DeletePortMapping(gateway->urls.controlURL, gateway->data.first.servicetype, portText.c_str(),
                                       "UDP", nullptr);
            }};
}
