#include <gtest/gtest.h>

#include <vector>

#include "game/match/contact_listener.h"

namespace {

std::vector<ContactPoint> added;
int persisted = 0;

void RecordAdd(void*, const ContactPoint* point) { added.push_back(*point); }
void CountPersist(void*, const ContactPoint*) { ++persisted; }

// A tilted box dropped on a floor: the corner lands first; the other corner
// touches only later, while the pair already touches, and is reported then.
TEST(ContactListenerTest, ReportsEachPointAsItAppears)
{
    added.clear();
    persisted = 0;
    b2World world(b2Vec2(0.0f, -40.0f));
    MyContactListener listener;
    listener.onAdd = &RecordAdd;
    listener.onPersist = &CountPersist;
    world.SetContactListener(&listener);

    b2BodyDef floorDef;
    b2Body* floor = world.CreateBody(&floorDef);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(20.0f, 1.0f);
    floor->CreateFixture(&floorShape, 0.0f);

    b2BodyDef boxDef;
    boxDef.type = b2_dynamicBody;
    boxDef.position.Set(0.0f, 3.0f);
    boxDef.angle = 0.3f;
    b2Body* box = world.CreateBody(&boxDef);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(1.0f, 1.0f);
    box->CreateFixture(&boxShape, 2.0f);

    for (int step = 0; step < 120; ++step)
        world.Step(1.0f / 60.0f, 10, 10);
    ASSERT_GE(added.size(), 2u);
    EXPECT_GT(persisted, 0);
    for (const ContactPoint& point : added) {
        EXPECT_TRUE((point.shape1->GetBody() == floor) != (point.shape2->GetBody() == floor));
        // Midway between the touching surfaces: on the floor's top face.
        EXPECT_NEAR(point.position.y, 1.0f, 0.05f);
    }
    // The lower corner lands first, the other one last, once the box lies flat.
    EXPECT_LT(added.front().position.x, -0.3f);
    EXPECT_GT(added.back().position.x, 0.5f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 0.01f);
}

}  // namespace
