/*
 * Forwards datagrams between two nonblocking loopback sockets: front_ takes the guest's datagrams
 * and sends answers back to the last sender, and back_ sends to the target port and takes its
 * answers. Run polls both sockets. Take drains each readable one into Schedule, which decides for
 * each datagram whether it is dropped and, if not, when each copy is due, and stores the copies in
 * held_. SendDue then orders held_ by due time and sends every copy whose time has come. All of
 * this runs on Run's thread; other threads should read only the atomic counters.
 */
#include "tools/relay/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// recvfrom cuts a longer datagram to this many bytes, and only those bytes are forwarded.
constexpr std::size_t DATAGRAM_MAX = 2048;
// Never hold more than this; a flood is dropped, not stored.
constexpr std::size_t HELD_MAX = 4096;

int OpenSocket(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "relay: cannot bind 127.0.0.1:%u: %s\n", port, std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// random_ is seeded from conditions.seed, so the same seed and the same sequence of taken
// datagrams give the same drops, delays and duplicates. back_ always binds a free port, and the
// target sees that port as the sender.
UdpRelay::UdpRelay(std::uint16_t listenPort, std::uint16_t targetPort, RelayConditions conditions)
    : targetPort_(targetPort), conditions_(conditions), random_(conditions.seed)
{
    front_ = OpenSocket(listenPort);
    back_ = OpenSocket(0);
    if (front_ >= 0) {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        // Reads back the port actually bound, which differs from listenPort when that was 0.
        getsockname(front_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
    }
}

UdpRelay::~UdpRelay()
{
    if (front_ >= 0)
        close(front_);
    if (back_ >= 0)
        close(back_);
}

void UdpRelay::Run(const std::atomic<bool>& stop)
{
    // Index 0 is the guest side and index 1 the target side, matching the two Take calls below.
    pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
    while (!stop.load()) {
        // Without held copies, each wait is 5 ms, so stop is noticed within that time.
        int waitMs = 5;
        if (!held_.empty()) {
            const auto next = std::min_element(held_.begin(), held_.end(),
                                               [](const Held& a, const Held& b) { return a.due < b.due; })->due;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            // A copy due in 2 ms gives a 2 ms wait, and an overdue one (negative ms) gives 0, so
            // poll returns at once.
            waitMs = static_cast<int>(std::clamp<long long>(ms, 0, 5));
        }
        if (poll(fds, 2, waitMs) > 0) {
            if (fds[0].revents & POLLIN)
                Take(front_, true);
            if (fds[1].revents & POLLIN)
                Take(back_, false);
        }
        // Runs after every poll, timeouts included, so held copies go out on time even with no new
        // traffic.
        SendDue();
    }
}

void UdpRelay::Take(int socket, bool toTarget)
{
    std::uint8_t bytes[DATAGRAM_MAX];
    // One poll wakeup may cover several datagrams, so this reads until recvfrom fails on the empty
    // nonblocking socket.
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = recvfrom(socket, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0)
            return;
        // Only the guest side records a sender, so answers from the target go to whoever last sent
        // to front_.
        if (toTarget) {
            clientAddress_ = from.sin_addr.s_addr;
            clientPort_ = from.sin_port;
        }
        Schedule(toTarget, bytes, static_cast<std::size_t>(size));
    }
}

void UdpRelay::Schedule(bool toTarget, const std::uint8_t* bytes, std::size_t size)
{
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(-conditions_.jitterMs, conditions_.jitterMs);
    // The number is taken before any drop decision, so drop and hold numbers count every datagram
    // taken in both directions, dropped ones included, starting from 1.
    const std::uint64_t number = ++taken_;
    const bool chosen = std::find(conditions_.drop.begin(), conditions_.drop.end(), number) != conditions_.drop.end();
    // || evaluates left to right, so a chosen drop skips the loss draw from random_, and a full
    // held_ drops a datagram only after its loss draw.
    if (chosen || share(random_) < conditions_.loss || held_.size() >= HELD_MAX) {
        ++dropped_;
        return;
    }
    const bool held = std::find(conditions_.hold.begin(), conditions_.hold.end(), number) != conditions_.hold.end();
    // Each copy of a duplicate draws its own jitter and reordering, so the two copies can arrive
    // apart.
    const int copies = share(random_) < conditions_.duplication ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
        // Negative sums clamp to zero: with a delay of 10 and a jitter of 20, a draw of -15 gives
        // 0, not -5.
        double ms = std::max(0.0, conditions_.delayMs + jitter(random_));
        // The extra time is one more delay but at least 5 ms, so with a delay of 0 a reordered
        // copy still trails those taken within the next 5 ms.
        if (share(random_) < conditions_.reordering || held)
            ms += std::max(conditions_.delayMs, 5.0);
        const auto due = Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000.0));
        held_.push_back({due, toTarget, std::vector<std::uint8_t>(bytes, bytes + size)});
    }
    inFlight_ = held_.size();
}

void UdpRelay::SendDue()
{
    const auto now = Clock::now();
    // In due order, so that only jitter and reordering change the order.
    std::stable_sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.due < b.due; });
    std::size_t sent = 0;
    // After the sort, the due copies form a prefix, and the loop stops at the first copy not yet
    // due.
    for (; sent < held_.size() && held_[sent].due <= now; ++sent) {
        const Held& datagram = held_[sent];
        sockaddr_in to{};
        to.sin_family = AF_INET;
        if (datagram.toTarget) {
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(targetPort_);
        } else {
            // While no guest has sent yet, a copy bound for it is passed over; continue still
            // advances sent, so the erase below removes it without counting it as forwarded.
            if (clientPort_ == 0)
                continue;
            to.sin_addr.s_addr = clientAddress_;
            to.sin_port = clientPort_;
        }
        // Toward the target a copy leaves from back_, so the target sees back_'s port as the
        // sender; toward the guest it leaves from front_, the port the guest sent to.
        const int socket = datagram.toTarget ? back_ : front_;
        sendto(socket, datagram.bytes.data(), datagram.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // This counts each send attempt, whatever sendto returns.
        ++forwarded_;
    }
    // The sent prefix is erased in one step after the loop, not one copy at a time inside it.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(sent));
    inFlight_ = held_.size();
}
