// The NAT-PMP way of asking a router for a port, through libnatpmp.
#include <arpa/inet.h>
#include <natpmp.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>

#include "game/net/port_mapping.h"

namespace {

// Lease asked of the router for each mapping, in seconds.
constexpr std::uint32_t LEASE_SECONDS = 3600;

// Waits for the answer to the request sent, retrying as libnatpmp says,
// until the deadline. The answer's result, or TRYAGAIN when out of time.
int Answer(natpmp_t& natpmp, natpmpresp_t& response, MappingDeadline deadline)
{
    for (;;) {
        // Time left is taken again on every retry, so all the waits together end at the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return NATPMP_TRYAGAIN;
        timeval wait{};
        getnatpmprequesttimeout(&natpmp, &wait);
        // The retry time libnatpmp reports can be negative once a resend is due; it is clamped to
        // 0 so select only polls.
        const long long retryUs = std::max<long long>(0, wait.tv_sec * 1000000LL + wait.tv_usec);
        // Waits until libnatpmp's next retry or the deadline, whichever is sooner.
        const long long us = std::min<long long>(retryUs, left.count());
        wait.tv_sec = static_cast<time_t>(us / 1000000);
        wait.tv_usec = static_cast<suseconds_t>(us % 1000000);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(natpmp.s, &readable);
        // select's result is not needed: readnatpmpresponseorretry either reads the answer,
        // resends when due, or reports TRYAGAIN.
        select(natpmp.s + 1, &readable, nullptr, nullptr, &wait);
        const int result = readnatpmpresponseorretry(&natpmp, &response);
        if (result != NATPMP_TRYAGAIN)
            return result;
    }
}

// A router's own "no" rather than silence or a local failure.
bool IsRefusal(int result)
{
    return result == NATPMP_ERR_NOTAUTHORIZED || result == NATPMP_ERR_NETWORKFAILURE ||
           result == NATPMP_ERR_OUTOFRESOURCES || result == NATPMP_ERR_UNSUPPORTEDOPCODE ||
           result == NATPMP_ERR_UNDEFINEDERROR;
}

MappingResult Map(std::uint32_t gateway, std::uint16_t port, std::uint32_t lease, MappingDeadline deadline,
                  std::string& external)
{
    natpmp_t natpmp;
    // With gateway 0 libnatpmp finds the gateway itself; any other value forces that gateway.
    if (initnatpmp(&natpmp, gateway != 0, gateway) < 0)
        return MappingResult::NoRouter;
    natpmpresp_t response{};
    MappingResult outcome = MappingResult::Mapped;
    char address[INET_ADDRSTRLEN] = "?";
    // The public address is asked first because external is built from it; the mapping request is
    // sent only if that succeeds.
    int result = sendpublicaddressrequest(&natpmp) < 0 ? NATPMP_ERR_SENDERR : Answer(natpmp, response, deadline);
    if (result == 0) {
        inet_ntop(AF_INET, &response.pnu.publicaddress.addr, address, sizeof address);
        result = sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_UDP, port, port, lease) < 0
                     ? NATPMP_ERR_SENDERR
                     : Answer(natpmp, response, deadline);
    }
    // TRYAGAIN means the deadline passed; a router error counts as Refused; any other negative
    // result is a local failure. Only a successful non-zero lease fills external, as
    // "address:port".
    if (result == NATPMP_TRYAGAIN)
        outcome = MappingResult::TimedOut;
    else if (IsRefusal(result))
        outcome = MappingResult::Refused;
    else if (result < 0)
        outcome = MappingResult::NoRouter;
    else if (lease != 0)
        external = std::string(address) + ":" + std::to_string(response.pnu.newportmapping.mappedpublicport);
    // The socket opened by initnatpmp is closed on every path after it.
    closenatpmp(&natpmp);
    return outcome;
}

}  // namespace

MappingMethod NatPmpMethod(std::uint32_t gateway)
{
    return {"NAT-PMP",
            [gateway](std::uint16_t port, MappingDeadline deadline, std::string& external) {
                return Map(gateway, port, LEASE_SECONDS, deadline, external);
            },
            [gateway](std::uint16_t port) {
                // A lease of 0 removes the mapping; a second is enough to be heard.
                std::string ignored;
                // The outcome of a removal is dropped.
                Map(gateway, port, 0, std::chrono::steady_clock::now() + std::chrono::seconds(1), ignored);
            }};
}
