// tovrenix-map-port: asks the router for a UDP port as the game's host does,
// for the test against a real router. Prints "RESULT WHAT [ADDRESS:PORT]" and
// the waiting screen's lines, holds the mapping until standard input closes,
// then lets it go and quits, as the game does: the removal is waited for at
// exit.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "game/net/port_mapping.h"

namespace {

const char* Name(MappingResult result)
{
    switch (result) {
    case MappingResult::Working:
        return "WORKING";
    case MappingResult::Mapped:
        return "MAPPED";
    case MappingResult::NoRouter:
        return "NO_ROUTER";
    case MappingResult::Refused:
        return "REFUSED";
    case MappingResult::TimedOut:
        return "TIMED_OUT";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tovrenix-map-port PORT LIMIT_MS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int limitMs = std::atoi(argv[2]);
    if (port < 1 || port > 65535 || limitMs < 1) {
        std::fprintf(stderr, "tovrenix-map-port: a port of 1..65535 and a limit above 0 ms\n");
        return 2;
    }
    {
        PortMapping mapping(static_cast<std::uint16_t>(port), RouterMethods(), std::chrono::milliseconds(limitMs));
        MappingResult result;
        while ((result = mapping.Result()) == MappingResult::Working)
            FinishPortMappingWork(std::chrono::milliseconds(10));
        const std::string external = mapping.External();
        std::printf("RESULT %s%s\n%s\n", Name(result), external.empty() ? "" : (" " + external).c_str(),
                    mapping.StatusText().c_str());
        std::fflush(stdout);
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
    }
    std::printf("LEFT\n");
    return 0;
}
