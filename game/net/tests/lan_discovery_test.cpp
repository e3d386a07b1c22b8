#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "game/net/lan_discovery.h"

void PrintTo(const LanGame& game, std::ostream* out)
{
    *out << game.name << " at " << game.address << ":" << game.port << " (" << game.buildId << ")";
}

namespace {

// Datagrams on this machine arrive in microseconds; the bounds only stop a
// broken build from hanging.
constexpr int SERVICE_ROUNDS_MAX = 5000;
constexpr auto WALL_LIMIT = std::chrono::seconds(10);

// Announcers and a browser on a discovery port of their own (any free one),
// so that games hosted elsewhere on this machine stay out of the list.
struct Lan {
    std::vector<std::unique_ptr<LanAnnouncer>> hosts;
    std::unique_ptr<LanBrowser> browser;
    std::uint32_t nowMs;

    explicit Lan(std::uint32_t startMs = 0) : nowMs(startMs) {}

    LanAnnouncer& Host(const std::string& name, std::uint16_t gamePort)
    {
        const std::uint16_t port = hosts.empty() ? 0 : hosts.front()->DiscoveryPort();
        hosts.push_back(std::make_unique<LanAnnouncer>(name, gamePort, "1.4.0-test", port));
        if (!browser)
            browser = std::make_unique<LanBrowser>(hosts.front()->DiscoveryPort());
        return *hosts.back();
    }

    void Service()
    {
        for (auto& host : hosts)
            host->Service();
        browser->Service(nowMs);
    }

    // Services everyone, the clock advancing 1 ms a round, until done() holds.
    bool ServiceUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + WALL_LIMIT;
        for (int round = 0; round < SERVICE_ROUNDS_MAX && std::chrono::steady_clock::now() < end; ++round) {
            Service();
            if (done())
                return true;
            ++nowMs;
            std::this_thread::yield();
        }
        return false;
    }

    const std::vector<LanGame>& Games() const { return browser->Games(); }
};

TEST(LanDiscovery, AGameHostedOnThisMachineIsFoundOnceAtLoopback)
{
    Lan lan;
    ASSERT_TRUE(lan.Host("den-pc", 40101).Listening());
    ASSERT_NE(lan.hosts[0]->DiscoveryPort(), 0);
    ASSERT_TRUE(lan.ServiceUntil([&] { return !lan.Games().empty(); }));
    // The query reached it as several broadcasts (every network, loopback);
    // all the answers make one game.
    for (int i = 0; i < 10; ++i)
        lan.Service();
    EXPECT_EQ(lan.Games(), (std::vector<LanGame>{{"den-pc", "127.0.0.1", 40101, "1.4.0-test"}}));
}

TEST(LanDiscovery, AGameStaysWhileItAnswersAndGoesOnceSilentPastTheExpiry)
{
    // Close to the clock's wrap, which the expiry must ride through.
    Lan lan(0xFFFFF000u);
    lan.Host("den-pc", 40102);
    ASSERT_TRUE(lan.ServiceUntil([&] { return lan.Games().size() == 1; }));
    // Well past the expiry, asked and answered every 500 ms.
    for (int step = 0; step < 40; ++step) {
        lan.nowMs += 100;
        lan.Service();
        ASSERT_EQ(lan.Games().size(), 1u) << "at step " << step;
    }
    // Asked once more and answered at once (an announcer's answer is waiting
    // when its Service returns): last heard now, and then never again.
    lan.nowMs += LAN_QUERY_EVERY_MS;
    lan.browser->Service(lan.nowMs);
    for (auto& host : lan.hosts)
        host->Service();
    lan.hosts.clear();
    lan.browser->Service(lan.nowMs);
    ASSERT_EQ(lan.Games().size(), 1u);
    const std::uint32_t lastHeard = lan.nowMs;
    lan.nowMs = lastHeard + LAN_FORGET_MS;
    lan.Service();
    EXPECT_EQ(lan.Games().size(), 1u);
    lan.nowMs = lastHeard + LAN_FORGET_MS + 1;
    lan.Service();
    EXPECT_TRUE(lan.Games().empty());
}

TEST(LanDiscovery, TwoGamesOnOneMachineAreListedApartInOrder)
{
    Lan lan;
    lan.Host("zed", 40103);
    lan.Host("abe", 40104);
    ASSERT_TRUE(lan.hosts[1]->Listening());
    ASSERT_TRUE(lan.ServiceUntil([&] { return lan.Games().size() == 2; }));
    EXPECT_EQ(lan.Games(), (std::vector<LanGame>{{"abe", "127.0.0.1", 40104, "1.4.0-test"},
                                                 {"zed", "127.0.0.1", 40103, "1.4.0-test"}}));
}

TEST(LanDiscovery, TheListNeverGrowsPastItsBound)
{
    Lan lan;
    for (std::size_t i = 0; i <= LAN_GAMES_MAX; ++i)
        lan.Host("host" + std::to_string(i), static_cast<std::uint16_t>(40200 + i));
    ASSERT_TRUE(lan.ServiceUntil([&] { return lan.Games().size() == LAN_GAMES_MAX; }));
    for (int i = 0; i < 20; ++i) {
        lan.nowMs += 100;
        lan.Service();
    }
    EXPECT_EQ(lan.Games().size(), LAN_GAMES_MAX);
}

TEST(LanDiscovery, APortTakenBySomethingElseLeavesTheHostSilentWithOneLine)
{
    // Held without sharing, as another program would hold it.
    const int other = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t taken = ntohs(address.sin_port);

    testing::internal::CaptureStderr();
    LanAnnouncer host("den-pc", 40105, "1.4.0-test", taken);
    host.Service();
    const std::string said = testing::internal::GetCapturedStderr();
    close(other);
    EXPECT_FALSE(host.Listening());
    EXPECT_EQ(host.DiscoveryPort(), 0);
    EXPECT_EQ(said, "tovrenix: this game cannot be shown on the network: UDP port " + std::to_string(taken) +
                        ": Address already in use\n");
}

}  // namespace
