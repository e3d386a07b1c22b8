/*
 * Drives whole matches through HandleMessage and frame updates, and checks the match's time line,
 * menus and controls against fixed frame and clock marks. Each test starts a fresh Game with
 * Start, which takes the mode and the keys held at start. It then advances the game with Updates,
 * or sets fields such as frame, fill or clock directly to reach a state quickly. The pause and
 * result menus share menuItem and a 300 ms repeat guard on clock, so tests add to clock before
 * each move they expect to be accepted. Scene requests appear in g_nextScene and g_nextSceneArg
 * once the quit wait ends.
 */
#include <set>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "game/match/tests/match_fixture.h"
#include "game/platform/graphics.h"

namespace {

// Adds a helper for stick input and the key codes that the menu tests press.
class MatchFlowTest : public MatchTest {
protected:
    // Sends a stick state the way a WM_USER message carries it: the joystick index in wParam and a
    // pointer to a local JoyState in lParam, valid only for the call. Only lY is set; the tests
    // pass -1000 for up and 1000 for down.
    void Stick(std::int32_t lY, WPARAM joystick = 0)
    {
        JoyState state;
        state.lY = lY;
        game->HandleMessage(nullptr, WM_USER, joystick, reinterpret_cast<LPARAM>(&state));
    }

    static constexpr WPARAM UP_KEY = 87;    // player 1's default W
    static constexpr WPARAM DOWN_KEY = 40;  // player 2's default down arrow
    static constexpr WPARAM NEXT_KEY = 13;  // player 2's default return
};

TEST_F(MatchFlowTest, StartOptionsFromKeysHeldAtInit)
{
    struct Case {
        int mode;
        std::initializer_list<int> keys;
        std::int32_t blastPower;
        bool triangles;
        bool specials;
        std::int32_t speed;
        bool skip;
    };
    // Options come only from the keys held when the match starts. The two-player and
    // versus-computer rows change them, while the survival row holds all five keys and still
    // expects the same values as the demo row, which holds none.
    const Case cases[] = {
        {TwoPlayers, {'4', '5'}, 1, false, true, 2, true},
        {VersusComputer, {'1', '2', '3'}, 4, true, false, 1, false},
        {SinglePlayer, {'1', '2', '3', '4', '5'}, 1, false, true, 1, false},
        {Demo, {}, 1, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        Game& g = Start(c.mode, c.keys);
        EXPECT_EQ(g.blastPower, c.blastPower);
        EXPECT_EQ(g.triangleBlocks, c.triangles);
        EXPECT_EQ(g.specialsEnabled, c.specials);
        EXPECT_EQ(g.speed, c.speed);
        EXPECT_EQ(g.skipToPressure, c.skip);
        // Demo hands both halves to the computer, and versus-computer hands over only player 2's.
        // Three bodies is the count a fresh match starts with, the same count ResetMatch leaves.
        EXPECT_EQ(g.cpu[0], c.mode == Demo);
        EXPECT_EQ(g.cpu[1], c.mode == Demo || c.mode == VersusComputer);
        EXPECT_EQ(g.world->GetBodyCount(), 3);
    }
}

TEST_F(MatchFlowTest, SpeedTwoStillMeetsEveryMarkOfTheTimeLine)
{
    // Speed 2 with the skip option, from the same held keys as the first row of the options test.
    Game& g = Start(TwoPlayers, {'4', '5'});
    std::set<std::uint32_t> seen;
    bool piecesAt300 = false;
    // Each update must advance frame by two, so the loop sees only even frames; 3910 goes past
    // 3900 to see the floor start rising.
    while (g.frame < 3910) {
        Updates(1);
        seen.insert(g.frame);
        EXPECT_EQ(g.frame % 2, 0u);
        if (g.frame == 300)
            piecesAt300 = g.held[0] && g.held[1];
        if (g.frame == 120) {
            EXPECT_FLOAT_EQ(g_camera.eye.z, -50.0f);
        }
    }
    EXPECT_TRUE(seen.count(120) && seen.count(300) && seen.count(3900));
    EXPECT_TRUE(piecesAt300);
    // The jump: nothing between the first pieces and the pressure phase.
    EXPECT_EQ(*seen.upper_bound(300), 3900u);
    // The floor rises only after frame 3900, so a y above -20 shows the pressure phase really
    // began after the jump.
    EXPECT_GT(g.floorBody->GetPosition().y, -20.0f);
}

// The marks of the time line, each met on its frame and not one before.
TEST_F(MatchFlowTest, AutomaticDropAt120FramesNot119)
{
    Game& g = Start(TwoPlayers);
    Updates(300);
    // The first pieces come at frame 300, and held pieces already count in blocks, one per player.
    ASSERT_EQ(g.lastDropFrame[0], 300u);
    ASSERT_EQ(g.blocks.size(), 2u);
    Updates(119);
    EXPECT_EQ(g.lastDropFrame[0], 300u);
    EXPECT_EQ(g.lastDropFrame[1], 300u);
    EXPECT_EQ(g.blocks.size(), 2u);
    // The 120th update after the drop at 300 is the automatic drop for both players at 420, which
    // adds a piece each.
    Updates(1);
    EXPECT_EQ(g.lastDropFrame[0], 420u);
    EXPECT_EQ(g.lastDropFrame[1], 420u);
    EXPECT_EQ(g.blocks.size(), 4u);
}

TEST_F(MatchFlowTest, ChainSettlesAfter60QuietFramesNot59)
{
    Game& g = Start(TwoPlayers);
    // Setting lastDropFrame together with frame keeps an automatic drop out of these 60 frames;
    // lastClearFrame marks the clear that the quiet time counts from.
    g.frame = 1000;
    g.lastDropFrame[0] = g.lastDropFrame[1] = 1000;
    g.clearedCount[0] = 3;
    g.clearedKinds[0] = 1u << 1;
    g.lastClearFrame[0] = 1000;
    Updates(59);
    EXPECT_EQ(g.clearedCount[0], 3);
    EXPECT_EQ(g.score, 0u);
    Updates(1);
    EXPECT_EQ(g.clearedCount[0], 0);
    // 180 is the value ScoreTest.ChainValues expects for three cleared blocks of kind 1 with no
    // hits; lastChain keeps the length for display.
    EXPECT_EQ(g.score, 180u);
    EXPECT_EQ(g.lastChain[0], 3);
}

TEST_F(MatchFlowTest, SurvivalGarbageEvery300FramesFrom600)
{
    Game& g = Start(SinglePlayer);
    // g is not restarted between calls, so the counts add up: 8 grey blocks appear at frame 600
    // and 8 more at 900, with none on the frames just before. Resetting lastDropFrame on each call
    // keeps the 120-frame automatic drop out of the step.
    const auto greyAfter = [&](std::uint32_t from, int updates) {
        g.frame = from;
        g.lastDropFrame[0] = from;
        Updates(updates);
        return CountKind(Grey);
    };
    EXPECT_EQ(greyAfter(598, 1), 0);  // frame 599
    EXPECT_EQ(greyAfter(599, 1), 8);  // frame 600
    EXPECT_EQ(greyAfter(898, 1), 8);  // frame 899
    EXPECT_EQ(greyAfter(899, 1), 16);  // frame 900
}

// DropPiece settles the dropping player's chain, then the attacks cancel,
// then what the opponent still owes falls on the dropping player's half.
TEST_F(MatchFlowTest, DropSettlesThenCancelsThenDelivers)
{
    struct Case {
        const char* name;
        std::int32_t chain[3];  // cleared, hits, kinds of player 0's running chain
        std::int32_t owed;      // player 1's banked attack
        std::int32_t ownAfter;
        int smallGrey;
        int bigGrey;
    };
    // In the last row, player 0's chain is worth 2 against 40 owed, which leaves 38 owed. That is
    // delivered as 9 big blocks, a quarter rounded down, just as ScoreTest expects 8 for 33 owed.
    const Case cases[] = {
        {"own 5 against 3", {4, 2, 1 << 2}, 3, 2, 0, 0},
        {"own 0 against 3", {0, 0, 0}, 3, 0, 3, 0},
        {"own 2 against 40", {3, 2, 1}, 40, 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Start(TwoPlayers);
        g.frame = 1000;
        // A first drop makes the held piece, so the drop at 1100 is the one that settles, cancels
        // and delivers.
        g.DropPiece(0);
        g.frame = 1100;
        g.clearedCount[0] = c.chain[0];
        g.hitCount[0] = c.chain[1];
        g.clearedKinds[0] = static_cast<std::uint32_t>(c.chain[2]);
        g.attack[1] = c.owed;
        g.DropPiece(0);
        EXPECT_EQ(g.attack[0], c.ownAfter);
        EXPECT_EQ(g.attack[1], 0);
        int small = 0;
        int big = 0;
        for (const b2Body* body : g.blocks) {
            if (KindOf(body) == Grey) {
                (IsBigBlock(body) ? big : small) += 1;
                // Grey blocks must land on player 0's half, left of x 0.
                EXPECT_LT(body->GetPosition().x, 0.0f);
            }
        }
        EXPECT_EQ(small, c.smallGrey);
        EXPECT_EQ(big, c.bigGrey);
    }
}

TEST_F(MatchFlowTest, SkipAheadEndsTheIntroOrTheQuitWait)
{
    Game& g = Start(TwoPlayers, {'4'});
    Updates(5);
    // A click during the intro jumps the frame straight to 120, the mark where the camera reaches
    // z -50.
    g.HandleMessage(nullptr, WM_LBUTTONDOWN, 0, 0);
    Updates(1);
    EXPECT_EQ(g.frame, 120u);
    EXPECT_FLOAT_EQ(g_camera.eye.z, -50.0f);

    // 'M' starts the quit wait and records the frame it began on.
    KeyDown('M');
    EXPECT_EQ(g.quitFrame, 120);
    Updates(1);
    EXPECT_EQ(g_nextScene, NoScene);
    // NEXT during the quit wait ends it at once instead of after 120 frames.
    KeyDown(NEXT_KEY);
    Updates(1);
    EXPECT_EQ(g_nextScene, MenuScene);
    EXPECT_EQ(g_nextSceneArg, 0);
}

TEST_F(MatchFlowTest, QuitAsksForTheTitle120FramesLater)
{
    Start(TwoPlayers);
    Updates(400);
    KeyDown('M');
    // The menu scene is requested on the 120th frame after 'M', not before.
    Updates(119);
    EXPECT_EQ(g_nextScene, NoScene);
    Updates(1);
    EXPECT_EQ(g_nextScene, MenuScene);
    EXPECT_EQ(g_nextSceneArg, 0);
}

TEST_F(MatchFlowTest, PauseFreezesTheWholeMatch)
{
    Game& g = Start(Demo);
    Updates(700);
    // paused is set directly; the hash over all bodies shows the physics did not step.
    g.paused = true;
    const std::uint32_t frame = g.frame;
    const std::uint64_t hash = HashBodies(*g.world);
    const std::uint32_t drop = g.lastDropFrame[0];
    const float fill = g.fill[0];
    Updates(200);
    EXPECT_EQ(g.frame, frame);
    EXPECT_EQ(HashBodies(*g.world), hash);
    EXPECT_EQ(g.lastDropFrame[0], drop);
    EXPECT_EQ(g.fill[0], fill);
}

TEST_F(MatchFlowTest, PausedMatchIgnoresRestartAndQuit)
{
    Game& g = Start(TwoPlayers);
    Updates(400);
    g.score = 10;
    // F2 toggles the pause and puts the cursor on Continue. While paused, F1 and 'M' must leave
    // frame, score and quitFrame untouched.
    KeyDown(VK_F2);
    ASSERT_TRUE(g.paused);
    EXPECT_EQ(g.menuItem, Continue);
    KeyDown(VK_F1);
    KeyDown('M');
    EXPECT_EQ(g.frame, 400u);
    EXPECT_EQ(g.score, 10u);
    EXPECT_EQ(g.quitFrame, 0);
    KeyDown(VK_F2);
    EXPECT_FALSE(g.paused);
    // Once unpaused, F1 restarts the match and clears frame and score.
    KeyDown(VK_F1);
    EXPECT_EQ(g.frame, 0u);
    EXPECT_EQ(g.score, 0u);
}

TEST_F(MatchFlowTest, PauseMenuCursorKeepsItsLimitsAndRepeatGuard)
{
    Game& g = Start(TwoPlayers);
    Updates(400);
    KeyDown(VK_F2);
    KeyDown(UP_KEY);  // already at the top
    EXPECT_EQ(g.menuItem, Continue);
    g.clock += 300;
    KeyDown(DOWN_KEY);
    EXPECT_EQ(g.menuItem, Retry);
    // A move is accepted only once at least 300 ms have passed on clock: 299 is refused, and
    // exactly 300 more passes.
    g.clock += 299;
    KeyDown(DOWN_KEY);  // within 300 ms of the last accepted move
    EXPECT_EQ(g.menuItem, Retry);
    g.clock += 1;
    KeyDown(DOWN_KEY);
    EXPECT_EQ(g.menuItem, ReturnToMainMenu);
    g.clock += 300;
    // DOWN at the bottom leaves the cursor on the last item even though the guard has passed.
    KeyDown(DOWN_KEY);
    EXPECT_EQ(g.menuItem, ReturnToMainMenu);
    // UP then DOWN within 300 ms: one move.
    g.clock += 300;
    KeyDown(UP_KEY);
    // The refused DOWN shows that the UP just before it restarted the guard.
    KeyDown(DOWN_KEY);
    EXPECT_EQ(g.menuItem, Retry);
}

TEST_F(MatchFlowTest, ResultMenuStopsAtRetryAndRunsTheChoice)
{
    // Joystick 0 belongs to player 1 here, so stick messages on index 0 act and those on index 1
    // do not.
    context.settings.controlerMode[0] = Joystick1;
    Game& g = Start(TwoPlayers);
    g.frame = 1000;
    g.score = 40;
    g.level = 3;
    g.fill[1] = 90.0f;
    // With fill at 90, the end sequence runs 30 frames and the result shows on the 31st update,
    // with the cursor on Retry, the top item of this menu.
    Updates(31);
    ASSERT_TRUE(g.resultShown);
    EXPECT_EQ(g.menuItem, Retry);
    KeyDown(UP_KEY);
    EXPECT_EQ(g.menuItem, Retry);
    g.clock += 300;
    // An UP at the top moves nothing, yet it still starts the timing of the stick's next move.
    Stick(-1000);  // stick up
    EXPECT_EQ(g.menuItem, Retry);
    Stick(1000);  // still inside the stick's own 300 ms
    EXPECT_EQ(g.menuItem, Retry);
    g.clock += 300;
    Stick(1000);
    EXPECT_EQ(g.menuItem, ReturnToMainMenu);
    Stick(-1000, 1);  // a joystick nobody plays
    EXPECT_EQ(g.menuItem, ReturnToMainMenu);

    g.clock += 300;
    KeyDown(UP_KEY);
    // Choosing Retry restarts the match: frame, score and level return to their start values and
    // the result closes.
    KeyDown(NEXT_KEY);  // RETRY
    EXPECT_EQ(g.frame, 0u);
    EXPECT_EQ(g.score, 0u);
    EXPECT_EQ(g.level, 1);
    EXPECT_FALSE(g.resultShown);
}

TEST_F(MatchFlowTest, ReturnToMainMenuFromTheResult)
{
    Game& g = Start(VersusComputer);
    g.frame = 1000;
    g.fill[0] = 90.0f;
    Updates(31);
    g.clock += 300;
    KeyDown(DOWN_KEY);
    KeyDown(NEXT_KEY);
    // Choosing to return starts the quit wait at the current frame, 1000 plus the 31 updates.
    EXPECT_EQ(g.quitFrame, 1031);
    KeyDown(NEXT_KEY);  // a choice during the quit does nothing
    EXPECT_EQ(g.quitFrame, 1031);
    // The menu scene follows 120 frames after the quit began.
    Updates(120);
    EXPECT_EQ(g_nextScene, MenuScene);
}

// A joystick's buttons are read as the buttons of the player it belongs to,
// player 2 first; a joystick nobody plays does nothing.
TEST_F(MatchFlowTest, JoystickButtonsActForTheirPlayer)
{
    struct Case {
        const char* name;
        std::int32_t modeLeft;
        std::int32_t modeRight;
        WPARAM joystick;
        WPARAM button;
        std::int32_t menuItem;  // after the press, from CONTINUE in the pause menu
    };
    // Button codes as the joystick message carries them. Player 1's DOWN is set to 13 below, while
    // the cases use 3 as player 2's DOWN.
    constexpr WPARAM LEFT_DOWN = 13;
    constexpr WPARAM RIGHT_DOWN = 3;
    const Case cases[] = {
        {"player 2's DOWN", Joystick1, Joystick2, 1, RIGHT_DOWN, Retry},
        {"player 2's button on player 1's joystick", Joystick1, Joystick2, 0, RIGHT_DOWN, Continue},
        {"player 1's DOWN", Joystick1, Joystick2, 0, LEFT_DOWN, Retry},
        {"a shared joystick is player 2's", Joystick1, Joystick1, 0, LEFT_DOWN, Continue},
        {"a shared joystick with player 2's DOWN", Joystick1, Joystick1, 0, RIGHT_DOWN, Retry},
        {"nobody's joystick", Keyboard, Keyboard, 0, RIGHT_DOWN, Continue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.settings.controlerMode[0] = c.modeLeft;
        context.settings.controlerMode[1] = c.modeRight;
        context.settings.joyButton[0][DOWN] = static_cast<std::int32_t>(LEFT_DOWN);
        Game& g = Start(TwoPlayers);
        Updates(400);
        KeyDown(VK_F2);
        g.clock += 300;
        // The joystick index travels in lParam beside JOYSTICK_MESSAGE_FLAG, and the button in
        // wParam; clock was advanced 300 so the guard never refuses the move.
        g.HandleMessage(nullptr, WM_KEYDOWN, c.button, static_cast<LPARAM>(c.joystick) | JOYSTICK_MESSAGE_FLAG);
        EXPECT_EQ(g.menuItem, c.menuItem);
    }

    // Outside the menus only NEXT acts: it ends the intro.
    context.settings.controlerMode[0] = Joystick1;
    context.settings.controlerMode[1] = Keyboard;
    Game& g = Start(TwoPlayers);
    Updates(10);
    // A joystick message carrying VK_F2 is not the F2 key, so it opens no pause.
    g.HandleMessage(nullptr, WM_KEYDOWN, VK_F2, JOYSTICK_MESSAGE_FLAG);
    EXPECT_FALSE(g.paused);
    // Button 4 is NEXT here, and the intro ends on the next update.
    g.HandleMessage(nullptr, WM_KEYDOWN, 4, JOYSTICK_MESSAGE_FLAG);
    Updates(1);
    EXPECT_EQ(g.frame, 120u);
}

// F2 opens the pause menu over the result; CONTINUE goes back to the result
// with the cursor left at 2, where NEXT chooses nothing.
TEST_F(MatchFlowTest, PauseOverTheResultMenu)
{
    Game& g = Start(TwoPlayers);
    g.frame = 1000;
    g.fill[1] = 90.0f;
    // The end is triggered through player 2's fill, and the result shows after 31 updates.
    Updates(31);
    ASSERT_TRUE(g.resultShown);
    KeyDown(VK_F2);
    EXPECT_EQ(g.menuItem, Continue);
    // NEXT on Continue closes the pause and keeps the cursor where it was.
    KeyDown(NEXT_KEY);
    EXPECT_FALSE(g.paused);
    EXPECT_EQ(g.menuItem, Continue);
    KeyDown(NEXT_KEY);
    EXPECT_EQ(g.frame, 1031u);
    EXPECT_EQ(g.quitFrame, 0);
    g.clock += 300;
    // Moves still obey the guard and the limits: UP stays put, and DOWN reaches Retry.
    KeyDown(UP_KEY);
    EXPECT_EQ(g.menuItem, Continue);
    g.clock += 300;
    KeyDown(DOWN_KEY);
    EXPECT_EQ(g.menuItem, Retry);
}

TEST_F(MatchFlowTest, DemoEndsOnAnyKeyAndNothingElse)
{
    Game& g = Start(Demo);
    Updates(400);
    g.score = 5;
    // In the demo, F1 ends the match through the quit wait instead of restarting it.
    KeyDown(VK_F1);
    EXPECT_EQ(g.quitFrame, 400);
    EXPECT_EQ(g.frame, 400u);
    EXPECT_EQ(g.score, 5u);
    KeyDown(VK_F2);
    EXPECT_FALSE(g.paused);
    // Joystick input leaves the quit that is already under way at its first frame.
    g.HandleMessage(nullptr, WM_KEYDOWN, 3, 0 | JOYSTICK_MESSAGE_FLAG);
    EXPECT_EQ(g.quitFrame, 400);
}

TEST_F(MatchFlowTest, SameSeedSameMatch)
{
    auto run = [&](std::uint32_t seed) {
        // Each run starts from a fresh context and clock, so only the seed differs between runs.
        context = MatchContext{};
        context.random.state = seed;
        clock.Set(0);
        Game& g = Start(Demo);
        Updates(1500);
        // Hashing the bodies and mixing in the score catches a difference in either.
        return HashBodies(*g.world) ^ g.score;
    };
    const std::uint64_t first = run(3);
    EXPECT_EQ(run(3), first);
    EXPECT_NE(run(4), first);
}

}  // namespace
