#include "game/net/port_mapping.h"

#include <mutex>
#include <thread>

struct PortMapping::Shared {
    std::mutex mutex;
    MappingResult result = MappingResult::Working;
    std::string external;
    std::string method;
    std::function<void(std::uint16_t)> unmap;
    bool abandoned = false;
    std::thread worker;
};

namespace {

void Ask(const std::shared_ptr<PortMapping::Shared>& shared, std::uint16_t port,
         std::vector<MappingMethod> methods, MappingDeadline deadline)
{
    MappingResult outcome = MappingResult::NoRouter;
    std::string external;
    const MappingMethod* mapped = nullptr;
    for (const MappingMethod& method : methods) {
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome = MappingResult::TimedOut;
            break;
        }
        const MappingResult result = method.map(port, deadline, external);
        if (result == MappingResult::Mapped) {
            outcome = result;
            mapped = &method;
            break;
        }
        if (result == MappingResult::Refused || (result == MappingResult::TimedOut && outcome != MappingResult::Refused))
            outcome = result;
    }
    std::unique_lock lock(shared->mutex);
    shared->result = outcome;
    if (!mapped)
        return;
    shared->external = external;
    shared->method = mapped->name;
    shared->unmap = mapped->unmap;
    if (shared->abandoned) {
        // Nobody is left to remove it: the session is over.
        lock.unlock();
        mapped->unmap(port);
    }
}

}  // namespace

std::vector<MappingMethod> RouterMethods()
{
    return {UpnpIgdMethod(), NatPmpMethod()};
}

PortMapping::PortMapping(std::uint16_t port, std::vector<MappingMethod> methods, std::chrono::milliseconds limit)
    : shared_(std::make_shared<Shared>()), port_(port), deadline_(std::chrono::steady_clock::now() + limit)
{
    shared_->worker = std::thread(Ask, shared_, port, std::move(methods), deadline_);
}

PortMapping::~PortMapping()
{
    std::unique_lock lock(shared_->mutex);
    if (shared_->result == MappingResult::Working) {
        shared_->abandoned = true;
        shared_->worker.detach();
        return;
    }
    lock.unlock();
    shared_->worker.join();
    if (shared_->unmap)
        shared_->unmap(port_);
}

MappingResult PortMapping::Result() const
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->result == MappingResult::Working && std::chrono::steady_clock::now() >= deadline_)
        return MappingResult::TimedOut;
    return shared_->result;
}

std::string PortMapping::External() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->external;
}

std::string PortMapping::StatusText() const
{
    const std::string byHand = "FORWARD UDP PORT " + std::to_string(port_) + " TO THIS MACHINE BY HAND";
    switch (Result()) {
    case MappingResult::Working:
        return "ASKING THE ROUTER TO OPEN THE PORT...";
    case MappingResult::Mapped: {
        std::lock_guard lock(shared_->mutex);
        return "GIVE YOUR FRIEND: " + shared_->external + " (" + shared_->method + ")";
    }
    case MappingResult::NoRouter:
        return "NO ROUTER ANSWERED: " + byHand;
    case MappingResult::Refused:
        return "THE ROUTER REFUSED TO OPEN THE PORT: " + byHand;
    case MappingResult::TimedOut:
        return "THE ROUTER DID NOT ANSWER IN TIME: " + byHand;
    }
    return "";
}
