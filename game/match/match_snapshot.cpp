/*
 * Saves and restores a whole match. SaveMatch copies the arena's world bytes, the Game's
 * MatchState values and its context into the snapshot, and RestoreMatch writes the same three
 * parts back.
 */
#include "game/match/match_snapshot.h"

namespace {

template <typename T>
std::size_t ListBytes(const T& list)
{
    // Counts the elements' own size, not spare capacity.
    return list.size() * sizeof(typename T::value_type);
}

}  // namespace

std::size_t MatchSnapshot::Bytes() const
{
    std::size_t bytes = sizeof *this + world.bytes.size() + ListBytes(state.blocks) + ListBytes(state.bombs) +
                        ListBytes(state.doomed) + ListBytes(state.effects);
    for (int p = 0; p < 2; ++p)
        bytes += ListBytes(state.splitPoints[p]) + ListBytes(state.kindFeed[p]);
    return bytes;
}

int SaveMatch(const Game& game, MatchSnapshot& snapshot)
{
    // Refuses a world made outside the arena, as BuildWorld makes when the arena gives none.
    if (!game.world || game.world != game.arena.World() || !game.arena.Save(snapshot.world))
        return 0;
    snapshot.state = game;
    snapshot.context = game.context;
    return 1;
}

int RestoreMatch(Game& game, const MatchSnapshot& snapshot)
{
    if (!game.arena.Restore(snapshot.world))
        return 0;
    // Only the MatchState part is assigned, so the Game's other members keep their values.
    static_cast<MatchState&>(game) = snapshot.state;
    game.context = snapshot.context;
    return 1;
}
