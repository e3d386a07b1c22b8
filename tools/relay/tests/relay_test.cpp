#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tools/relay/relay.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

struct Received {
    int count = 0;
    Clock::duration first{};
    std::vector<std::uint8_t> order;
};

// Sends datagrams 0..n-1 to the relay and collects what reaches the target
// within the given time.
Received Forward(const RelayConditions& conditions, int n, std::chrono::milliseconds within)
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
        const std::uint8_t byte = static_cast<std::uint8_t>(i);
        sendto(sender, &byte, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(1ms);
    }
    Received received;
    while (Clock::now() - start < within) {
        pollfd fd{target, POLLIN, 0};
        if (poll(&fd, 1, 10) <= 0)
            continue;
        std::uint8_t byte = 0;
        if (recv(target, &byte, 1, 0) == 1) {
            if (received.count++ == 0)
                received.first = Clock::now() - start;
            received.order.push_back(byte);
        }
    }
    stop = true;
    forwarding.join();
    close(target);
    close(sender);
    return received;
}

TEST(UdpRelay, AppliesItsConditions)
{
    const Received plain = Forward({}, 100, 500ms);
    EXPECT_EQ(plain.count, 100);
    EXPECT_TRUE(std::is_sorted(plain.order.begin(), plain.order.end()));

    RelayConditions delayed;
    delayed.delayMs = 80;
    EXPECT_GE(Forward(delayed, 5, 500ms).first, 75ms);

    RelayConditions lossy;
    lossy.loss = 0.5;
    const int kept = Forward(lossy, 200, 800ms).count;
    EXPECT_GT(kept, 60);
    EXPECT_LT(kept, 140);

    RelayConditions doubled;
    doubled.duplication = 1.0;
    EXPECT_EQ(Forward(doubled, 50, 500ms).count, 100);

    RelayConditions shuffled;
    shuffled.reordering = 0.3;
    shuffled.delayMs = 10;
    const Received reordered = Forward(shuffled, 100, 800ms);
    EXPECT_EQ(reordered.count, 100);
    EXPECT_FALSE(std::is_sorted(reordered.order.begin(), reordered.order.end()));
}

}  // namespace
