// tovrenix-relay: forwards UDP between a port of 127.0.0.1 and a target port
// there, with delay, jitter, loss, duplication and reordering, for tests and
// benchmarks of online play. Prints the port it listens on, then runs until
// killed or for --seconds.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/relay/relay.h"

namespace {

std::atomic<bool> g_stop{false};

void Usage()
{
    std::fprintf(stderr,
                 "usage: tovrenix-relay --to PORT [--listen PORT] [--delay MS] [--jitter MS] [--loss SHARE]\n"
                 "       [--duplicate SHARE] [--reorder SHARE] [--seed N] [--seconds N]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    long listen = 0;
    long target = -1;
    double seconds = 0.0;
    RelayConditions conditions;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc)
            Usage();
        const char* name = argv[i];
        const char* value = argv[++i];
        if (!std::strcmp(name, "--listen"))
            listen = std::atol(value);
        else if (!std::strcmp(name, "--to"))
            target = std::atol(value);
        else if (!std::strcmp(name, "--delay"))
            conditions.delayMs = std::atof(value);
        else if (!std::strcmp(name, "--jitter"))
            conditions.jitterMs = std::atof(value);
        else if (!std::strcmp(name, "--loss"))
            conditions.loss = std::atof(value);
        else if (!std::strcmp(name, "--duplicate"))
            conditions.duplication = std::atof(value);
        else if (!std::strcmp(name, "--reorder"))
            conditions.reordering = std::atof(value);
        else if (!std::strcmp(name, "--seed"))
            conditions.seed = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
        else if (!std::strcmp(name, "--seconds"))
            seconds = std::atof(value);
        else
            Usage();
    }
    if (listen < 0 || listen > 65535 || target < 1 || target > 65535)
        Usage();
    UdpRelay relay(static_cast<std::uint16_t>(listen), static_cast<std::uint16_t>(target), conditions);
    if (!relay.Ready())
        return 1;
    std::printf("%u\n", relay.Port());
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { g_stop = true; });
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::thread timer;
    if (seconds > 0.0) {
        timer = std::thread([seconds] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!g_stop && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            g_stop = true;
        });
    }
    relay.Run(g_stop);
    if (timer.joinable())
        timer.join();
    std::fprintf(stderr, "relay: forwarded %llu, dropped %llu\n", static_cast<unsigned long long>(relay.Forwarded()),
                 static_cast<unsigned long long>(relay.Dropped()));
    return 0;
}
