#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "game/net/port_mapping.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: a loaded machine under the sanitizers can be slow, and every wait
// below ends on an event well before.
constexpr auto WAIT_LIMIT = 30s;

// A door the test opens; a fake way waits at it, for a bounded time.
class Gate {
public:
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, WAIT_LIMIT, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// What a fake way did, shared with the test.
struct Record {
    std::atomic<bool> mapDone{false};
    std::atomic<int> unmapped{0};
};

// A way that answers result, after its gate opens when it has one; its
// removal waits at the removal gate when there is one.
MappingMethod Fake(const char* name, MappingResult result, std::shared_ptr<Record> record,
                   std::shared_ptr<Gate> gate = nullptr, std::shared_ptr<Gate> removalGate = nullptr)
{
    return {name,
            [=](std::uint16_t port, MappingDeadline, std::string& external) {
                if (gate)
                    gate->Pass();
                external = "203.0.113.7:" + std::to_string(port);
                record->mapDone = true;
                return result;
            },
            [=](std::uint16_t) {
                if (removalGate)
                    removalGate->Pass();
                ++record->unmapped;
            }};
}

MappingResult Settled(const PortMapping& mapping)
{
    const auto limit = Clock::now() + WAIT_LIMIT;
    while (mapping.Result() == MappingResult::Working && Clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    return mapping.Result();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The small font across the 800 pixels of the window, with room to spare for
// its widest capitals.
constexpr std::size_t LINE_CHARACTERS_MAX = 50;

TEST(PortMapping, EachOutcomeIsToldAndAMappingIsRemovedAtTheEnd)
{
    const struct {
        const char* what;
        MappingResult first;
        MappingResult second;
        MappingResult result;
        const char* status;
        int removals;
    } cases[] = {
        {"no router", MappingResult::NoRouter, MappingResult::NoRouter, MappingResult::NoRouter,
         "NO ROUTER ANSWERED.", 0},
        {"refused", MappingResult::NoRouter, MappingResult::Refused, MappingResult::Refused,
         "THE ROUTER REFUSED TO OPEN THE PORT.", 0},
        {"timed out", MappingResult::TimedOut, MappingResult::NoRouter, MappingResult::TimedOut,
         "THE ROUTER DID NOT ANSWER IN TIME.", 0},
        {"second way maps", MappingResult::Refused, MappingResult::Mapped, MappingResult::Mapped,
         "GIVE YOUR FRIEND: 203.0.113.7:27461 (SECOND)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = std::make_shared<Record>();
        {
            PortMapping mapping(27461, {Fake("FIRST", c.first, record), Fake("SECOND", c.second, record)},
                                WAIT_LIMIT);
            EXPECT_EQ(Settled(mapping), c.result);
            const std::vector<std::string> lines = Lines(mapping.StatusText());
            EXPECT_EQ(lines.front(), c.status);
            for (const std::string& line : lines)
                EXPECT_LE(line.size(), LINE_CHARACTERS_MAX) << line;
            if (c.result != MappingResult::Mapped) {
                // By hand: the port, where in the router, and which address to give.
                const std::string text = mapping.StatusText();
                for (const char* told : {"UDP PORT 27461", "\"PORT FORWARDING\"", "\"VIRTUAL SERVER\"",
                                         "ROUTER'S\nPUBLIC ADDRESS, NOT A \"THIS MACHINE\" ADDRESS"})
                    EXPECT_NE(text.find(told), std::string::npos) << told;
            }
            EXPECT_EQ(record->unmapped, 0);
        }
        EXPECT_TRUE(FinishPortMappingWork(WAIT_LIMIT));
        EXPECT_EQ(record->unmapped, c.removals);
    }
}

TEST(PortMapping, AllWaysAreAskedAtOnceAndTheFirstMappingIsShown)
{
    // A UPnP search that takes long must not keep NAT-PMP from being asked.
    auto slow = std::make_shared<Record>();
    auto quick = std::make_shared<Record>();
    auto gate = std::make_shared<Gate>();
    {
        PortMapping mapping(27461, {Fake("SLOW", MappingResult::Mapped, slow, gate),
                                    Fake("QUICK", MappingResult::Mapped, quick)},
                            WAIT_LIMIT);
        EXPECT_EQ(Settled(mapping), MappingResult::Mapped);
        EXPECT_FALSE(slow->mapDone) << "the quick way was asked only after the slow one";
        EXPECT_EQ(mapping.External(), "203.0.113.7:27461");
        EXPECT_EQ(Lines(mapping.StatusText()).front(), "GIVE YOUR FRIEND: 203.0.113.7:27461 (QUICK)");
        // The slow way maps too, later: on a router that speaks both it is the
        // same mapping, so it stays until the end.
        gate->Open();
        EXPECT_TRUE(FinishPortMappingWork(WAIT_LIMIT));
        EXPECT_EQ(Lines(mapping.StatusText()).front(), "GIVE YOUR FRIEND: 203.0.113.7:27461 (QUICK)");
        EXPECT_EQ(slow->unmapped, 0);
        EXPECT_EQ(quick->unmapped, 0);
    }
    EXPECT_TRUE(FinishPortMappingWork(WAIT_LIMIT));
    EXPECT_EQ(slow->unmapped, 1);
    EXPECT_EQ(quick->unmapped, 1);
}

TEST(PortMapping, ASlowRouterTimesOutWithoutHoldingTheCaller)
{
    auto record = std::make_shared<Record>();
    auto gate = std::make_shared<Gate>();
    {
        PortMapping mapping(27461, {Fake("SLOW", MappingResult::Mapped, record, gate)}, 100ms);
        EXPECT_EQ(Settled(mapping), MappingResult::TimedOut);
        EXPECT_EQ(Lines(mapping.StatusText()).front(), "THE ROUTER DID NOT ANSWER IN TIME.");
    }
    // The router still has not answered, and the caller is free.
    EXPECT_FALSE(record->mapDone);
    gate->Open();
    // The late mapping is removed by the worker itself.
    EXPECT_TRUE(FinishPortMappingWork(WAIT_LIMIT));
    EXPECT_EQ(record->unmapped, 1);
}

TEST(PortMapping, RemovingTheMappingDoesNotHoldTheCaller)
{
    auto record = std::make_shared<Record>();
    auto removalGate = std::make_shared<Gate>();
    {
        PortMapping mapping(27461, {Fake("STUCK", MappingResult::Mapped, record, nullptr, removalGate)}, WAIT_LIMIT);
        ASSERT_EQ(Settled(mapping), MappingResult::Mapped);
    }
    // The router takes its time over the removal, off the caller's thread;
    // waiting for it is bounded.
    EXPECT_EQ(record->unmapped, 0);
    EXPECT_FALSE(FinishPortMappingWork(10ms));
    removalGate->Open();
    EXPECT_TRUE(FinishPortMappingWork(WAIT_LIMIT));
    EXPECT_EQ(record->unmapped, 1);
}

// A NAT-PMP router of our own on 127.0.0.1's NAT-PMP port: it tells its
// address and answers mapping requests with a result code, or says nothing.
class FakeNatPmpRouter {
public:
    explicit FakeNatPmpRouter(std::optional<std::uint16_t> mappingResult) : result_(mappingResult)
    {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(5351);
        bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (bound_)
            thread_ = std::thread([this] { Serve(); });
    }
    ~FakeNatPmpRouter()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        close(socket_);
    }
    bool Bound() const { return bound_; }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd fd{socket_, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0)
                continue;
            std::uint8_t request[16];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t size = recvfrom(socket_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (size < 2 || !result_)
                continue;
            std::uint8_t answer[16] = {0, static_cast<std::uint8_t>(128 + request[1])};
            std::size_t answerSize = 12;
            if (request[1] == 0) {
                const std::uint8_t address[4] = {203, 0, 113, 9};
                std::copy(address, address + 4, answer + 8);
            } else {
                answer[2] = static_cast<std::uint8_t>(*result_ >> 8);
                answer[3] = static_cast<std::uint8_t>(*result_);
                std::copy(request + 4, request + 8, answer + 8);  // private and public port
                std::copy(request + 8, request + 12, answer + 12);  // lifetime
                answerSize = 16;
            }
            sendto(socket_, answer, answerSize, 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    int socket_ = -1;
    bool bound_ = false;
    std::optional<std::uint16_t> result_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(PortMapping, NatPmpAgainstALocalRouter)
{
    const struct {
        const char* what;
        std::optional<std::uint16_t> answer;  // none: the router stays silent
        MappingResult result;
        std::string external;
    } cases[] = {
        {"mapped", 0, MappingResult::Mapped, "203.0.113.9:27461"},
        {"not authorised", 2, MappingResult::Refused, ""},
        {"out of resources", 4, MappingResult::Refused, ""},
        {"silent", std::nullopt, MappingResult::TimedOut, ""},
    };
    // A router that answers ends the wait at once; a silent one is waited for
    // to the deadline.
    auto deadlineFor = [](const std::optional<std::uint16_t>& answer) {
        return Clock::now() + (answer ? WAIT_LIMIT : 300ms);
    };
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNatPmpRouter router(c.answer);
        if (!router.Bound())
            GTEST_SKIP() << "the NAT-PMP port 5351 of 127.0.0.1 is taken";
        std::string external;
        EXPECT_EQ(NatPmpMethod(loopback).map(27461, deadlineFor(c.answer), external), c.result);
        EXPECT_EQ(external, c.external);
    }
    // Nobody on the port at all: the system refuses the datagrams.
    std::string external;
    EXPECT_EQ(NatPmpMethod(loopback).map(27461, Clock::now() + WAIT_LIMIT, external), MappingResult::NoRouter);
}

}  // namespace
