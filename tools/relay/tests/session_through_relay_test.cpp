// Sessions through the relay: a line that goes dead, and one that loses any
// one of the connection's first datagrams.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "game/net/tests/session_waits.h"
#include "tools/relay/relay.h"

namespace {

TEST(Session, APeerThatVanishesIsLostAfterTheSilence)
{
    const SessionLimits quick{15000, 400};
    auto host = Session::Host(0, SAME, quick);
    std::atomic<bool> stop{false};
    auto relay = std::make_unique<UdpRelay>(0, host->Port(), RelayConditions{});
    ASSERT_TRUE(relay->Ready());
    std::thread forwarding([&] { relay->Run(stop); });
    auto guest = Session::Join("127.0.0.1", relay->Port(), SAME, quick);
    const bool connected = ServiceUntil({host.get(), guest.get()}, [&] {
        return Is(host, SessionState::Connected) && Is(guest, SessionState::Connected);
    });
    // The line goes dead: no leave, nothing more in either direction.
    stop = true;
    forwarding.join();
    ASSERT_TRUE(connected);
    const auto cut = Clock::now();
    ASSERT_TRUE(ServiceUntil({host.get(), guest.get()},
                             [&] { return Is(host, SessionState::Ended) && Is(guest, SessionState::Ended); }));
    EXPECT_GE(Clock::now() - cut, std::chrono::milliseconds(300));
    EXPECT_EQ(host->EndMessage(), "CONNECTION LOST");
    EXPECT_EQ(guest->EndMessage(), "CONNECTION LOST");
}

TEST(Session, TheHandshakeSurvivesTheLossOfAnyOneEarlyDatagram)
{
    // The datagrams of a connection up to a message each way, each lost alone.
    for (std::uint64_t lost = 1; lost <= 20; ++lost) {
        SCOPED_TRACE("datagram " + std::to_string(lost) + " lost");
        auto host = Session::Host(0, SAME);
        RelayConditions conditions;
        conditions.drop = {lost};
        UdpRelay relay(0, host->Port(), conditions);
        ASSERT_TRUE(relay.Ready());
        std::atomic<bool> stop{false};
        std::thread forwarding([&] { relay.Run(stop); });
        auto guest = Session::Join("127.0.0.1", relay.Port(), SAME);
        auto endedOr = [&](auto condition) {
            return [&, condition] {
                return Is(host, SessionState::Ended) || Is(guest, SessionState::Ended) || condition();
            };
        };
        EXPECT_TRUE(ServiceUntil({host.get(), guest.get()}, endedOr([&] {
                                     return Is(host, SessionState::Connected) && Is(guest, SessionState::Connected);
                                 })));
        // A message each way after the handshake: both stay connected.
        int received = 0;
        host->onPacket = [&](std::span<const std::uint8_t>, Channel) { ++received; };
        guest->onPacket = [&](std::span<const std::uint8_t>, Channel) { ++received; };
        host->Send(Ping{1}, Channel::Reliable);
        guest->Send(Ping{2}, Channel::Reliable);
        EXPECT_TRUE(ServiceUntil({host.get(), guest.get()}, endedOr([&] { return received == 2; })));
        EXPECT_TRUE(Is(host, SessionState::Connected)) << host->EndMessage();
        EXPECT_TRUE(Is(guest, SessionState::Connected)) << guest->EndMessage();
        stop = true;
        forwarding.join();
        // The connection took fewer datagrams than this: all were tried.
        if (relay.Dropped() == 0) {
            EXPECT_GT(lost, 6u);
            break;
        }
    }
}

}  // namespace
