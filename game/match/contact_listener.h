#pragma once
// Reports every new contact point of the world, one call per point, as the
// match rules expect: a face-to-face hit reports two points and a point that
// appears later in a resting contact reports too. Found in PreSolve from the
// manifolds' point states, so the rules see the speeds before the impact.
#include <box2d/box2d.h>

struct ContactPoint {
    b2Fixture* shape1 = nullptr;
    b2Fixture* shape2 = nullptr;
    b2Vec2 position{0.0f, 0.0f};
};

// user: the listener's user pointer.
using ContactCallback = void (*)(void* user, const ContactPoint* point);

class MyContactListener : public b2ContactListener {
public:
    void* user = nullptr;
    ContactCallback onAdd = nullptr;
    ContactCallback onPersist = nullptr;
    ContactCallback onRemove = nullptr;

    // Runs inside the world step: the callbacks must not create or destroy bodies.
    // onRemove hears of points lost while the pair still touches; a pair that
    // stops touching altogether reports nothing.
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
};
