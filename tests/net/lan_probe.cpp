// tovrenix-lan-probe: the game's discovery of games on this network, alone,
// for the test across network namespaces. Runs until standard input closes
// (or, browsing, until LIMIT_MS), stamping each line with CLOCK_MONOTONIC in
// milliseconds so that the two sides' lines can be compared.
//   announce NAME GAME_PORT BUILD_ID  prints "LISTENING ms" (or "SILENT ms"),
//                                     then "LEFT ms" once it stopped answering
//   browse LIMIT_MS                   prints "FOUND ms NAME ADDRESS PORT BUILD_ID"
//                                     and "GONE ms NAME ADDRESS PORT" as games come and go
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "game/net/lan_discovery.h"

namespace {

// Often enough that a list on screen would look no slower.
constexpr int SERVICE_EVERY_MS = 10;

std::uint64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// Waits up to SERVICE_EVERY_MS for standard input; false once it closed.
bool InputOpen()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, SERVICE_EVERY_MS) <= 0)
        return true;
    char byte;
    return read(STDIN_FILENO, &byte, 1) > 0;
}

void Say(const char* what, const LanGame& game, bool withBuild)
{
    std::printf("%s %llu %s %s %u%s%s\n", what, static_cast<unsigned long long>(MonotonicMs()), game.name.c_str(),
                game.address.c_str(), game.port, withBuild ? " " : "", withBuild ? game.buildId.c_str() : "");
    std::fflush(stdout);
}

int Announce(const std::string& name, int port, const std::string& buildId)
{
    LanAnnouncer announcer(name, static_cast<std::uint16_t>(port), buildId);
    std::printf("%s %llu\n", announcer.Listening() ? "LISTENING" : "SILENT",
                static_cast<unsigned long long>(MonotonicMs()));
    std::fflush(stdout);
    while (InputOpen())
        announcer.Service();
    return 0;
}

int Browse(std::uint64_t limitMs)
{
    LanBrowser browser;
    std::vector<LanGame> shown;
    const std::uint64_t end = MonotonicMs() + limitMs;
    while (MonotonicMs() < end && InputOpen()) {
        browser.Service(static_cast<std::uint32_t>(MonotonicMs()));
        const std::vector<LanGame>& games = browser.Games();
        for (const LanGame& game : games)
            if (std::find(shown.begin(), shown.end(), game) == shown.end())
                Say("FOUND", game, true);
        for (const LanGame& game : shown)
            if (std::find(games.begin(), games.end(), game) == games.end())
                Say("GONE", game, false);
        shown = games;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "announce" && argc == 5) {
        const int port = std::atoi(argv[3]);
        if (port >= 1 && port <= 65535) {
            Announce(argv[2], port, argv[4]);
            std::printf("LEFT %llu\n", static_cast<unsigned long long>(MonotonicMs()));
            return 0;
        }
    }
    if (mode == "browse" && argc == 3)
        return Browse(std::strtoull(argv[2], nullptr, 10));
    std::fprintf(stderr, "usage: tovrenix-lan-probe announce NAME GAME_PORT BUILD_ID | browse LIMIT_MS\n");
    return 2;
}
