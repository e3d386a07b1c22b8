#pragma once
// Asks the home router to forward the game's UDP port, on a worker thread so
// that the waiting screen never stalls, within a time limit. A mapping made
// is removed when the PortMapping goes (session end or quit); routers also
// drop it after an hour on their own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class MappingResult { Working, Mapped, NoRouter, Refused, TimedOut };

using MappingDeadline = std::chrono::steady_clock::time_point;

// One way to ask a router. Both calls block; map gives up by the deadline.
struct MappingMethod {
    std::string name;
    // Maps the UDP port; on Mapped, external is "ADDRESS:PORT" as seen from
    // outside. NoRouter when no router answers, Refused when one says no.
    std::function<MappingResult(std::uint16_t port, MappingDeadline deadline, std::string& external)> map;
    // Removes what map made.
    std::function<void(std::uint16_t port)> unmap;
};

// UPnP IGD (miniupnpc), then NAT-PMP (libnatpmp).
std::vector<MappingMethod> RouterMethods();
MappingMethod UpnpIgdMethod();
// gateway: an IPv4 address in network order, 0 for the default route's.
MappingMethod NatPmpMethod(std::uint32_t gateway = 0);

class PortMapping {
public:
    // Starts asking, method after method, for at most limit in all.
    PortMapping(std::uint16_t port, std::vector<MappingMethod> methods, std::chrono::milliseconds limit);
    // Removes a mapping made. A worker still asking is left to finish on its
    // own; it removes what it makes after this.
    ~PortMapping();
    PortMapping(const PortMapping&) = delete;
    PortMapping& operator=(const PortMapping&) = delete;

    // Never blocks: Working until the worker answers or the limit passes.
    MappingResult Result() const;
    // "ADDRESS:PORT" once Mapped.
    std::string External() const;
    // The line for the waiting screen.
    std::string StatusText() const;

    // What the worker and this object share; the worker may outlive this.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::uint16_t port_;
    MappingDeadline deadline_;
};
