#pragma once
// What tovrenix-sim was asked to do.
#include <cstdint>
#include <string>
#include <vector>

#include "game/match/game.h"

// A picture to save once this many updates have run.
struct Shot {
    long update = 0;
    std::string file;
};

struct Options {
    int mode = Demo;
    std::uint32_t seed = 1;
    long updates = 3600;
    bool startKeys[OPTION_KEY_COUNT] = {};  // held as the match starts
    int iterations = -1;
    bool cpuLeft = false;
    bool cpuRight = false;
    bool colourMarks = false;
    std::string workdir;
    std::vector<Shot> shots;
    std::string record;  // the replay file to write
    std::string replay;  // the replay file to play instead of a new match
    int hostPort = -1;       // online: wait for a player on this port
    std::string join;        // online: join ADDRESS:PORT
    bool randomInput = false;
    std::uint32_t inputSeed = 0;  // online: the local player's seeded key pattern
    bool lockstep = false;        // online: wait for the other's input instead of rolling back
};
