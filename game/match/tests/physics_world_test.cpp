/*
 * Checks how Game keeps its Box2D world: the held piece per player, the blocks list, the doomed
 * list that DestroyDoomed empties, bombs, the shared kind feed and the rising floor. Tests set
 * frame by hand and call DropPiece, TakeOutOfPlay, DestroyDoomed, ResetMatch and RaiseFloor
 * directly instead of running whole frames. A held piece is light and already listed in blocks;
 * placing it leaves a heavy block of the same kind and pose, with the rotation baked into its
 * shape. TakeOutOfPlay only queues bodies; they are destroyed in DestroyDoomed, which also clears
 * held pointers and bomb records that point to them.
 */
#include <algorithm>
#include <vector>

#include "game/match/tests/match_fixture.h"

namespace {

class PhysicsWorldTest : public MatchTest {};

// A fresh match has 3 bodies, so any count above that is blocks and pieces.
int BodyCount(const b2World& world)
{
    return world.GetBodyCount();
}

TEST_F(PhysicsWorldTest, DropPieceWaitsThirtyFramesWhilePieceIsHeld)
{
    Game& g = Start(TwoPlayers);
    // Box2D reuses a destroyed body's memory, so a new piece is told by its place.
    auto moveHeldAside = [&] { g.held[0]->SetTransform(b2Vec2(-14.0f, 0.0f), 0.0f); };
    auto heldIsNew = [&] { return g.held[0]->GetPosition() == b2Vec2(-10.0f, 25.0f); };

    // Frame 370 with no piece held: the first DropPiece only creates the held piece, which is
    // already in blocks.
    g.frame = 370;
    g.DropPiece(0);
    ASSERT_NE(g.held[0], nullptr);
    ASSERT_EQ(g.blocks.size(), 1u);

    moveHeldAside();
    // 30 frames after 370, the held piece is placed and a new one appears at the spawn point (-10,
    // 25).
    g.frame = 400;
    g.DropPiece(0);
    EXPECT_TRUE(heldIsNew());
    EXPECT_EQ(g.blocks.size(), 2u);
    EXPECT_EQ(g.lastDropFrame[0], 400u);

    moveHeldAside();
    // Only 10 frames after the drop at 400, the request is refused: the piece stays aside and
    // lastDropFrame keeps 400.
    g.frame = 410;
    g.DropPiece(0);
    EXPECT_FALSE(heldIsNew());
    EXPECT_EQ(g.blocks.size(), 2u);
    EXPECT_EQ(g.lastDropFrame[0], 400u);

    // At 430, 30 frames after 400, the drop goes through.
    g.frame = 430;
    g.DropPiece(0);
    EXPECT_TRUE(heldIsNew());
    EXPECT_EQ(g.blocks.size(), 3u);
}

TEST_F(PhysicsWorldTest, DropPieceWithoutHeldPieceAlwaysCreatesOne)
{
    Game& g = Start(TwoPlayers);
    g.frame = 500;
    g.DropPiece(1);
    g.TakeOutOfPlay(g.held[1]);
    g.DestroyDoomed();
    ASSERT_EQ(g.held[1], nullptr);
    // Two frames after the last drop a piece is still made, because the 30-frame wait applies only
    // while a piece is held. Player 2's spawn is (10, 25), and a held piece weighs 0.4.
    g.frame = 502;
    g.DropPiece(1);
    ASSERT_NE(g.held[1], nullptr);
    EXPECT_FLOAT_EQ(g.held[1]->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(g.held[1]->GetPosition().y, 25.0f);
    EXPECT_FLOAT_EQ(g.held[1]->GetMass(), 0.4f);
}

// A held piece already doomed (cleared in this frame's step) is left to
// DestroyDoomed: nothing else leaves the list and nothing is destroyed twice.
TEST_F(PhysicsWorldTest, DropPieceLeavesADoomedHeldPieceToDestroyDoomed)
{
    Game& g = Start(TwoPlayers);
    g.frame = 500;
    g.DropPiece(0);
    // Two other blocks fix the expected order of the list.
    b2Body* others[2] = {Block(1, -5.0f, 0.0f), Block(2, 5.0f, 0.0f)};
    g.TakeOutOfPlay(g.held[0]);
    b2Body* doomedPiece = g.held[0];
    g.frame = 540;
    g.DropPiece(0);
    ASSERT_NE(g.held[0], doomedPiece);
    // The new held piece is appended after the blocks; the doomed one has left blocks and waits
    // only in doomed.
    EXPECT_EQ(g.blocks, (std::vector<b2Body*>{others[0], others[1], g.held[0]}));
    EXPECT_EQ(g.doomed, std::vector<b2Body*>{doomedPiece});
    g.DestroyDoomed();
    EXPECT_NE(g.held[0], nullptr);
    // Three fixed bodies plus the two blocks and the new held piece; the doomed piece is gone.
    EXPECT_EQ(BodyCount(*g.world), 3 + 3);
}

TEST_F(PhysicsWorldTest, PlacedPieceKeepsKindPoseAndBecomesHeavy)
{
    Game& g = Start(TwoPlayers);
    g.frame = 300;
    g.DropPiece(0);
    b2Body* piece = g.held[0];
    const std::int64_t kind = KindOf(piece);
    // A pose no spawn has, to see that it carries over.
    piece->SetTransform(b2Vec2(-12.0f, 5.0f), 0.5f);
    g.frame = 330;
    g.DropPiece(0);
    b2Body* placed = g.blocks[0];
    EXPECT_EQ(KindOf(placed), kind);
    EXPECT_EQ(placed->GetPosition(), b2Vec2(-12.0f, 5.0f));
    // A placed block weighs 8, against 0.4 while held.
    EXPECT_FLOAT_EQ(placed->GetMass(), 8.0f);
    // The rotation sits in the shape: the same outline, a body at angle 0.
    EXPECT_FLOAT_EQ(placed->GetAngle(), 0.0f);
    const auto* box = static_cast<const b2PolygonShape*>(placed->GetFixtureList()->GetShape());
    // Vertex 0 of the unit box, rotated by the held angle 0.5.
    const b2Vec2 corner = b2Mul(b2Rot(0.5f), b2Vec2(-1.0f, -1.0f));
    EXPECT_NEAR(box->m_vertices[0].x, corner.x, 1e-5f);
    EXPECT_NEAR(box->m_vertices[0].y, corner.y, 1e-5f);
}

TEST_F(PhysicsWorldTest, TrianglePlacedUprightWhateverTheHeldAngle)
{
    Game& g = Start(TwoPlayers, {'2'});
    ASSERT_TRUE(g.triangleBlocks);
    g.frame = 300;
    g.DropPiece(0);
    // For triangles any held angle is dropped, and the shape is built upright.
    g.held[0]->SetTransform(g.held[0]->GetPosition(), 1.0f);
    g.frame = 330;
    g.DropPiece(0);
    const b2Body* placed = g.blocks[0];
    EXPECT_FLOAT_EQ(placed->GetAngle(), 0.0f);
    const auto* triangle = static_cast<const b2PolygonShape*>(placed->GetFixtureList()->GetShape());
    ASSERT_EQ(triangle->m_count, 3);
    float top = -1.0f;
    for (int i = 0; i < 3; ++i)
        top = std::max(top, triangle->m_vertices[i].y);
    EXPECT_NEAR(top, 1.3160740f + 1.0f / 3.0f, 1e-5f);
    // Same area as the square of the same half size.
    EXPECT_NEAR(placed->GetMass(), 8.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, BigBlockTest)
{
    struct Case {
        bool triangles;
        float halfSize;
        bool big;
    };
    // Bigness follows the half size alone, 2 big and 1 not, for squares and triangles alike.
    const Case cases[] = {{false, 1.0f, false}, {false, 2.0f, true}, {true, 1.0f, false}, {true, 2.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "triangles " << c.triangles << " half size " << c.halfSize);
        Game& g = Start(TwoPlayers);
        g.triangleBlocks = c.triangles;
        EXPECT_EQ(IsBigBlock(g.CreateBlock(Grey, 2.0f, c.halfSize, 0.3f, 0.0f, 0.0f)), c.big);
    }
}

TEST_F(PhysicsWorldTest, BothPlayersGetTheSameKindsWhoeverDrawsFirst)
{
    Game& g = Start(TwoPlayers);
    std::vector<std::int64_t> drawn;
    for (int i = 0; i < 3; ++i) {
        // Player 1 draws at 300, 330 and 360; nextKinds[0][3] is the kind each draw adds, and each
        // one is queued in player 2's kindFeed.
        g.frame = 300 + 30 * i;
        g.DropPiece(0);
        drawn.push_back(g.nextKinds[0][3]);
    }
    ASSERT_EQ(g.kindFeed[1].size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.kindFeed[1][i], drawn[i]);

    // Player 2 draws later and must get the same kinds in the same order, using up the feed.
    for (int i = 0; i < 3; ++i) {
        g.frame = 400 + 30 * i;
        g.DropPiece(1);
        EXPECT_EQ(g.nextKinds[1][3], drawn[i]);
    }
    EXPECT_TRUE(g.kindFeed[1].empty());
    EXPECT_TRUE(g.kindFeed[0].empty());
}

TEST_F(PhysicsWorldTest, SinglePlayerFeedsNobody)
{
    Game& g = Start(SinglePlayer);
    g.frame = 300;
    g.DropPiece(0);
    EXPECT_TRUE(g.kindFeed[1].empty());
}

TEST_F(PhysicsWorldTest, ResetMatchLeavesOnlyTheFixedBodies)
{
    Game& g = Start(TwoPlayers);
    Updates(500);
    Block(Grey, 5.0f, 5.0f);
    g.TakeOutOfPlay(Block(1, -5.0f, 5.0f));
    ASSERT_GT(BodyCount(*g.world), 3);
    // Bombs, split points and per-side chain state give every kind of match state something to
    // clear.
    g.bombs.push_back({100, Block(TimedBomb, 0.0f, 20.0f)});
    g.splitPoints[0].push_back(b2Vec2(-5.0f, 0.0f));
    g.splitPoints[1].push_back(b2Vec2(5.0f, 0.0f));
    for (int side = 0; side < 2; ++side) {
        g.attack[side] = 4 + side;
        g.hitCount[side] = 2 + side;
        g.clearedKinds[side] = 6u << side;
        g.lastChain[side] = 3 + side;
    }
    g.resultShown = true;
    g.score = 77;
    g.level = 3;
    // Called twice: a second reset on an empty match must give the same result.
    g.ResetMatch();
    g.ResetMatch();
    EXPECT_TRUE(g.bombs.empty());
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(g.splitPoints[side].empty());
        EXPECT_EQ(g.attack[side], 0);
        EXPECT_EQ(g.hitCount[side], 0);
        EXPECT_EQ(g.clearedKinds[side], 0u);
        EXPECT_EQ(g.lastChain[side], 0);
    }
    EXPECT_FALSE(g.resultShown);
    EXPECT_EQ(BodyCount(*g.world), 3);
    EXPECT_TRUE(g.blocks.empty());
    EXPECT_TRUE(g.doomed.empty());
    EXPECT_EQ(g.held[0], nullptr);
    EXPECT_EQ(g.frame, 0u);
    // Score and level survive the reset; the floor returns to y -20, and both players start with
    // the same upcoming kinds.
    EXPECT_EQ(g.score, 77u);
    EXPECT_EQ(g.level, 3);
    EXPECT_EQ(g.floorBody->GetPosition(), b2Vec2(0.0f, -20.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g.nextKinds[0][i], g.nextKinds[1][i]);
    EXPECT_TRUE(g.kindFeed[0].empty() && g.kindFeed[1].empty());
}

TEST_F(PhysicsWorldTest, FloorRisesOnlyInPressureOrSurvival)
{
    Game& g = Start(TwoPlayers);
    // 3900 is the last frame without a rise; each call from 3901 on raises the floor by a fixed
    // step.
    g.frame = 3900;
    g.RaiseFloor();
    EXPECT_FLOAT_EQ(g.floorBody->GetPosition().y, -20.0f);
    g.frame = 3901;
    g.RaiseFloor();
    EXPECT_FLOAT_EQ(g.floorBody->GetPosition().y, -20.0f + 0.010833333f);

    // In survival the step depends on level instead of frame.
    Game& survival = Start(SinglePlayer);
    survival.level = 4;
    survival.RaiseFloor();
    EXPECT_FLOAT_EQ(survival.floorBody->GetPosition().y, -20.0f + static_cast<float>(2.0 * 39.0 / 14400.0));
}

TEST_F(PhysicsWorldTest, BlockLeavingTheWorldIsFrozenAndStaysListed)
{
    Game& g = Start(TwoPlayers);
    // A block at x 150 moving outward, beside one inside the field.
    b2Body* lost = Block(1, 150.0f, 0.0f, b2Vec2(30.0f, 5.0f));
    b2Body* kept = Block(2, -10.0f, 0.0f);
    // One step freezes it, disabled and with zero velocity, yet it stays in blocks.
    Step();
    EXPECT_FALSE(lost->IsEnabled());
    EXPECT_EQ(lost->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    EXPECT_TRUE(kept->IsEnabled());
    EXPECT_EQ(g.blocks.size(), 2u);
    const b2Vec2 frozenAt = lost->GetPosition();
    Step();
    EXPECT_EQ(lost->GetPosition(), frozenAt);
}

TEST_F(PhysicsWorldTest, DoomedHeldPieceAndBombRecordGoTogether)
{
    Game& g = Start(TwoPlayers);
    g.frame = 300;
    g.DropPiece(0);
    b2Body* bomb = Block(TimedBomb, 5.0f, 5.0f);
    g.bombs.push_back({100, bomb});
    g.TakeOutOfPlay(g.held[0]);
    g.TakeOutOfPlay(bomb);
    g.TakeOutOfPlay(bomb);  // a second request must not doom it twice
    // The held piece and the bomb, one entry each.
    ASSERT_EQ(g.doomed.size(), 2u);
    // Destroying clears the held pointer and drops the bomb record together with the body.
    g.DestroyDoomed();
    EXPECT_EQ(g.held[0], nullptr);
    EXPECT_TRUE(g.bombs.empty());
    EXPECT_EQ(BodyCount(*g.world), 3);
}

}  // namespace
