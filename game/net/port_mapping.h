#pragma once
// Asks the home router to forward the game's UDP port, every way at once on
// worker threads so that the waiting screen never stalls, within a time
// limit; the first mapping made is the one shown. Every mapping made is
// removed in the background when the PortMapping goes (session end or quit);
// routers also drop them after an hour on their own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class MappingResult { Working, Mapped, NoRouter, Refused, TimedOut };

using MappingDeadline = std::chrono::steady_clock::time_point;

// One way to ask a router. Both calls block, on a worker thread, beside the
// other ways' calls; map gives up by the deadline.
struct MappingMethod {
    std::string name;
    // Maps the UDP port; on Mapped, external is "ADDRESS:PORT" as seen from
    // outside. NoRouter when no router answers, Refused when one says no.
    std::function<MappingResult(std::uint16_t port, MappingDeadline deadline, std::string& external)> map;
    // Removes what map made.
    std::function<void(std::uint16_t port)> unmap;
};

// UPnP IGD (miniupnpc) and NAT-PMP (libnatpmp).
std::vector<MappingMethod> RouterMethods();
MappingMethod UpnpIgdMethod();
// gateway: an IPv4 address in network order, 0 for the default route's.
MappingMethod NatPmpMethod(std::uint32_t gateway = 0);

class PortMapping {
public:
    // Starts asking every way at once, for at most limit.
    PortMapping(std::uint16_t port, std::vector<MappingMethod> methods, std::chrono::milliseconds limit);
    // Never blocks: the mappings made are removed on a worker thread, and a
    // way still asking removes what it makes after this.
    ~PortMapping();
    PortMapping(const PortMapping&) = delete;
    PortMapping& operator=(const PortMapping&) = delete;

    // Never blocks: Working until a way maps the port, all have failed or the
    // limit passes.
    MappingResult Result() const;
    // "ADDRESS:PORT" once Mapped.
    std::string External() const;
    // The lines for the waiting screen, each short enough for the small font
    // across the window.
    std::string StatusText() const;

    // What the workers and this object share; the workers may outlive this.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::uint16_t port_;
    MappingDeadline deadline_;
};

// Waits at most limit for the asking and removing still going on in the
// background; true when none is left. Program exit waits so on its own, for
// a moment at most, so that a mapping is removed when the game quits.
bool FinishPortMappingWork(std::chrono::milliseconds limit);
