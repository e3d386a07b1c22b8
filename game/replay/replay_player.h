#pragma once
// Plays a replay into a match of its own: restores the start state, feeds
// every frame's input and checks the world against each stored hash.
#include <cstdint>
#include <memory>

#include "game/replay/replay_file.h"

class Game;

class ReplayPlayer {
public:
    // replay must outlive the player.
    explicit ReplayPlayer(const Replay& replay);
    ~ReplayPlayer();

    // Restores the start state and starts the match; call once, first.
    Game& Start();
    // One frame: the hash due now is checked, the frame's input fed, the
    // Update run. False at the end: the trailing input was fed, the final
    // hash checked, and no Update ran.
    bool Step();

    Game& Match() { return *game; }
    std::uint32_t UpdatesDone() const { return updatesDone; }
    // The update count after which the world first differed from the
    // recording, -1 while it never did; and the last count where it agreed.
    std::int64_t DivergedAfter() const { return divergedAfter; }
    std::uint32_t LastAgreed() const { return lastAgreed; }

private:
    // Compares the world's hash with expected in the given bits.
    void Check(std::uint64_t expected, std::uint64_t bits);

    const Replay& replay;
    ReplayReader reader;
    std::unique_ptr<Game> game;
    std::uint32_t updatesDone = 0;
    std::int64_t divergedAfter = -1;
    std::uint32_t lastAgreed = 0;
    bool finished = false;
};
