/*
 * Tests UdpRelay end to end on loopback. Forward runs a relay on its own thread between a sending
 * socket and a target socket, sends n one-byte datagrams whose byte is their index, and records
 * what reaches the target: the count, the arrival order and the time to the first arrival.
 * AppliesItsConditions runs Forward under each condition on its own and checks these results
 * against what that condition should produce.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tools/relay/relay.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Binds a blocking socket to a free loopback port and returns that port through port; errors are
// not checked.
int BoundSocket(std::uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

// count includes duplicates. first runs from the start of sending to the first arrival, and order
// holds the payload bytes in arrival order.
struct Received {
    int count = 0;
    Clock::duration first{};
    std::vector<std::uint8_t> order;
};

// Sends datagrams 0..n-1 to the relay and collects what reaches the target:
// everything the relay sent on, once it has taken all n and holds none.
Received Forward(const RelayConditions& conditions, int n)
{
    std::uint16_t targetPort = 0;
    std::uint16_t senderPort = 0;
    const int target = BoundSocket(&targetPort);
    const int sender = BoundSocket(&senderPort);
    UdpRelay relay(0, targetPort, conditions);
    EXPECT_TRUE(relay.Ready());
    std::atomic<bool> stop{false};
    std::thread forwarding([&] { relay.Run(stop); });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(relay.Port());
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        // The relay numbers datagrams from 1, so datagram k carries byte k-1.
        const std::uint8_t byte = static_cast<std::uint8_t>(i);
        sendto(sender, &byte, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Generous: a loaded machine may take long, but nothing is lost on loopback.
    const auto limit = start + 30s;
    Received received;
    // Drops leave Forwarded below n, so the loop waits only for what the relay actually sent on,
    // not for all n.
    auto allThrough = [&] {
        return relay.Taken() == static_cast<std::uint64_t>(n) && relay.InFlight() == 0 &&
               static_cast<std::uint64_t>(received.count) == relay.Forwarded();
    };
    while (!allThrough() && Clock::now() < limit) {
        pollfd fd{target, POLLIN, 0};
        // The 10 ms poll keeps allThrough and the limit rechecked even when nothing arrives.
        if (poll(&fd, 1, 10) <= 0)
            continue;
        std::uint8_t byte = 0;
        if (recv(target, &byte, 1, 0) == 1) {
            if (received.count++ == 0)
                received.first = Clock::now() - start;
            received.order.push_back(byte);
        }
    }
    EXPECT_TRUE(allThrough()) << "taken " << relay.Taken() << " of " << n << ", received " << received.count
                              << " of " << relay.Forwarded();
    // The relay thread is joined before return destroys the relay that it is still using.
    stop = true;
    forwarding.join();
    close(target);
    close(sender);
    return received;
}

TEST(UdpRelay, AppliesItsConditions)
{
    // With default conditions there is no delay and nothing is dropped, so all 100 arrive in
    // sending order.
    const Received plain = Forward({}, 100);
    EXPECT_EQ(plain.count, 100);
    EXPECT_TRUE(std::is_sorted(plain.order.begin(), plain.order.end()));

    RelayConditions delayed;
    delayed.delayMs = 80;
    // The delay is 80 ms on the way to the target; 75 ms leaves room for clock granularity.
    EXPECT_GE(Forward(delayed, 5).first, 75ms);

    RelayConditions lossy;
    lossy.loss = 0.5;
    // Half of 200 is about 100, and 60 to 140 is a wide margin. The default seed fixes the draws,
    // so the count repeats from run to run.
    const int kept = Forward(lossy, 200).count;
    EXPECT_GT(kept, 60);
    EXPECT_LT(kept, 140);

    RelayConditions doubled;
    doubled.duplication = 1.0;
    // share is always below 1.0, so each of the 50 datagrams is sent twice, giving 100.
    EXPECT_EQ(Forward(doubled, 50).count, 100);

    RelayConditions shuffled;
    shuffled.reordering = 0.3;
    shuffled.delayMs = 10;
    // With a 10 ms delay, a reordered datagram arrives about 10 ms late, after later ones.
    const Received reordered = Forward(shuffled, 100);
    EXPECT_EQ(reordered.count, 100);
    EXPECT_FALSE(std::is_sorted(reordered.order.begin(), reordered.order.end()));

    RelayConditions chosen;
    chosen.drop = {1, 3, 10};
    const Received holed = Forward(chosen, 10);
    // Drop numbers count from 1 and bytes from 0, so dropping 1, 3 and 10 removes bytes 0, 2 and
    // 9.
    EXPECT_EQ(holed.order, (std::vector<std::uint8_t>{1, 3, 4, 5, 6, 7, 8}));

    // Held back one more delay: the ones after it overtake it.
    RelayConditions late;
    late.delayMs = 50;
    late.hold = {2};
    // Byte 1 is due at about 100 ms, after bytes 2 and 3 at about 50 ms.
    EXPECT_EQ(Forward(late, 4).order, (std::vector<std::uint8_t>{0, 2, 3, 1}));
}

}  // namespace
