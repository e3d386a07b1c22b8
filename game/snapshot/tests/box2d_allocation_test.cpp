// Box2D's shared library must reach our b2Alloc_Default and b2Free_Default
// for the world's memory to land in an arena at all.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "game/snapshot/world_arena.h"

namespace {

b2Body* AddSquare(b2World& world, float x, float y)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&shape, 1.0f);
    return body;
}

// The world object comes from operator new here, so every block the arena
// counts was asked for by the library's own code: its allocators, its tree.
TEST(Box2DAllocation, TheLibraryAllocatesThroughOurFunctions)
{
    WorldArena arena(1 << 20);
    ASSERT_TRUE(arena.Ready());
    std::unique_ptr<b2World> world;
    std::vector<b2Body*> bodies;
    {
        CurrentArena current(arena);
        world = std::make_unique<b2World>(b2Vec2(0.0f, -10.0f));
        EXPECT_GT(arena.LiveBlocks(), 0u) << "the world's constructor allocated elsewhere";
        const std::size_t atStart = arena.LiveBlocks();
        for (int i = 0; i < 200; ++i)
            bodies.push_back(AddSquare(*world, 1.1f * static_cast<float>(i % 20), 1.1f * static_cast<float>(i / 20)));
        world->Step(1.0f / 60.0f, 8, 3);
        EXPECT_GT(arena.LiveBlocks(), atStart);
    }
    for (const b2Body* body : bodies) {
        ASSERT_TRUE(arena.Owns(body));
        ASSERT_TRUE(arena.Owns(body->GetFixtureList()));
    }
    // Destroyed with no arena current: each block still goes home.
    world.reset();
    EXPECT_EQ(arena.LiveBlocks(), 0u);
}

TEST(Box2DAllocation, WithoutACurrentArenaWorldsUseTheHeap)
{
    WorldArena arena(1 << 20);
    b2World world(b2Vec2(0.0f, -10.0f));
    const b2Body* body = AddSquare(world, 0.0f, 0.0f);
    EXPECT_FALSE(arena.Owns(body));
    EXPECT_EQ(arena.LiveBlocks(), 0u);
}

// Each block goes back to the arena that holds it, whichever is current.
TEST(Box2DAllocation, FreeFindsTheOwningArena)
{
    WorldArena a(1 << 20);
    WorldArena b(1 << 20);
    void* fromA;
    void* fromB;
    void* fromHeap = b2Alloc(100);
    {
        CurrentArena current(a);
        fromA = b2Alloc(5000);
        {
            CurrentArena inner(b);
            fromB = b2Alloc(5000);
        }
        EXPECT_TRUE(a.Owns(b2Alloc(64))) << "the outer arena is current again";
    }
    ASSERT_TRUE(a.Owns(fromA));
    ASSERT_TRUE(b.Owns(fromB));
    ASSERT_FALSE(a.Owns(fromHeap) || b.Owns(fromHeap));
    const std::size_t usedA = a.UsedBytes();
    {
        CurrentArena current(b);
        b2Free(fromA);
        b2Free(fromHeap);
    }
    EXPECT_EQ(a.LiveBlocks(), 1u);
    EXPECT_EQ(b.LiveBlocks(), 1u);
    {
        CurrentArena current(a);
        EXPECT_EQ(b2Alloc(5000), fromA) << "the block freed from b is free in a";
    }
    EXPECT_EQ(a.UsedBytes(), usedA);
}

TEST(Box2DAllocation, ArenasBeyondTheLimitSayTheyAreNotReady)
{
    std::vector<std::unique_ptr<WorldArena>> arenas;
    for (int i = 0; i < WorldArena::MAX_ARENAS; ++i) {
        arenas.push_back(std::make_unique<WorldArena>(1 << 20));
        ASSERT_TRUE(arenas.back()->Ready());
    }
    WorldArena extra(1 << 20);
    EXPECT_FALSE(extra.Ready());
    EXPECT_EQ(extra.CreateWorld(b2Vec2(0.0f, -10.0f)), nullptr);
    WorldSnapshot snapshot;
    EXPECT_EQ(extra.Save(snapshot), 0);
    arenas.pop_back();
    WorldArena next(1 << 20);
    EXPECT_TRUE(next.Ready()) << "a slot comes back when its arena dies";
}

}  // namespace
