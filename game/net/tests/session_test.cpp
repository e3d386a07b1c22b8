/*
 * Tests Session, the connection between a host and a guest, together with NetPeer on top of it.
 * The cases cover the handshake, a version mismatch, a port that is taken, a second player,
 * leaving with a reason, a join that nobody answers, an address that cannot be resolved, a silent
 * client and a flood of malformed packets. Each test creates sessions and then calls ServiceUntil
 * with every session that has to make progress. A session that is left out of that list is not
 * serviced, so its state does not advance. RawClient is a bare ENet client with no handshake of
 * its own. It lets a test connect without a hello, or send bytes that a real session never would.
 */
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
#include "game/net/tests/session_waits.h"

namespace {

TEST(Session, HandshakeConnectsBothSidesAndCarriesMessages)
{
    // Port 0 lets the system pick a port, and Port() reports the one chosen.
    auto host = Session::Host(0, SAME);
    ASSERT_NE(host->Port(), 0);
    EXPECT_EQ(host->State(), SessionState::Waiting);
    auto guest = JoinLocal(*host);
    ASSERT_TRUE(ServiceUntil({host.get(), guest.get()},
                             [&] { return Is(host, SessionState::Connected) && Is(guest, SessionState::Connected); }));
    int received = 0;
    host->onPacket = [&](std::span<const std::uint8_t> bytes, Channel channel) {
        const auto message = DecodeMessage(bytes, {0, 128});
        // The count rises only for a decoded Ping with stamp 5 that arrives on the reliable
        // channel. Any other packet adds zero.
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
        // Each side lists its own protocol and build first, so the two messages mirror each other.
        EXPECT_EQ(host->EndMessage(), "DIFFERENT GAME VERSION: THIS " + ours + ", OTHER " + theirs);
        EXPECT_EQ(guest->EndMessage(), "DIFFERENT GAME VERSION: THIS " + theirs + ", OTHER " + ours);
    }
}

TEST(Session, AHostWhosePortIsTakenSaysWhichPort)
{
    auto first = Session::Host(0, SAME);
    // The second host fails to bind the port already held by the first. It is Ended at once, with
    // no servicing.
    auto second = Session::Host(first->Port(), SAME);
    EXPECT_TRUE(Is(second, SessionState::Ended));
    EXPECT_EQ(second->EndMessage(), "CANNOT USE PORT " + std::to_string(first->Port()));
}

TEST(Session, ASecondPlayerIsRefusedAndTheFirstPlaysOn)
{
    auto host = Session::Host(0, SAME);
    auto first = JoinLocal(*host);
    ASSERT_TRUE(ServiceUntil({host.get(), first.get()}, [&] { return Is(first, SessionState::Connected); }));
    auto second = JoinLocal(*host);
    // The first guest stays in the serviced list, so the check below shows the host still kept
    // that player while refusing the second one.
    ASSERT_TRUE(ServiceUntil({host.get(), first.get(), second.get()}, [&] { return Is(second, SessionState::Ended); }));
    EXPECT_EQ(second->EndMessage(), "THE HOST ALREADY HAS A PLAYER");
    EXPECT_TRUE(Is(host, SessionState::Connected));
    EXPECT_TRUE(Is(first, SessionState::Connected));
}

TEST(Session, LeavingTellsTheOtherSideWhy)
{
    // All four combinations of who leaves and why are covered.
    for (const bool outOfSync : {false, true}) {
        for (const bool hostLeaves : {true, false}) {
            auto host = Session::Host(0, SAME);
            auto guest = JoinLocal(*host);
            ASSERT_TRUE(ServiceUntil({host.get(), guest.get()}, [&] { return Is(guest, SessionState::Connected); }));
            Session& leaver = hostLeaves ? *host : *guest;
            Session& other = hostLeaves ? *guest : *host;
            outOfSync ? leaver.LeaveOutOfSync() : leaver.Leave();
            // Only the other side is serviced. The leaver's own End is set by the call itself.
            ASSERT_TRUE(ServiceUntil({&other}, [&] { return other.State() == SessionState::Ended; }));
            EXPECT_EQ(other.EndMessage(), outOfSync ? "OUT OF SYNC" : "THE OTHER PLAYER LEFT");
            EXPECT_EQ(leaver.End(), outOfSync ? SessionEnd::OutOfSync : SessionEnd::Left);
        }
    }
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

    // An empty label: no resolver asks the network about it, so the answer
    // comes at once whatever the network.
    auto nowhere = Session::Join("no..such.host", 1, SAME);
    EXPECT_EQ(nowhere->EndMessage(), "UNKNOWN ADDRESS no..such.host:1");
}

// A hand-made ENet client: it connects, then says only what the test sends.
class RawClient {
public:
    // One peer and two channels. peer_ stays null if the host could not be created.
    explicit RawClient(std::uint16_t port)
    {
        host_ = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        peer_ = host_ ? enet_host_connect(host_, &address, 2, 0) : nullptr;
    }
    ~RawClient()
    {
        // Destroying the host also frees the peer it connected.
        if (host_)
            enet_host_destroy(host_);
    }
    ENetPeer* Peer() const { return peer_; }
    bool Connected() const { return connected_; }
    // Handles what reached it, dropping packets.
    void Service()
    {
        ENetEvent event;
        // A zero timeout handles only what has already arrived. Each received packet is destroyed,
        // because its receiver owns it.
        while (host_ && enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                connected_ = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

// Services the sessions and the client until done() holds or the wait limit passes.
template <typename Done>
bool ServiceWithClientUntil(std::initializer_list<Session*> sessions, RawClient& client, Done done)
{
    // Servicing the client inside the wait lets its connection complete. Without this, the host
    // would never see a connecting peer.
    return ServiceUntil(sessions, [&] {
        client.Service();
        return done();
    });
}

TEST(Session, ASilentPeerGivesWayToARealPlayer)
{
    // At once when the real player comes while it is still silent.
    {
        auto host = Session::Host(0, SAME);
        RawClient silent(host->Port());
        // Handshaking here means the raw client is connected but has sent no hello.
        ASSERT_TRUE(ServiceWithClientUntil({host.get()}, silent, [&] { return Is(host, SessionState::Handshaking); }));
        auto guest = JoinLocal(*host);
        EXPECT_TRUE(ServiceWithClientUntil({host.get(), guest.get()}, silent, [&] {
            return (Is(host, SessionState::Connected) && Is(guest, SessionState::Connected)) ||
                   Is(guest, SessionState::Ended);
        }));
        EXPECT_TRUE(Is(guest, SessionState::Connected)) << guest->EndMessage();
    }
    // Alone, it is let go after the hello limit and the host waits again.
    {
        SessionLimits limits;
        // The hello limit is 300 ms. The check below requires that at least 250 ms passed before
        // the host returned to Waiting.
        limits.helloMs = 300;
        auto host = Session::Host(0, SAME, limits);
        RawClient silent(host->Port());
        ASSERT_TRUE(ServiceWithClientUntil({host.get()}, silent, [&] { return Is(host, SessionState::Handshaking); }));
        const auto connected = Clock::now();
        ASSERT_TRUE(ServiceWithClientUntil({host.get()}, silent, [&] { return Is(host, SessionState::Waiting); }));
        EXPECT_GE(Clock::now() - connected, std::chrono::milliseconds(250));
        auto guest = JoinLocal(*host);
        EXPECT_TRUE(ServiceUntil({host.get(), guest.get()}, [&] {
            return Is(guest, SessionState::Connected) || Is(guest, SessionState::Ended);
        }));
        EXPECT_TRUE(Is(guest, SessionState::Connected)) << guest->EndMessage();
    }
}


TEST(NetPeer, AFloodOfMalformedPacketsIsDroppedAndTheSessionHolds)
{
    auto hostSession = Session::Host(0, SAME);
    const std::uint16_t port = hostSession->Port();
    // Start{} gives default match settings, because only packet handling is tested.
    NetPeer host(std::move(hostSession), Start{});

    // A hand-made client: a proper hello, then garbage of every length.
    RawClient client(port);
    ASSERT_NE(client.Peer(), nullptr);
    const auto limit = Clock::now() + WAIT_LIMIT;
    while (!client.Connected() && Clock::now() < limit) {
        host.Service(1);
        client.Service();
    }
    ASSERT_TRUE(client.Connected());
    ENetPeer* peer = client.Peer();
    Hello hello;
    hello.protocol = SAME.protocol;
    hello.buildLength = static_cast<std::uint8_t>(SAME.build.size());
    // The build is copied into the hello exactly as MakeHello does, so the host accepts it and the
    // session stays Connected.
    SAME.build.copy(hello.build.data(), hello.build.size());
    const EncodedMessage encoded = EncodeMessage(hello);
    enet_peer_send(peer, 0, enet_packet_create(encoded.bytes.data(), encoded.size, ENET_PACKET_FLAG_RELIABLE));

    // The fixed seed makes the flood the same on every run.
    std::mt19937 random(5);
    std::uint8_t junk[600];
    for (int i = 0; i < 3000; ++i) {
        for (auto& byte : junk)
            byte = static_cast<std::uint8_t>(random());
        // Mostly things that look like messages: a known type first.
        junk[0] = static_cast<std::uint8_t>(random() % 8);
        // Sizes run from 0 to 599, so empty packets are included.
        const std::size_t size = random() % sizeof junk;
        // Even packets go reliable on channel 0 and odd ones unreliable on channel 1.
        enet_peer_send(peer, static_cast<enet_uint8>(i % 2),
                       enet_packet_create(junk, size, i % 2 ? 0 : ENET_PACKET_FLAG_RELIABLE));
        // Servicing both sides every 100 sends keeps the flood moving instead of piling it all up
        // in one queue.
        if (i % 100 == 0) {
            client.Service();
            host.Service(0);
        }
    }
    // Far larger than any message: ENet must refuse to gather it.
    std::vector<std::uint8_t> huge(200000, 3);
    for (int i = 0; i < 5; ++i)
        enet_peer_send(peer, 0, enet_packet_create(huge.data(), huge.size(), ENET_PACKET_FLAG_RELIABLE));
    // The loop ends on more than 1000 drops, on the session leaving Connected, or at the time
    // limit. The two checks below tell which of these happened.
    while (host.DroppedPackets() <= 1000 && host.GetSession().State() == SessionState::Connected &&
           Clock::now() < limit) {
        client.Service();
        host.Service(1);
    }
    EXPECT_GT(host.DroppedPackets(), 1000u);
    EXPECT_EQ(host.GetSession().State(), SessionState::Connected);
}

}  // namespace
