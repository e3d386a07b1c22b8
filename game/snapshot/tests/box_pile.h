#pragma once
// A pile of boxes of mixed sizes poured into an open container, built in a
// world arena. As the game's blocks do, each box's fixture carries user data:
// a small kind, or, for every odd box, a pointer to the box made just before
// it. The contact listener follows those pointers, so a stale one shows in the
// hash.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "game/snapshot/world_arena.h"

// Counts the contacts begun in one frame and sums the heights of the boxes
// that touching fixtures point to.
class ContactCounter : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override
    {
        ++begun;
        for (const b2Fixture* fixture : {contact->GetFixtureA(), contact->GetFixtureB()}) {
            const std::uintptr_t data = const_cast<b2Fixture*>(fixture)->GetUserData().pointer;
            if (data > MAX_KIND)
                partnerHeights += reinterpret_cast<const b2Body*>(data)->GetPosition().y;
        }
    }

    static constexpr std::uintptr_t MAX_KIND = 4096;
    std::uint32_t begun = 0;
    float partnerHeights = 0.0f;
};

struct BoxPile {
    std::vector<b2Body*> boxes;
    std::uint32_t seed = 1;
};

// Deterministic on every build, unlike the standard distributions.
inline float NextUnit(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
}

inline b2Body* AddBox(b2World& world, BoxPile& pile, float x, float y)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x, y);
    def.angle = NextUnit(pile.seed) * 3.0f;
    def.linearDamping = 0.9f;
    def.angularDamping = 0.9f;
    b2Body* body = world.CreateBody(&def);

    b2PolygonShape shape;
    shape.SetAsBox(0.35f + NextUnit(pile.seed) * 0.9f, 0.35f + NextUnit(pile.seed) * 0.9f);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.density = 1.0f + NextUnit(pile.seed);
    fixture.friction = 0.3f;
    fixture.restitution = 0.3f;
    const std::size_t index = pile.boxes.size();
    fixture.userData.pointer = index % 2 ? reinterpret_cast<std::uintptr_t>(pile.boxes[index - 1]) : 1 + index % 4;
    body->CreateFixture(&fixture);
    pile.boxes.push_back(body);
    return body;
}

// A container 30 wide and the boxes in rows above it, falling under the
// game's gravity. The arena must be current.
inline void BuildBoxPile(WorldArena& arena, BoxPile& pile, ContactCounter& counter, int boxes, std::uint32_t seed)
{
    b2World* world = arena.CreateWorld(b2Vec2(0.0f, -40.0f));
    world->SetAllowSleeping(false);
    world->SetContactListener(&counter);

    b2BodyDef def;
    b2Body* container = world->CreateBody(&def);
    b2PolygonShape wall;
    wall.SetAsBox(16.0f, 1.0f, b2Vec2(0.0f, -1.0f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(1.0f, 60.0f, b2Vec2(-16.0f, 60.0f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(1.0f, 60.0f, b2Vec2(16.0f, 60.0f), 0.0f);
    container->CreateFixture(&wall, 0.0f);

    pile.seed = seed;
    for (int i = 0; i < boxes; ++i)
        AddBox(*world, pile, -12.5f + 2.5f * static_cast<float>(i % 11), 4.0f + 3.0f * static_cast<float>(i / 11));
}

inline void StepPile(b2World& world)
{
    world.Step(1.0f / 60.0f, 8, 3);
}

inline std::uint64_t MixBytes(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// Every body's position, angle and velocities, the world's contacts, and what
// the listener saw this frame; the listener starts the next frame afresh.
inline std::uint64_t HashFrame(const b2World& world, ContactCounter& counter)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        const float state[6] = {body->GetPosition().x, body->GetPosition().y, body->GetAngle(),
            body->GetLinearVelocity().x, body->GetLinearVelocity().y, body->GetAngularVelocity()};
        hash = MixBytes(hash, state, sizeof state);
    }
    const std::int32_t contacts = world.GetContactCount();
    hash = MixBytes(hash, &contacts, sizeof contacts);
    hash = MixBytes(hash, &counter.begun, sizeof counter.begun);
    hash = MixBytes(hash, &counter.partnerHeights, sizeof counter.partnerHeights);
    counter.begun = 0;
    counter.partnerHeights = 0.0f;
    return hash;
}

// Steps the world n times, hashing each frame. The arena must be current.
inline std::vector<std::uint64_t> RunFrames(b2World& world, ContactCounter& counter, int n)
{
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < n; ++i) {
        StepPile(world);
        hashes.push_back(HashFrame(world, counter));
    }
    return hashes;
}
