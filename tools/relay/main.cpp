// tovrenix-relay: forwards UDP between a port of 127.0.0.1 and a target port
// there, with delay, jitter, loss, duplication, reordering and chosen datagrams
// dropped or held back, for tests and benchmarks of online play. Prints the
// port it listens on, then runs until killed or for --seconds.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <CLI/CLI.hpp>

#include "common/cli/command_line.h"
#include "tools/relay/relay.h"

namespace {

// Set by the signal handlers and by the --seconds timer thread while Run reads it; Run notices a
// stop within one wait of a few ms.
std::atomic<bool> g_stop{false};

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app("Forwards UDP on 127.0.0.1 to a port there, under chosen network conditions.", "tovrenix-relay");
    int listen = 0;
    int target = 0;
    double seconds = 0.0;
    RelayConditions conditions;
    // With 0, the socket binds any free port. The relay prints the bound port as its first line of
    // output, and a caller must read that line to know where to send.
    app.add_option("--listen", listen, "Listen on PORT (0: any free port, printed)")->check(CLI::Range(0, 65535));
    app.add_option("--to", target, "Forward to PORT")->required()->check(CLI::Range(1, 65535));
    // Milliseconds on each way: a delay of 80 makes a round trip through the relay about 160 ms.
    app.add_option("--delay", conditions.delayMs, "Delay each way, ms")->check(CLI::NonNegativeNumber);
    app.add_option("--jitter", conditions.jitterMs, "Jitter each way, ms")->check(CLI::NonNegativeNumber);
    app.add_option("--loss", conditions.loss, "Share of packets lost")->check(CLI::Range(0.0, 1.0));
    app.add_option("--duplicate", conditions.duplication, "Share of packets sent twice")->check(CLI::Range(0.0, 1.0));
    app.add_option("--reorder", conditions.reordering, "Share of packets held back one more delay")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--seed", conditions.seed, "Seed of the conditions' random draws");
    // Each --drop takes a single value, so several datagrams are chosen by repeating the option,
    // as in --drop 3 --drop 7.
    app.add_option("--drop", conditions.drop, "Drop datagram number N, counted from 1 over both ways (repeatable)")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->allow_extra_args(false);
    app.add_option("--hold", conditions.hold, "Hold datagram number N back one more delay (repeatable)")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->allow_extra_args(false);
    app.add_option("--seconds", seconds, "Stop after this long (0: when killed)")->check(CLI::NonNegativeNumber);
    // A returned status ends main with it; an empty optional lets the relay start.
    if (const std::optional<int> status = ParseCommandLine(app, argc, argv))
        return *status;
    UdpRelay relay(static_cast<std::uint16_t>(listen), static_cast<std::uint16_t>(target), conditions);
    // If either socket failed to open, the relay exits with 1 before printing any port.
    if (!relay.Ready())
        return 1;
    // The port is printed only once both sockets are bound, so a reader can send as soon as it
    // sees this line.
    std::printf("%u\n", relay.Port());
    std::fflush(stdout);
    // The handlers only set the flag; Run returns after its next wait.
    std::signal(SIGTERM, [](int) { g_stop = true; });
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::thread timer;
    // With 0 seconds there is no timer, and only a signal stops the relay.
    if (seconds > 0.0) {
        timer = std::thread([seconds] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            // Sleeps in 50 ms steps so that a stop from a signal also ends this thread quickly,
            // and the join below does not wait out the whole time.
            while (!g_stop && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            g_stop = true;
        });
    }
    relay.Run(g_stop);
    if (timer.joinable())
        timer.join();
    // The counts go to stderr so that stdout carries only the port.
    std::fprintf(stderr, "relay: forwarded %llu, dropped %llu\n", static_cast<unsigned long long>(relay.Forwarded()),
                 static_cast<unsigned long long>(relay.Dropped()));
    return 0;
}
