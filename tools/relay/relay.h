#pragma once
// A UDP relay for tests and benchmarks: it takes datagrams on a port of
// 127.0.0.1 and forwards them to a target port there, and the answers back
// to whoever spoke last, each way with a seeded delay, jitter, loss,
// duplication and reordering, and chosen datagrams dropped or held back by
// number.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

struct RelayConditions {
    double delayMs = 0.0;      // each way: half the round trip
    double jitterMs = 0.0;     // +- uniformly around the delay
    double loss = 0.0;         // share of datagrams dropped, 0..1
    double duplication = 0.0;  // share sent twice
    double reordering = 0.0;   // share held back one more delay
    std::uint32_t seed = 1;
    // Numbers of datagrams dropped for sure, counted from 1 over both ways in
    // the order taken: a handshake can lose exactly its third datagram.
    std::vector<std::uint64_t> drop;
    // Numbers of datagrams held back one more delay, as reordering does, so
    // that the next one overtakes them.
    std::vector<std::uint64_t> hold;
};

class UdpRelay {
public:
    // Listens on 127.0.0.1:listenPort (0: any free port) and forwards to
    // 127.0.0.1:targetPort. Check Ready().
    UdpRelay(std::uint16_t listenPort, std::uint16_t targetPort, RelayConditions conditions);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    bool Ready() const { return front_ >= 0 && back_ >= 0; }
    std::uint16_t Port() const { return port_; }

    // Forwards until stop is set; each wait is at most a few ms.
    void Run(const std::atomic<bool>& stop);

    // Counts that another thread may read while Run goes on: datagrams
    // taken, sent on (a duplicate counts twice) and dropped.
    std::uint64_t Taken() const { return taken_; }
    std::uint64_t Forwarded() const { return forwarded_; }
    std::uint64_t Dropped() const { return dropped_; }
    // Taken datagrams not yet sent on or dropped; 0 once all are through.
    std::uint64_t InFlight() const { return inFlight_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        Clock::time_point due;
        bool toTarget;
        std::vector<std::uint8_t> bytes;
    };
    void Take(int socket, bool toTarget);
    void Schedule(bool toTarget, const std::uint8_t* bytes, std::size_t size);
    void SendDue();

    int front_ = -1;  // faces the guest
    int back_ = -1;   // faces the target
    std::uint16_t port_ = 0;
    std::uint16_t targetPort_;
    std::uint32_t clientAddress_ = 0;
    std::uint16_t clientPort_ = 0;
    RelayConditions conditions_;
    std::mt19937 random_;
    std::vector<Held> held_;
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<std::uint64_t> forwarded_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> inFlight_{0};
};
