#include "game/net/port_mapping.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

struct PortMapping::Shared {
    std::mutex mutex;
    MappingResult result = MappingResult::Working;
    // The most telling outcome of the ways that failed so far.
    MappingResult failed = MappingResult::NoRouter;
    int asking = 0;
    std::string external;  // of the first mapping made, the one shown
    std::string method;
    // Every mapping made: a router that speaks both ways holds one mapping
    // for the port, which removing a second would take from the first.
    std::vector<std::function<void(std::uint16_t)>> unmaps;
    bool ended = false;  // the PortMapping is gone
};

namespace {

// A router that answers is worth telling before one that is slow, and a slow
// one before none at all.
int Telling(MappingResult result)
{
    return result == MappingResult::Refused ? 2 : result == MappingResult::TimedOut ? 1 : 0;
}

// Long enough for a router on the LAN to take a removal, short enough that
// quitting does not feel stuck.
constexpr std::chrono::milliseconds EXIT_WAIT{1500};

// The threads that asking and removing run on, so that exit can wait for them.
struct Background {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

void WaitAtExit()
{
    FinishPortMappingWork(EXIT_WAIT);
}

Background& Work()
{
    // Never destroyed: a thread still running at exit may yet touch it.
    static Background* work = [] {
        std::atexit(WaitAtExit);
        return new Background;
    }();
    return *work;
}

// Runs task on a thread of its own; false when no thread could be made.
bool InBackground(std::function<void()> task)
{
    Background& work = Work();
    std::lock_guard lock(work.mutex);
    try {
        std::thread([&work, task = std::move(task)]() mutable {
            task();
            // What the task holds goes before exit may stop waiting.
            task = nullptr;
            std::lock_guard done(work.mutex);
            --work.running;
            work.idle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    ++work.running;
    return true;
}

// The end of one way's asking, told to the PortMapping; a mapping made after
// the PortMapping went is removed again at once.
void Answer(const std::shared_ptr<PortMapping::Shared>& shared, std::uint16_t port, const MappingMethod& method,
            MappingResult result, const std::string& external)
{
    std::unique_lock lock(shared->mutex);
    --shared->asking;
    if (result == MappingResult::Mapped) {
        if (shared->ended) {
            lock.unlock();
            method.unmap(port);
            return;
        }
        shared->unmaps.push_back(method.unmap);
        if (shared->result != MappingResult::Mapped) {
            shared->result = MappingResult::Mapped;
            shared->external = external;
            shared->method = method.name;
        }
        return;
    }
    if (Telling(result) > Telling(shared->failed))
        shared->failed = result;
    if (shared->asking == 0 && shared->result == MappingResult::Working)
        shared->result = shared->failed;
}

}  // namespace

std::vector<MappingMethod> RouterMethods()
{
    return {UpnpIgdMethod(), NatPmpMethod()};
}

bool FinishPortMappingWork(std::chrono::milliseconds limit)
{
    Background& work = Work();
    std::unique_lock lock(work.mutex);
    return work.idle.wait_for(lock, limit, [&] { return work.running == 0; });
}

PortMapping::PortMapping(std::uint16_t port, std::vector<MappingMethod> methods, std::chrono::milliseconds limit)
    : shared_(std::make_shared<Shared>()), port_(port), deadline_(std::chrono::steady_clock::now() + limit)
{
    shared_->asking = static_cast<int>(methods.size());
    if (methods.empty())
        shared_->result = MappingResult::NoRouter;
    for (MappingMethod& method : methods) {
        const bool started = InBackground([shared = shared_, port, method, deadline = deadline_] {
            std::string external;
            const MappingResult result = method.map(port, deadline, external);
            Answer(shared, port, method, result, external);
        });
        if (!started)
            Answer(shared_, port, method, MappingResult::NoRouter, "");
    }
}

PortMapping::~PortMapping()
{
    std::vector<std::function<void(std::uint16_t)>> unmaps;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ended = true;
        unmaps.swap(shared_->unmaps);
    }
    // A router that does not answer would hold the caller for seconds.
    if (!unmaps.empty()) {
        InBackground([unmaps, port = port_] {
            for (const auto& unmap : unmaps)
                unmap(port);
        });
    }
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
    std::string why;
    switch (Result()) {
    case MappingResult::Working:
        return "ASKING THE ROUTER TO OPEN THE PORT...";
    case MappingResult::Mapped: {
        std::lock_guard lock(shared_->mutex);
        return "GIVE YOUR FRIEND: " + shared_->external + " (" + shared_->method + ")";
    }
    case MappingResult::NoRouter:
        why = "NO ROUTER ANSWERED.";
        break;
    case MappingResult::Refused:
        why = "THE ROUTER REFUSED TO OPEN THE PORT.";
        break;
    case MappingResult::TimedOut:
        why = "THE ROUTER DID NOT ANSWER IN TIME.";
        break;
    }
    // The addresses the waiting screen lists are the LAN's: from outside only
    // the router's own is reachable.
    return why + "\nFORWARD UDP PORT " + std::to_string(port_) +
           " TO THIS MACHINE BY HAND\n"
           "IN THE ROUTER'S SETTINGS, OFTEN UNDER\n"
           "\"PORT FORWARDING\" OR \"VIRTUAL SERVER\".\n"
           "A FRIEND OUTSIDE THIS NETWORK JOINS THE ROUTER'S\n"
           "PUBLIC ADDRESS, NOT A \"THIS MACHINE\" ADDRESS.";
}
