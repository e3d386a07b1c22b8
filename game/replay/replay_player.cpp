#include "game/replay/replay_player.h"

#include "game/match/game.h"
#include "game/replay/frame_input.h"
#include "game/replay/start_state.h"

ReplayPlayer::ReplayPlayer(const Replay& replay) : replay(replay), reader(replay) {}

ReplayPlayer::~ReplayPlayer()
{
    StopFeeding();
}

Game& ReplayPlayer::Start()
{
    RestoreStartState(replay.start);
    game = std::make_unique<Game>();
    game->Init(replay.start.mode);
    RestoreMatchStart(replay.start, *game);
    return *game;
}

void ReplayPlayer::Check(std::uint64_t expected, std::uint64_t bits)
{
    if (divergedAfter >= 0)
        return;
    if (((HashBodies(*game->world) ^ expected) & bits) == 0)
        lastAgreed = updatesDone;
    else
        divergedAfter = updatesDone;
}

bool ReplayPlayer::Step()
{
    if (finished)
        return false;
    std::optional<std::uint32_t> checkpoint;
    const bool update = reader.NextFrame(checkpoint);
    if (checkpoint)
        Check(*checkpoint, 0xFFFFFFFF);
    FeedFrameInput(reader.Input(), game.get());
    if (!update) {
        Check(replay.finalHash, ~std::uint64_t{0});
        StopFeeding();
        finished = true;
        return false;
    }
    game->Update();
    ++updatesDone;
    return true;
}
