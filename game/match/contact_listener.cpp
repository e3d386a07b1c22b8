/*
 * Turns Box2D's pre-solve callback into per-point reports. The point states from the old and new
 * manifolds pick which of onAdd, onPersist or onRemove hears each point. A world manifold for the
 * positions is built only when some callback will use it.
 */
#include "game/match/contact_listener.h"

namespace {

void Report(ContactCallback callback, void* user, b2Contact* contact, const b2WorldManifold& where, int index)
{
    // The point lives on the stack, so a callback must copy whatever it keeps past the call.
    const ContactPoint point{contact->GetFixtureA(), contact->GetFixtureB(), where.points[index]};
    callback(user, &point);
}

b2WorldManifold WorldManifoldOf(const b2Manifold& manifold, const b2Contact* contact)
{
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold where;
    where.Initialize(&manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                     b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    return where;
}

}  // namespace

void MyContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
{
    const b2Manifold* manifold = contact->GetManifold();
    b2PointState oldStates[b2_maxManifoldPoints];
    b2PointState newStates[b2_maxManifoldPoints];
    // Matches points by their ids: a new id is an add, a kept id persists, an id gone from the new
    // manifold is a remove.
    b2GetPointStates(oldStates, newStates, oldManifold, manifold);

    // Positions are worked out only when someone listens to the point.
    bool wanted = false;
    for (int i = 0; i < manifold->pointCount; ++i) {
        wanted |= (newStates[i] == b2_addState && onAdd) || (newStates[i] == b2_persistState && onPersist);
    }
    if (wanted) {
        const b2WorldManifold where = WorldManifoldOf(*manifold, contact);
        for (int i = 0; i < manifold->pointCount; ++i) {
            if (newStates[i] == b2_addState && onAdd)
                Report(onAdd, user, contact, where, i);
            else if (newStates[i] == b2_persistState && onPersist)
                Report(onPersist, user, contact, where, i);
        }
    }

    if (!onRemove)
        return;
    // The old manifold's local points placed with the bodies' current transforms, so removed
    // points are reported where the bodies are now.
    const b2WorldManifold before = WorldManifoldOf(*oldManifold, contact);
    for (int i = 0; i < oldManifold->pointCount; ++i) {
        if (oldStates[i] == b2_removeState)
            Report(onRemove, user, contact, before, i);
    }
}
