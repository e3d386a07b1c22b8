#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>

#include "game/snapshot/tests/box_pile.h"
#include "game/snapshot/world_arena.h"

namespace {

constexpr int BOXES = 300;

// A pile in an arena of its own, with the state a game keeps beside its
// world: the list of its bodies, saved together with the arena.
struct Pile {
    explicit Pile(std::uint32_t seed)
    {
        CurrentArena current(arena);
        BuildBoxPile(arena, pile, counter, BOXES, seed);
    }

    std::vector<std::uint64_t> Run(int frames)
    {
        CurrentArena current(arena);
        return RunFrames(*arena.World(), counter, frames);
    }

    void Save()
    {
        ASSERT_TRUE(arena.Save(snapshot));
        savedPile = pile;
    }

    void Restore()
    {
        ASSERT_TRUE(arena.Restore(snapshot));
        pile = savedPile;
    }

    WorldArena arena;
    ContactCounter counter;
    BoxPile pile;
    WorldSnapshot snapshot;
    BoxPile savedPile;
};

std::vector<std::uint64_t> Alone(std::uint32_t seed, int frames)
{
    Pile solo(seed);
    return solo.Run(frames);
}

// Saves while the boxes fall, pile up and come to rest: the n frames after a
// restore are the n frames after the save, bit for bit.
TEST(WorldSnapshot, FramesAfterARestoreRepeatTheFramesAfterTheSave)
{
    constexpr int N = 60;
    Pile pile(1);
    int frame = 0;
    for (int k : {0, 1, 70, 200, 450}) {
        pile.Run(k - frame);
        pile.Save();
        const auto first = pile.Run(N);
        pile.Restore();
        ASSERT_EQ(pile.arena.UsedBytes(), pile.snapshot.bytes.size());
        const auto again = pile.Run(N);
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(again[i], first[i]) << "saved at frame " << k << ", differs " << i + 1 << " frames on";
        frame = k + N;
    }
    b2World* world = pile.arena.World();
    EXPECT_GT(world->GetContactCount(), BOXES) << "the pile should be at rest in contact";
}

// A save and a restore at every frame leave no trace, and nor does a frame
// stepped and then taken back, as a rollback does.
TEST(WorldSnapshot, SavingAndRollingBackEveryFrameChangesNothing)
{
    constexpr int FRAMES = 300;
    const auto alone = Alone(2, FRAMES);

    Pile pile(2);
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < FRAMES; ++i) {
        pile.Save();
        if (i % 2)
            pile.Run(1);
        pile.Restore();
        hashes.push_back(pile.Run(1)[0]);
    }
    EXPECT_EQ(hashes, alone);
}

// Since the save, bodies came and went, the tree and the arena grew: the
// restore still brings back the saved world and its future.
TEST(WorldSnapshot, RestoresOverAWorldThatCreatedAndDestroyedBodies)
{
    constexpr int N = 90;
    Pile pile(3);
    pile.Run(120);
    pile.Save();
    const int bodies = pile.arena.World()->GetBodyCount();
    const auto first = pile.Run(N);
    pile.Restore();

    {
        CurrentArena current(pile.arena);
        b2World& world = *pile.arena.World();
        // Only odd boxes: no other box points to them.
        for (std::size_t i = 1; i < pile.pile.boxes.size(); i += 4)
            world.DestroyBody(pile.pile.boxes[i]);
        for (int i = 0; i < 260; ++i)
            AddBox(world, pile.pile, -12.0f + 2.4f * static_cast<float>(i % 11), 120.0f + 2.5f * static_cast<float>(i / 11));
    }
    const std::size_t grown = pile.arena.UsedBytes();
    pile.Run(40);
    EXPECT_GT(grown, pile.snapshot.bytes.size());

    pile.Restore();
    b2World& world = *pile.arena.World();
    EXPECT_EQ(world.GetBodyCount(), bodies);
    std::size_t listed = 0;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
        listed += std::count(pile.pile.boxes.begin(), pile.pile.boxes.end(), body);
    EXPECT_EQ(listed, pile.pile.boxes.size()) << "the bodies the game kept are the world's again";
    EXPECT_EQ(pile.Run(N), first);
}

// Two worlds in one process, stepped in turn, each saved and rolled back on
// its own: each plays as it does alone.
TEST(WorldSnapshot, TwoArenasSteppedInTurnMatchTheirSoloRuns)
{
    constexpr int FRAMES = 240;
    const auto aloneA = Alone(4, FRAMES);
    const auto aloneB = Alone(5, FRAMES);

    Pile a(4);
    Pile b(5);
    std::vector<std::uint64_t> hashesA;
    std::vector<std::uint64_t> hashesB;
    for (int i = 0; i < FRAMES; ++i) {
        if (i % 7 == 0) {
            a.Save();
            b.Save();
        }
        hashesA.push_back(a.Run(1)[0]);
        hashesB.push_back(b.Run(1)[0]);
        if (i % 7 == 3) {
            // Both go back to their last save and run forward again, in the
            // opposite order.
            b.Restore();
            a.Restore();
            const int back = i % 7 + 1;
            hashesA.resize(hashesA.size() - back);
            hashesB.resize(hashesB.size() - back);
            for (int j = 0; j < back; ++j) {
                hashesB.push_back(b.Run(1)[0]);
                hashesA.push_back(a.Run(1)[0]);
            }
        }
    }
    EXPECT_EQ(hashesA, aloneA);
    EXPECT_EQ(hashesB, aloneB);
    EXPECT_NE(aloneA, aloneB);
}

TEST(WorldSnapshot, ASnapshotBelongsToItsArena)
{
    const auto alone = Alone(6, 6);
    Pile a(6);
    Pile b(6);
    a.Save();
    b.Run(5);
    EXPECT_EQ(b.arena.Restore(a.snapshot), 0);
    EXPECT_EQ(b.Run(1)[0], alone[5]) << "the refused restore changed b";
}

// A world that outgrows its arena still runs, on malloc's memory, but no
// longer claims to be saved whole.
TEST(WorldSnapshot, AFullArenaRefusesToSave)
{
    WorldArena arena(192 * 1024);
    ContactCounter counter;
    BoxPile pile;
    WorldSnapshot snapshot;
    {
        CurrentArena current(arena);
        ASSERT_NE(arena.CreateWorld(b2Vec2(0.0f, -40.0f)), nullptr);
        EXPECT_TRUE(arena.Save(snapshot));
        for (int i = 0; i < 400; ++i)
            AddBox(*arena.World(), pile, static_cast<float>(i % 20), static_cast<float>(i / 20));
        RunFrames(*arena.World(), counter, 5);
    }
    EXPECT_TRUE(arena.Overflowed());
    EXPECT_FALSE(arena.Owns(pile.boxes.back()));
    EXPECT_EQ(arena.Save(snapshot), 0);
}

}  // namespace
