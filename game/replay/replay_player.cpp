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

void ReplayPlayer::Check(std::uint64_t expected)
{
    if (divergedAfter >= 0)
        return;
    if (HashBodies(*game->world) == expected)
        lastAgreed = updatesDone;
    else
        divergedAfter = updatesDone;
}

bool ReplayPlayer::Step()
{
    if (finished)
        return false;
    std::optional<std::uint64_t> checkpoint;
    const bool update = reader.NextFrame(checkpoint);
    if (checkpoint)
        Check(*checkpoint);
    FeedFrameInput(reader.Input(), game.get());
    if (!update) {
        Check(replay.finalHash);
        StopFeeding();
        finished = true;
        return false;
    }
    game->Update();
    ++updatesDone;
    return true;
}
