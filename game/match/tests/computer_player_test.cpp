/*
 * Drives ComputerControl directly on a Demo match and reads back what it did: the held piece's
 * velocity, whether a drop added a block, and whether the request time kept in the context moved.
 * The cases pin down which block is aimed at, how each axis is steered, when the piece is let go,
 * and how a player with no piece gets one and steers it at once.
 */
#include "game/match/tests/match_fixture.h"

namespace {

class ComputerPlayerTest : public MatchTest {
protected:
    // A Demo at frame 1000 whose left player holds a colour-2 piece at
    // (x, 20), dropped just now so that no drop can follow.
    Game& Holding(float x)
    {
        Game& g = Start(Demo);
        g.frame = 1000;
        g.held[0] = g.CreateBlock(2, 0.1f, 1.0f, 0.0f, x, 20.0f);
        g.lastDropFrame[0] = 1000;
        // The busy cases measure their 3000 ms from this time, by moving g.clock forward from it.
        context.lastComputerDrop[0] = g.clock;
        return g;
    }
};

TEST_F(ComputerPlayerTest, TargetIsTheLastBlockOfItsColourOnItsSide)
{
    Game& g = Holding(-10.0f);
    g.fill[0] = 50.0f;
    Block(2, -15.0f, -9.0f);
    Block(2, -5.0f, -9.0f);   // the target
    Block(2, 10.0f, -9.0f);   // other side
    Block(3, -18.0f, -9.0f);  // other colour
    g.ComputerControl(0);
    // Of the two colour-2 blocks on the left, the target is the later one at -5, right of and
    // below the piece at (-10, 20), hence +40 across and -40 down.
    EXPECT_EQ(g.held[0]->GetLinearVelocity(), b2Vec2(40.0f, -40.0f));
}

TEST_F(ComputerPlayerTest, SteersAtTheTarget)
{
    struct Case {
        const char* name;
        float targetX;
        float targetY;
        float fill;
        std::int32_t attack;
        std::uint32_t sinceClear;
        b2Vec2 velocity;
    };
    // Each axis is 40, -40 or 0. A gap of 0.8 counts as lined up. With fill at or under 30, no
    // attack of 32 and the last clear 100 frames back, only the sideways part is set; an attack of
    // 32 or a clear 59 frames back brings the downward part back.
    const Case cases[] = {
        {"lined up within 1", -10.8f, -9.0f, 50.0f, 0, 1000, b2Vec2(0.0f, -40.0f)},
        {"target left", -12.0f, -9.0f, 50.0f, 0, 1000, b2Vec2(-40.0f, -40.0f)},
        {"target right and above", -8.0f, 24.0f, 50.0f, 0, 1000, b2Vec2(40.0f, 40.0f)},
        {"calm half: sideways only", -14.0f, -9.0f, 20.0f, 0, 100, b2Vec2(-40.0f, 0.0f)},
        {"fill exactly 30", -14.0f, -9.0f, 30.0f, 0, 100, b2Vec2(-40.0f, 0.0f)},
        {"big attack due", -14.0f, -9.0f, 20.0f, 32, 100, b2Vec2(-40.0f, -40.0f)},
        {"chain running", -14.0f, -9.0f, 20.0f, 0, 59, b2Vec2(-40.0f, -40.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Holding(-10.0f);
        g.fill[0] = c.fill;
        g.attack[0] = c.attack;
        g.lastClearFrame[0] = g.frame - c.sinceClear;
        Block(2, c.targetX, c.targetY);
        g.ComputerControl(0);
        EXPECT_EQ(g.held[0]->GetLinearVelocity(), c.velocity);
    }
}

TEST_F(ComputerPlayerTest, DropsWhenQuietWithoutTargetOrAfterThreeSeconds)
{
    struct Case {
        const char* name;
        float fill;
        bool target;
        std::uint32_t framesSinceDrop;
        double msSinceRequest;
        bool placed;
        bool requestTimed;
    };
    // A quiet half drops on the 30th frame after the last drop, not the 29th. A busy half with a
    // target holds on until more than 3000 ms after the request; without a target it drops at once
    // and leaves the request time alone.
    const Case cases[] = {
        {"quiet, wait over", 20.0f, true, 30, 0.0, true, true},
        {"quiet, within the wait", 20.0f, true, 29, 0.0, false, true},
        {"busy with a target", 50.0f, true, 30, 2999.0, false, false},
        {"busy, 3000 ms passed", 50.0f, true, 30, 3001.0, true, true},
        {"busy, no target", 50.0f, false, 30, 0.0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Holding(-10.0f);
        g.fill[0] = c.fill;
        g.lastDropFrame[0] = g.frame - c.framesSinceDrop;
        const std::uint32_t requested = context.lastComputerDrop[0];
        g.clock += static_cast<std::uint32_t>(c.msSinceRequest);
        if (c.target)
            Block(2, -10.0f, -9.0f);
        const std::size_t before = g.blocks.size();
        g.ComputerControl(0);
        EXPECT_EQ(g.blocks.size(), before + (c.placed ? 1 : 0));
        EXPECT_EQ(context.lastComputerDrop[0], c.requestTimed ? g.clock : requested);
    }
}

TEST_F(ComputerPlayerTest, WithoutPieceTakesOneAndSteersAtOnce)
{
    Game& g = Start(Demo);
    g.frame = 1000;
    g.lastDropFrame[1] = 999;
    g.fill[1] = 50.0f;
    context.lastComputerDrop[1] = g.clock;
    g.ComputerControl(1);
    ASSERT_NE(g.held[1], nullptr);
    EXPECT_EQ(context.lastComputerDrop[1], g.clock);
    // No block of its colour yet: the drop that follows waits its 30 frames.
    EXPECT_EQ(g.blocks.size(), 1u);
    // A block of the held colour on the right half now gives the piece a target; the expected (40,
    // -40) means right and down.
    Block(KindOf(g.held[1]), 15.0f, -9.0f);
    g.ComputerControl(1);
    EXPECT_EQ(g.held[1]->GetLinearVelocity(), b2Vec2(40.0f, -40.0f));
}

}  // namespace
