#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "game/net/port_mapping.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

MappingMethod Fake(const char* name, MappingResult result, std::atomic<int>* unmapped,
                   std::chrono::milliseconds takes = 0ms)
{
    return {name,
            [=](std::uint16_t port, MappingDeadline, std::string& external) {
                std::this_thread::sleep_for(takes);
                external = "203.0.113.7:" + std::to_string(port);
                return result;
            },
            [unmapped](std::uint16_t) { ++*unmapped; }};
}

MappingResult Settled(const PortMapping& mapping)
{
    const auto limit = Clock::now() + 3s;
    while (mapping.Result() == MappingResult::Working && Clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    return mapping.Result();
}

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
         "NO ROUTER ANSWERED: FORWARD UDP PORT 27461 TO THIS MACHINE BY HAND", 0},
        {"refused", MappingResult::NoRouter, MappingResult::Refused, MappingResult::Refused,
         "THE ROUTER REFUSED TO OPEN THE PORT: FORWARD UDP PORT 27461 TO THIS MACHINE BY HAND", 0},
        {"second way maps", MappingResult::Refused, MappingResult::Mapped, MappingResult::Mapped,
         "GIVE YOUR FRIEND: 203.0.113.7:27461 (SECOND)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> unmapped{0};
        {
            PortMapping mapping(27461, {Fake("FIRST", c.first, &unmapped), Fake("SECOND", c.second, &unmapped)}, 2s);
            EXPECT_EQ(Settled(mapping), c.result);
            EXPECT_EQ(mapping.StatusText(), c.status);
            EXPECT_EQ(unmapped, 0);
        }
        EXPECT_EQ(unmapped, c.removals);
    }
}

TEST(PortMapping, ASlowRouterTimesOutWithoutHoldingTheCaller)
{
    std::atomic<int> unmapped{0};
    const auto start = Clock::now();
    {
        PortMapping mapping(27461, {Fake("SLOW", MappingResult::Mapped, &unmapped, 600ms)}, 100ms);
        EXPECT_EQ(mapping.Result(), MappingResult::Working);
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(mapping.Result(), MappingResult::TimedOut);
        EXPECT_EQ(mapping.StatusText(),
                  "THE ROUTER DID NOT ANSWER IN TIME: FORWARD UDP PORT 27461 TO THIS MACHINE BY HAND");
    }
    EXPECT_LT(Clock::now() - start, 400ms);
    // The late mapping is removed by the worker itself.
    const auto limit = Clock::now() + 3s;
    while (unmapped == 0 && Clock::now() < limit)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(unmapped, 1);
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
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNatPmpRouter router(c.answer);
        if (!router.Bound())
            GTEST_SKIP() << "the NAT-PMP port 5351 of 127.0.0.1 is taken";
        std::string external;
        EXPECT_EQ(NatPmpMethod(loopback).map(27461, Clock::now() + 500ms, external), c.result);
        EXPECT_EQ(external, c.external);
    }
    // Nobody on the port at all: the system refuses the datagrams.
    std::string external;
    EXPECT_EQ(NatPmpMethod(loopback).map(27461, Clock::now() + 500ms, external), MappingResult::NoRouter);
}

}  // namespace
