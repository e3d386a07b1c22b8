#include <gtest/gtest.h>

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "game/net/net_peer.h"
#include "game/net/session.h"
#include "tools/relay/relay.h"

namespace {

using Clock = std::chrono::steady_clock;

const NetIdentity SAME{PROTOCOL_VERSION, "test-build"};

// Services every session until done() holds or two seconds pass.
template <typename Done>
bool ServiceUntil(std::initializer_list<Session*> sessions, Done done)
{
    const auto limit = Clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        for (Session* session : sessions)
            session->Service(1);
    }
    return true;
}

std::unique_ptr<Session> JoinLocal(const Session& host, NetIdentity identity = SAME, SessionLimits limits = {})
{
    return Session::Join("127.0.0.1", host.Port(), std::move(identity), limits);
}

bool Is(const std::unique_ptr<Session>& session, SessionState state)
{
    return session->State() == state;
}

TEST(Session, HandshakeConnectsBothSidesAndCarriesMessages)
{
    auto host = Session::Host(0, SAME);
    ASSERT_NE(host->Port(), 0);
    EXPECT_EQ(host->State(), SessionState::Waiting);
    auto guest = JoinLocal(*host);
    ASSERT_TRUE(ServiceUntil({host.get(), guest.get()},
                             [&] { return Is(host, SessionState::Connected) && Is(guest, SessionState::Connected); }));
    int received = 0;
    host->onPacket = [&](std::span<const std::uint8_t> bytes, Channel channel) {
        const auto message = DecodeMessage(bytes, {0, 128});
        received += message && std::get<Ping>(*message).stamp == 5 && channel == Channel::Reliable;
    };
    ASSERT_TRUE(guest->Send(Ping{5}, Channel::Reliable));
    EXPECT_TRUE(ServiceUntil({host.get(), guest.get()}, [&] { return received == 1; }));
}

