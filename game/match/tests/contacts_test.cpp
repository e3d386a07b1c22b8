/*
 * Tests how blocks act on one another: which same-colour pairs clear on contact, what held pieces,
 * paint and colour-blast specials do, how blasts push, destroy and split garbage, when timed bombs
 * go off, and what special blocks spawn. Most cases build a TwoPlayers match with Block, then
 * either step the world or call HandleContact, ApplyBlast, BlastEveryBlock, TickBombs or
 * SpawnSpecialBlock directly, and read the counters, lists and velocities left behind. Blocks left
 * of x 0 count for side 0, those right of it for side 1.
 */
#include <cmath>
#include <vector>

#include "game/match/rule_draws.h"
#include "game/match/tests/match_fixture.h"

namespace {

struct PairCase {
    const char* name;
    std::int64_t kindA;
    std::int64_t kindB;
    float speed;
    bool cleared;
};

class ContactTest : public MatchTest {};

// Two blocks face to face in the air on the left half; the second one moves into the first.
TEST_F(ContactTest, PairClearsOnlyWhenSameColourMeetsAtSpeed)
{
    // A pair clears only with the same colour at a speed of at least 40: 39.9 leaves it, 40.0
    // clears it. Grey and colour-0 pairs never clear, even at 80, and a paint special counts as
    // its colour.
    const PairCase cases[] = {
        {"colour 2 at 39.9", 2, 2, 39.9f, false},
        {"colour 2 at 40.0", 2, 2, 40.0f, true},
        {"grey against grey", Grey, Grey, 80.0f, false},
        {"colourless pair", 0, 0, 80.0f, false},
        {"different colours", 1, 2, 80.0f, false},
        {"paint special against its colour", PaintSpecial + 3, 3, 40.0f, true},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Start(TwoPlayers);
        Block(c.kindA, -10.0f, 10.0f);
        Block(c.kindB, -12.0f, 10.0f, b2Vec2(c.speed, 0.0f));
        Step();
        if (c.cleared) {
            EXPECT_TRUE(g.blocks.empty());
            EXPECT_EQ(g.clearedCount[0], 2);
            // clearedKinds keeps one bit per cleared colour, the bit at the colour's index.
            EXPECT_EQ(g.clearedKinds[0], 1u << ColourOf(c.kindB));
            // One burst per cleared block; the pair's second contact point finds nothing left.
            EXPECT_EQ(g.effects.size(), 2u * 8u);
        } else {
            EXPECT_EQ(g.blocks.size(), 2u);
            EXPECT_EQ(g.clearedCount[0], 0);
            EXPECT_TRUE(g.effects.empty());
        }
    }
}

TEST_F(ContactTest, ColourBlockAgainstWallNeverClears)
{
    Game& g = Start(TwoPlayers);
    // Thrown into the left wall at 80, twice the clearing speed, and still nothing clears.
    Block(3, -19.0f, 10.0f, b2Vec2(-80.0f, 0.0f));
    Step();
    EXPECT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(g.clearedCount[0], 0);
}

// A face-to-face hit reports two points: the held piece scores two hits and
// sets off two blasts, and both cleared blocks count on the side they lie on.
TEST_F(ContactTest, HeldPieceHitCountsEveryContactPoint)
{
    Game& g = Start(TwoPlayers);
    g.frame = 500;
    Block(2, -10.0f, 10.0f);
    g.held[0] = g.CreateBlock(2, 0.1f, 1.0f, 0.0f, -12.0f, 10.0f);
    g.held[0]->SetLinearVelocity(b2Vec2(40.0f, 0.0f));
    // Stands behind the held piece, away from the hit, so any push it gets to the left comes from
    // the blasts.
    b2Body* bystander = Block(3, -16.0f, 10.0f);
    Step();
    EXPECT_EQ(g.held[0], nullptr);
    EXPECT_EQ(g.hitCount[0], 2);
    EXPECT_EQ(g.clearedCount[0], 2);
    // The hit count and the clear frame both go to player 0, whose piece it was.
    EXPECT_EQ(g.lastClearFrame[0], 500u);
    ASSERT_EQ(g.blocks.size(), 1u);
    // Flung away from the hit, far faster than gravity alone would move it.
    EXPECT_LT(bystander->GetLinearVelocity().x, -20.0f);
}

TEST_F(ContactTest, PaintTurnsGreyOnTheContactSideOnly)
{
    Start(TwoPlayers);
    b2Body* leftGrey = Block(Grey, -16.0f, -9.0f);
    b2Body* rightGrey = Block(Grey, 10.0f, -9.0f);
    Block(1, -10.0f, 10.0f);
    Block(PaintSpecial + 1, -12.0f, 10.0f, b2Vec2(40.0f, 0.0f));
    Step();
    EXPECT_EQ(KindOf(leftGrey), 1);
    EXPECT_EQ(KindOf(rightGrey), Grey);
}

TEST_F(ContactTest, ColourBlastClearsTheWholeColourOfItsSide)
{
    Game& g = Start(TwoPlayers);
    Block(ColourBlastSpecial + 4, 10.0f, 10.0f);
    Block(4, 12.0f, 10.0f, b2Vec2(-40.0f, 0.0f));
    Block(4, 6.0f, -9.0f);
    Block(4, 12.0f, -9.0f);
    Block(4, 17.0f, -9.0f);
    b2Body* leftFour = Block(4, -10.0f, -9.0f);
    Step();
    // Two for the pair plus the three other colour-4 blocks on the right; the colour-4 block on
    // the left stays.
    EXPECT_EQ(g.clearedCount[1], 5);
    // The effect comes from the pair's clear alone.
    EXPECT_EQ(g.effects.size(), 8u);
    ASSERT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(g.blocks[0], leftFour);
}

struct BlastCase {
    const char* name;
    std::int64_t kind;
    float halfSize;
    float distance;
    std::int64_t blastKind;
    bool destroyed;
    std::size_t splitPoints;
};

TEST_F(ContactTest, BlastDestroysNearbyGarbageAndPushesTheRest)
{
    // Garbage goes only within a distance under 6 (5.9 yes, 6.0 no); a grey blast never takes
    // garbage, and colour blocks are only pushed. A destroyed big grey also leaves four split
    // points for SplitGreyBlocks.
    const BlastCase cases[] = {
        {"grey at 5.9", Grey, 1.0f, 5.9f, 2, true, 0},
        {"grey at 6.0", Grey, 1.0f, 6.0f, 2, false, 0},
        {"grey under a grey blast", Grey, 1.0f, 1.0f, Grey, false, 0},
        {"colour block close by", 3, 1.0f, 1.0f, 2, false, 0},
        {"big grey at 5.9", Grey, 2.0f, 5.9f, 1, true, 4},
    };
    for (const BlastCase& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Start(TwoPlayers);
        g.frame = 700;
        b2Body* body = Block(c.kind, -10.0f + c.distance, 0.0f, b2Vec2(0.0f, 0.0f), c.halfSize);
        g.ApplyBlast(-10.0f, 0.0f, 20000.0f, 8.0f, body, c.blastKind);
        EXPECT_GT(body->GetLinearVelocity().x, 0.0f);
        EXPECT_EQ(g.blocks.empty(), c.destroyed);
        // A destroyed body moves from blocks to doomed at once; DestroyDoomed deals with it
        // afterwards.
        EXPECT_EQ(g.doomed.size(), c.destroyed ? 1u : 0u);
        EXPECT_EQ(g.clearedCount[0], c.destroyed ? 1 : 0);
        EXPECT_EQ(g.splitPoints[0].size(), c.splitPoints);
        if (c.destroyed) {
            EXPECT_EQ(g.lastClearFrame[0], 700u);
        }
    }
}

TEST_F(ContactTest, BigGreyComesBackAsFourSmallOnes)
{
    Game& g = Start(TwoPlayers);
    b2Body* big = Block(Grey, -8.0f, 0.0f, b2Vec2(0.0f, 0.0f), 2.0f);
    g.ApplyBlast(-10.0f, 0.0f, 20000.0f, 8.0f, big, 1);
    // Order matters: the doomed big grey goes first, then its split points become four small greys
    // at its x, and the points are used up.
    g.DestroyDoomed();
    g.SplitGreyBlocks();
    ASSERT_EQ(g.blocks.size(), 4u);
    for (const b2Body* piece : g.blocks) {
        EXPECT_EQ(KindOf(piece), Grey);
        EXPECT_FALSE(IsBigBlock(piece));
        EXPECT_FLOAT_EQ(piece->GetPosition().x, -8.0f);
    }
    EXPECT_TRUE(g.splitPoints[0].empty());
}

TEST_F(ContactTest, BlastStrengthScalesWithBlastPower)
{
    Game& g = Start(TwoPlayers);
    g.blastPower = 4;
    b2Body* body = Block(1, -9.0f, 0.0f);
    // 80000 is the 20000 passed here times blastPower 4; the block sits 1 to the right of the
    // blast at equal height, so the push is along x only.
    g.ApplyBlast(-10.0f, 0.0f, 20000.0f, 8.0f, body, 1);
    // Impulse 2 * 80000 / 9 on a block of mass 8.
    EXPECT_NEAR(body->GetLinearVelocity().x, 2.0f * 80000.0f / 9.0f / body->GetMass(), 0.01f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 0.0f);
}

TEST_F(ContactTest, BlastCentredOnTheBodyGivesNoPushButStillDestroysGarbage)
{
    Game& g = Start(TwoPlayers);
    b2Body* colour = Block(2, -10.0f, 0.0f);
    b2Body* grey = Block(Grey, 10.0f, 0.0f);
    g.ApplyBlast(-10.0f, 0.0f, 20000.0f, 8.0f, colour, 2);
    g.ApplyBlast(10.0f, 0.0f, 20000.0f, 8.0f, grey, 2);
    // A body at the blast's own point gets no push, yet the grey on the right is still counted as
    // cleared for side 1, and the next step must leave finite positions.
    EXPECT_EQ(colour->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(grey->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(g.clearedCount[1], 1);
    Step();
    EXPECT_FALSE(std::isnan(colour->GetPosition().x));
}

TEST_F(ContactTest, TimedBombExplodesWhenItsFuseRunsOut)
{
    // Key '4' turns on double speed. The bomb outlasts 569 ticks and goes off on the 570th, its
    // fuse of 1140 over speed 2.
    Game& g = Start(TwoPlayers, {'4'});
    ASSERT_EQ(g.speed, 2);
    b2Body* bomb = Block(TimedBomb, 8.0f, -9.0f);
    g.bombs.push_back({1140, bomb});
    b2Body* neighbour = Block(1, 12.0f, -9.0f);
    for (int i = 0; i < 569; ++i)
        g.TickBombs();
    EXPECT_EQ(g.blocks.size(), 2u);
    g.TickBombs();
    EXPECT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(g.clearedCount[1], 1);
    // The neighbour at x 12 lies right of the bomb at 8 and is pushed away from it.
    EXPECT_GT(neighbour->GetLinearVelocity().x, 0.0f);
    ASSERT_EQ(g.effects.size(), 8u);
    EXPECT_EQ(g.effects[0].colour, 0x80FFFFFFu);
    // The bomb's entry in bombs goes only once its doomed body is dealt with.
    g.DestroyDoomed();
    EXPECT_TRUE(g.bombs.empty());
}

// Garbage next to garbage in the list: each one the blast takes out moves the
// next into its place, and that one must still be blasted.
TEST_F(ContactTest, BlastEveryBlockSkipsNoneOfAdjacentGreys)
{
    Game& g = Start(TwoPlayers);
    b2Body* before = Block(1, -16.0f, 0.0f);
    const std::vector<b2Body*> greys = {Block(Grey, -12.0f, 0.0f), Block(Grey, -8.0f, 0.0f),
                                        Block(Grey, -10.0f, 3.0f)};
    b2Body* after = Block(2, -10.0f, -4.0f);
    g.BlastEveryBlock(-10.0f, 0.0f, 20000.0f, 8.0f, 1);
    EXPECT_EQ(g.blocks, (std::vector<b2Body*>{before, after}));
    // doomed keeps the greys in their list order, and the survivors keep theirs.
    EXPECT_EQ(g.doomed, greys);
    EXPECT_EQ(g.clearedCount[0], 3);
    // The block left of the blast centre goes left and the one below it goes down: each push
    // points away from the centre.
    EXPECT_LT(before->GetLinearVelocity().x, 0.0f);
    EXPECT_LT(after->GetLinearVelocity().y, 0.0f);
}

// The contact point picks the side of paint, hit counts and blasts; each
// cleared block counts on the side it lies on. Calls HandleContact directly
// with the point where the world would report it.
TEST_F(ContactTest, HandleContactSideRules)
{
    struct Case {
        const char* name;
        float x1, x2;      // the two blocks, colour 2, the first moving
        bool firstHeld;    // the first is player 0's held piece
        float pointX;      // the contact point
        std::int32_t cleared[2];
        std::int32_t hits0;
        bool leftGreyPainted, rightGreyPainted;  // the first is a paint special
    };
    // A cleared block counts on the side it lies on. The point's side picks where paint lands and
    // whether a held piece scores: x 0 counts as left, so player 0's held piece scores at 0 and -3
    // but not at 3. One call handles one point, so one hit at most.
    const Case cases[] = {
        {"pair across the divider", -1.0f, 1.0f, false, 0.3f, {1, 1}, 0, false, true},
        {"point exactly on the divider", -1.0f, 1.0f, false, 0.0f, {1, 1}, 0, true, false},
        {"held piece hitting on the other side", 2.0f, 4.0f, true, 3.0f, {0, 2}, 0, false, true},
        {"held piece hitting on the divider", -1.0f, 1.0f, true, 0.0f, {1, 1}, 1, true, false},
        {"held piece on its own side", -4.0f, -2.0f, true, -3.0f, {2, 0}, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Start(TwoPlayers);
        g.frame = 600;
        b2Body* leftGrey = Block(Grey, -15.0f, -9.0f);
        b2Body* rightGrey = Block(Grey, 15.0f, -9.0f);
        b2Body* first = Block(PaintSpecial + 2, c.x1, 20.0f, b2Vec2(40.0f, 0.0f));
        b2Body* second = Block(2, c.x2, 20.0f);
        if (c.firstHeld)
            g.held[0] = first;
        ContactPoint point;
        point.shape1 = first->GetFixtureList();
        point.shape2 = second->GetFixtureList();
        point.position.Set(c.pointX, 20.0f);
        g.HandleContact(&point);
        EXPECT_EQ(g.clearedCount[0], c.cleared[0]);
        EXPECT_EQ(g.clearedCount[1], c.cleared[1]);
        EXPECT_EQ(g.hitCount[0], c.hits0);
        EXPECT_EQ(g.hitCount[1], 0);
        EXPECT_EQ(KindOf(leftGrey) == 2, c.leftGreyPainted);
        EXPECT_EQ(KindOf(rightGrey) == 2, c.rightGreyPainted);
    }
}

// A seed whose first two draws make a special block of the given type
// (0 paint, 1 colour blast, 2 bomb, 3 the rare colourless block).
std::uint32_t SeedForSpecial(int type)
{
    // Seeds are tried from 1 upward with no bound; the first that fits is returned.
    for (std::uint32_t seed = 1;; ++seed) {
        GameRandom random{seed};
        // The first draw, divided by 32767, must fall under the spawn chance; the second, times 3
        // and truncated, picks the type, so type 3 needs a draw of at least 32767.
        if (!(random.Next() / 32767.0f < 0.0016666667f))
            continue;
        if (static_cast<int>(random.Next() / 32767.0f * 3.0f) == type)
            return seed;
    }
}

TEST_F(ContactTest, SpawnSpecialBlockOutcomes)
{
    struct Case {
        int type;
        std::int64_t flag;
        bool coloured;
        bool bomb;
    };
    const Case cases[] = {
        {0, PaintSpecial, true, false},
        {1, ColourBlastSpecial, true, false},
        {2, TimedBomb, false, true},
        {3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Game& g = Start(TwoPlayers);
        const std::uint32_t seed = SeedForSpecial(c.type);
        GameRandom random{seed};
        random.Next();
        random.Next();
        // After the two draws that chose the type, a coloured special takes its colour from the
        // next draw, so this copy predicts the block's kind.
        const std::int64_t colour = c.coloured ? DrawKind(random) : 0;
        // The match then draws from the same seed as the copy.
        context.random.state = seed;
        g.SpawnSpecialBlock();
        ASSERT_EQ(g.blocks.size(), 1u);
        b2Body* block = g.blocks[0];
        EXPECT_EQ(KindOf(block), c.flag + colour);
        // Every special appears at (0, 28); a bomb also gets an entry in bombs with fuse 1140.
        EXPECT_EQ(block->GetPosition(), b2Vec2(0.0f, 28.0f));
        ASSERT_EQ(g.bombs.size(), c.bomb ? 1u : 0u);
        if (c.bomb) {
            EXPECT_EQ(g.bombs[0].body, block);
            EXPECT_EQ(g.bombs[0].fuse, 1140);
        }
    }

    Game& g = Start(TwoPlayers);
    // With specials turned off, even a seed that would give a bomb spawns nothing.
    g.specialsEnabled = false;
    context.random.state = SeedForSpecial(2);
    g.SpawnSpecialBlock();
    EXPECT_TRUE(g.blocks.empty());
    EXPECT_TRUE(g.bombs.empty());
}

}  // namespace
