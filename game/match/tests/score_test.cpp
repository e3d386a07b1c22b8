/*
 * Checks the scoring side of Game: SettleChain turning a finished chain into points and attack,
 * CancelAttacks, delivery of owed attack as grey blocks at DropPiece, MeasureFill, the end
 * sequence and the high score file. Tests set the per-player counters directly and call the method
 * under test, or set fill high and step frames to drive the end sequence. The end leads to the
 * result menu, a survival level change or a demo restart. The high score is written to score.dat
 * in the working directory and read back by the next Start.
 */
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "game/match/tests/match_fixture.h"

namespace {

class ScoreTest : public MatchTest {
protected:
    // Returns the whole file as text, so score.dat can be compared exactly.
    std::string ReadFile(const char* name)
    {
        std::ifstream in(name);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(ScoreTest, ChainValues)
{
    struct Case {
        std::int32_t cleared;
        std::int32_t hits;
        std::uint32_t kinds;
        std::uint32_t points;
        std::int32_t attack;
    };
    // Each row starts from score 1000 and attack 2, so the expected points and attack are what one
    // settle adds.
    const Case cases[] = {
        {2, 1, 1u << 2, 0, 0},        // one or two blocks score nothing
        {3, 0, 0, 90, 0},             // garbage destroyed by blasts: bonus 3
        {5, 2, 1u << 4, 4000, 11},    // colour 4 alone: n = 5, bonus 48
        {4, 1, 1u << 2, 1120, 3},     // a hit and a flung block: n = 3, bonus 12
        {3, 0, 1u << 1, 180, 0},      // colour 1 alone: n = 2, bonus 6
        {3, 1, 1u, 480, 1},           // n = 1: no bonus
        {6, 1, 0b11110, 3840, 10},    // every colour: n = 5
    };
    Game& g = Start(TwoPlayers);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "b " << c.cleared << " a " << c.hits << " kinds " << c.kinds);
        g.score = 1000;
        g.attack[1] = 2;
        g.clearedCount[1] = c.cleared;
        g.hitCount[1] = c.hits;
        g.clearedKinds[1] = c.kinds;
        // lastClearFrame must survive the settle.
        g.lastClearFrame[1] = 77;
        g.SettleChain(1);
        EXPECT_EQ(g.score, 1000u + c.points);
        EXPECT_EQ(g.attack[1], 2 + c.attack);
        EXPECT_EQ(g.lastChain[1], c.cleared);
        EXPECT_EQ(g.clearedCount[1], 0);
        EXPECT_EQ(g.hitCount[1], 0);
        EXPECT_EQ(g.clearedKinds[1], 0u);
        EXPECT_EQ(g.lastClearFrame[1], 77u);
    }
    // An empty chain keeps the combo shown.
    g.SettleChain(1);
    // 6 is the last row's cleared count, left over from before.
    EXPECT_EQ(g.lastChain[1], 6);
}

TEST_F(ScoreTest, AttacksCancelEachOther)
{
    struct Case {
        std::int32_t left, right, leftAfter, rightAfter;
    };
    // The smaller attack is taken from both sides: 7 against 3 leaves 4 and 0, and equal attacks
    // leave nothing.
    const Case cases[] = {{7, 3, 4, 0}, {5, 5, 0, 0}, {3, 7, 0, 4}, {0, 9, 0, 9}};
    Game& g = Start(TwoPlayers);
    for (const Case& c : cases) {
        g.attack[0] = c.left;
        g.attack[1] = c.right;
        g.CancelAttacks();
        EXPECT_EQ(g.attack[0], c.leftAfter);
        EXPECT_EQ(g.attack[1], c.rightAfter);
    }
}

// The attack owed reaches the dropping player's half as grey blocks: a small
// count as small blocks, a large one as a quarter as many big ones.
TEST_F(ScoreTest, AttackDeliveredAtTheVictimsDrop)
{
    struct Case {
        int mode;
        std::int32_t owedToLeft;  // attack[1]
        std::int32_t ownAttack;   // attack[0], the survival self-attack
        int small;
        int big;
        float landingX;
    };
    // 32 owed arrive as 32 small blocks; from 33 on they arrive as a quarter as many big ones,
    // rounded down, so 33 gives 8. The rows with 200 expect 30 big in two-player and 40 for
    // survival's own attack, which lands on the right half at x 10.
    const Case cases[] = {
        {TwoPlayers, 32, 0, 32, 0, -10.0f},
        {TwoPlayers, 33, 0, 0, 8, -10.0f},
        {TwoPlayers, 200, 0, 0, 30, -10.0f},
        {SinglePlayer, 0, 200, 0, 40, 10.0f},
        {SinglePlayer, 0, 20, 20, 0, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " owed " << c.owedToLeft << " own " << c.ownAttack);
        Game& g = Start(c.mode);
        g.frame = 300;
        // The first drop creates the held piece; the second, 30 frames later, places it and
        // delivers the attack.
        g.DropPiece(0);
        g.frame = 330;
        g.attack[1] = c.owedToLeft;
        g.attack[0] = c.ownAttack;
        g.DropPiece(0);
        int small = 0;
        int big = 0;
        for (const b2Body* body : g.blocks) {
            if (KindOf(body) != Grey)
                continue;
            (IsBigBlock(body) ? big : small) += 1;
            EXPECT_FLOAT_EQ(body->GetPosition().x, c.landingX);
            EXPECT_FLOAT_EQ(body->GetPosition().y, 25.0f);
        }
        EXPECT_EQ(small, c.small);
        EXPECT_EQ(big, c.big);
        EXPECT_EQ(g.attack[0], 0);
        EXPECT_EQ(g.attack[1], 0);
    }
}

TEST_F(ScoreTest, FillMeasuredAgainstTheShrinkingArea)
{
    struct Case {
        const char* name;
        int mode;
        std::uint32_t frame;
        std::int32_t level;
        int smallLeft;
        int bigLeft;
        int smallRight;
        float left;
        float right;
    };
    // Each small block counts 4 and each big one 16 against an area of 618.5: 2 small and 3 big
    // give 56, and 40 small give 160. Later frames divide by a smaller area, and at 7380 both
    // halves read 100 even with nothing on the right. In survival at level 4, only the left half
    // uses the smaller area.
    const Case cases[] = {
        {"40 small at 3780", TwoPlayers, 3780, 1, 40, 0, 0, 160.0f / 618.5f * 100.0f, 0.0f},
        {"big counts four", TwoPlayers, 1000, 1, 2, 3, 5, 56.0f / 618.5f * 100.0f, 20.0f / 618.5f * 100.0f},
        {"area shrinking", TwoPlayers, 5580, 1, 10, 0, 0, 40.0f / (19.5f * 16.5f - 25.0f) * 100.0f, 0.0f},
        {"no area left at 7380", TwoPlayers, 7380, 1, 1, 0, 0, 100.0f, 100.0f},
        {"survival level 4", SinglePlayer, 1800, 4, 10, 0, 10, 40.0f / 457.625f * 100.0f, 40.0f / 618.5f * 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Start(c.mode);
        g.frame = c.frame;
        g.level = c.level;
        for (int i = 0; i < c.smallLeft; ++i)
            Block(1, -10.0f, 0.0f);
        for (int i = 0; i < c.bigLeft; ++i)
            Block(Grey, -10.0f, 0.0f, b2Vec2(0.0f, 0.0f), 2.0f);
        for (int i = 0; i < c.smallRight; ++i)
            Block(2, 10.0f, 0.0f);
        g.MeasureFill();
        EXPECT_NEAR(g.fill[0], c.left, 1e-3f);
        EXPECT_NEAR(g.fill[1], c.right, 1e-3f);
        // Having no area left must still give a finite fill.
        EXPECT_FALSE(std::isnan(g.fill[0]) || std::isinf(g.fill[0]));
    }
}

// The field keeps moving 30 frames, then one block per side changes each
// frame: the loser's top turns grey, the winner's top goes; the result menu
// follows one frame after the last change, with the world standing still.
TEST_F(ScoreTest, EndSequenceTiming)
{
    Game& g = Start(TwoPlayers);
    g.frame = 1000;
    // Three stacked blocks on the loser's half, the top one at y -5, and two on the winner's.
    b2Body* loser[3] = {Block(1, -10.0f, -9.0f), Block(2, -10.0f, -7.0f), Block(3, -10.0f, -5.0f)};
    Block(1, 10.0f, -9.0f);
    Block(2, 10.0f, -7.0f);
    g.fill[0] = 85.0f;

    Updates(30);
    // The loss is found on the first update, frame 1001, and for 30 frames nothing is changed.
    EXPECT_EQ(g.gameOverFrame, 1001u);
    EXPECT_EQ(g.blocks.size(), 5u);
    EXPECT_EQ(CountKind(Grey), 0);

    Updates(1);  // frame 1031
    // The loser's highest block turns grey, and one winner block is removed.
    EXPECT_EQ(CountKind(Grey), 1);
    EXPECT_EQ(KindOf(loser[2]), Grey);
    EXPECT_EQ(g.blocks.size(), 4u);
    const b2Vec2 standing = loser[0]->GetPosition();

    Updates(2);  // frames 1032, 1033: the last changes
    EXPECT_EQ(CountKind(Grey), 3);
    EXPECT_EQ(g.blocks.size(), 3u);
    EXPECT_FALSE(g.resultShown);

    Updates(1);
    EXPECT_TRUE(g.resultShown);
    EXPECT_EQ(g.menuItem, Retry);
    // The world stood still after the changes: the bottom block is where it was.
    EXPECT_EQ(loser[0]->GetPosition(), standing);
}

TEST_F(ScoreTest, SurvivalLevelClearCarriesTheScore)
{
    Game& g = Start(SinglePlayer);
    g.frame = 1000;
    g.score = 500;
    // Player 2's half filling ends a survival level, not the game.
    g.fill[1] = 85.0f;
    Updates(31);
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.score, 500u);
    EXPECT_TRUE(g.blocks.empty());
    EXPECT_FALSE(g.resultShown);
    // The frame is set back to 299, so the next update is frame 300, where the first piece and 8
    // grey blocks arrive.
    EXPECT_EQ(g.frame, 299u);
    // A level change writes no high score.
    EXPECT_FALSE(std::filesystem::exists("score.dat"));
    Updates(1);
    EXPECT_EQ(g.frame, 300u);
    EXPECT_NE(g.held[0], nullptr);
    EXPECT_EQ(CountKind(Grey), 8);
}

TEST_F(ScoreTest, HighScoreWrittenOnlyWhenBeaten)
{
    struct Case {
        std::uint32_t score;
        std::uint32_t best;
        const char* written;  // null: the file stays as it was
    };
    // A score equal to the best writes nothing; 3000000000 checks that the unsigned value is kept
    // in full.
    const Case cases[] = {
        {1234, 1000, "1234"},
        {1000, 1000, nullptr},
        {3000000000u, 7, "3000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        {
            // Seeds score.dat with the previous best before Start reads it.
            std::ofstream("score.dat") << c.best;
        }
        Game& g = Start(SinglePlayer);
        ASSERT_EQ(g.highScore, c.best);
        g.frame = 1000;
        g.score = c.score;
        g.fill[0] = 90.0f;
        const std::string kept = c.written ? c.written : std::to_string(c.best);
        // Written on the first frame that finds the loss, while the old best still shows.
        Updates(1);
        EXPECT_EQ(ReadFile("score.dat"), kept);
        // highScore changes only when the result shows, while the file is written at once.
        EXPECT_EQ(g.highScore, c.best);
        Updates(30);
        ASSERT_TRUE(g.resultShown);
        EXPECT_EQ(ReadFile("score.dat"), kept);
        EXPECT_EQ(g.highScore, std::max(c.score, c.best));
        // No temporary file is left after writing.
        EXPECT_FALSE(std::filesystem::exists("score.dat.tmp"));
        // The next game reads it back whole.
        EXPECT_EQ(Start(SinglePlayer).highScore, std::max(c.score, c.best));
    }
}

TEST_F(ScoreTest, HighScoreWrittenAgainWhenAChainSettlesDuringTheEnd)
{
    Game& g = Start(SinglePlayer);
    g.frame = 1000;
    g.score = 100;
    g.fill[0] = 90.0f;
    Updates(1);
    EXPECT_EQ(ReadFile("score.dat"), "100");
    // A chain settling during the end raises the score after the first write, and the result
    // writes it again.
    g.score = 250;
    Updates(30);
    ASSERT_TRUE(g.resultShown);
    EXPECT_EQ(ReadFile("score.dat"), "250");
    EXPECT_EQ(g.highScore, 250u);
}

TEST_F(ScoreTest, HighScoreStillTakenWhenTheFileCannotBeWritten)
{
    // A folder in the way of the temporary file.
    std::filesystem::create_directory("score.dat.tmp");
    Game& g = Start(SinglePlayer);
    g.frame = 1000;
    g.score = 50;
    g.fill[0] = 90.0f;
    Updates(31);
    // The best is still taken in memory even though the file could not be written, and the flag
    // records the failure.
    EXPECT_EQ(g.highScore, 50u);
    EXPECT_FALSE(std::filesystem::exists("score.dat"));
    EXPECT_TRUE(g.highScoreNotSaved) << "the result screen says so";
}

TEST_F(ScoreTest, DemoStartsAgainAfterTheEnd)
{
    Game& g = Start(Demo);
    g.frame = 1000;
    g.score = 9;
    g.fill[0] = 85.0f;
    Updates(31);
    // The demo restarts when the end sequence finishes: frame and gameOverFrame go back to 0, the
    // result is not shown, and the score is kept.
    EXPECT_EQ(g.frame, 0u);
    EXPECT_EQ(g.gameOverFrame, 0u);
    EXPECT_FALSE(g.resultShown);
    EXPECT_EQ(g.score, 9u);
    Updates(1);
    EXPECT_EQ(g.frame, 1u);
}

}  // namespace