TEST(Session, DifferentVersionsAreRefusedOnBothSides)
{
    const struct {
        const char* what;
        NetIdentity guest;
    } cases[] = {
        {"protocol", {PROTOCOL_VERSION + 1, "test-build"}},
        {"build", {PROTOCOL_VERSION, "other-build"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = Session::Host(0, SAME);
        auto guest = JoinLocal(*host, c.guest);
        ASSERT_TRUE(ServiceUntil({host.get(), guest.get()},
                                 [&] { return Is(host, SessionState::Ended) && Is(guest, SessionState::Ended); }));
        const std::string ours = std::to_string(PROTOCOL_VERSION) + "/test-build";
        const std::string theirs = std::to_string(c.guest.protocol) + "/" + c.guest.build;
        EXPECT_EQ(host->EndMessage(), "DIFFERENT GAME VERSION: THIS " + ours + ", OTHER " + theirs);
        EXPECT_EQ(guest->EndMessage(), "DIFFERENT GAME VERSION: THIS " + theirs + ", OTHER " + ours);
    }
}

TEST(Session, ASecondPlayerIsRefusedAndTheFirstPlaysOn)
{
    auto host = Session::Host(0, SAME);
    auto first = JoinLocal(*host);
    ASSERT_TRUE(ServiceUntil({host.get(), first.get()}, [&] { return Is(first, SessionState::Connected); }));
    auto second = JoinLocal(*host);
    ASSERT_TRUE(ServiceUntil({host.get(), first.get(), second.get()}, [&] { return Is(second, SessionState::Ended); }));
    EXPECT_EQ(second->EndMessage(), "THE HOST ALREADY HAS A PLAYER");
    EXPECT_TRUE(Is(host, SessionState::Connected));
    EXPECT_TRUE(Is(first, SessionState::Connected));
}

TEST(Session, LeavingTellsTheOtherSideWhy)
{
    for (const bool outOfSync : {false, true}) {
        for (const bool hostLeaves : {true, false}) {
            auto host = Session::Host(0, SAME);
            auto guest = JoinLocal(*host);
            ASSERT_TRUE(ServiceUntil({host.get(), guest.get()}, [&] { return Is(guest, SessionState::Connected); }));
            Session& leaver = hostLeaves ? *host : *guest;
            Session& other = hostLeaves ? *guest : *host;
            outOfSync ? leaver.LeaveOutOfSync() : leaver.Leave();
            ASSERT_TRUE(ServiceUntil({&other}, [&] { return other.State() == SessionState::Ended; }));
            EXPECT_EQ(other.EndMessage(), outOfSync ? "OUT OF SYNC" : "THE OTHER PLAYER LEFT");
            EXPECT_EQ(leaver.End(), outOfSync ? SessionEnd::OutOfSync : SessionEnd::Left);
        }
    }
}

TEST(Session, APeerThatVanishesIsLostAfterTheSilence)
{
    const SessionLimits quick{1000, 400};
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

TEST(Session, JoiningGivesUpWhenNobodyAnswers)
{
    // A port that is taken and never answers.
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);

    auto guest = Session::Join("127.0.0.1", port, SAME, {300, 10000});
    EXPECT_TRUE(ServiceUntil({guest.get()}, [&] { return Is(guest, SessionState::Ended); }));
    EXPECT_EQ(guest->EndMessage(), "NO ANSWER FROM 127.0.0.1:" + std::to_string(port));
    close(silent);

    auto nowhere = Session::Join("no.such.host.invalid", 1, SAME);
    EXPECT_EQ(nowhere->EndMessage(), "UNKNOWN ADDRESS no.such.host.invalid:1");
}

// Handles what reached the hand-made client, dropping it.
void Drain(ENetHost* client)
{
    ENetEvent event;
    while (enet_host_service(client, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
}

TEST(NetPeer, AFloodOfMalformedPacketsIsDroppedAndTheSessionHolds)
{
    auto hostSession = Session::Host(0, SAME);
    const std::uint16_t port = hostSession->Port();
    NetPeer host(std::move(hostSession), Start{});

    // A hand-made client: a proper hello, then garbage of every length.
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(client, nullptr);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    ENetPeer* peer = enet_host_connect(client, &address, 2, 0);
    ENetEvent event;
    const auto limit = Clock::now() + std::chrono::seconds(2);
    bool connected = false;
    while (!connected && Clock::now() < limit) {
        host.Service(1);
        connected = enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
    }
    ASSERT_TRUE(connected);
    Hello hello;
    hello.protocol = SAME.protocol;
    hello.buildLength = static_cast<std::uint8_t>(SAME.build.size());
    SAME.build.copy(hello.build.data(), hello.build.size());
    const EncodedMessage encoded = EncodeMessage(hello);
    enet_peer_send(peer, 0, enet_packet_create(encoded.bytes.data(), encoded.size, ENET_PACKET_FLAG_RELIABLE));

    std::mt19937 random(5);
    std::uint8_t junk[600];
    for (int i = 0; i < 3000; ++i) {
        for (auto& byte : junk)
            byte = static_cast<std::uint8_t>(random());
        // Mostly things that look like messages: a known type first.
        junk[0] = static_cast<std::uint8_t>(random() % 8);
        const std::size_t size = random() % sizeof junk;
        enet_peer_send(peer, static_cast<enet_uint8>(i % 2),
                       enet_packet_create(junk, size, i % 2 ? 0 : ENET_PACKET_FLAG_RELIABLE));
        if (i % 100 == 0) {
            Drain(client);
            host.Service(0);
        }
    }
    // Far larger than any message: ENet must refuse to gather it.
    std::vector<std::uint8_t> huge(200000, 3);
    for (int i = 0; i < 5; ++i)
        enet_peer_send(peer, 0, enet_packet_create(huge.data(), huge.size(), ENET_PACKET_FLAG_RELIABLE));
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < end) {
        Drain(client);
        host.Service(1);
    }
    EXPECT_GT(host.DroppedPackets(), 1000u);
    EXPECT_EQ(host.GetSession().State(), SessionState::Connected);
    enet_host_destroy(client);
}

}  // namespace
