/*
 * Behaviour tests for the title menu: the letter bitmaps, the ring of items, the guard between
 * moves, the idle demo timer, the delayed choice, the fade and the Box2D blocks that spell the
 * names. StartAfresh resets the global settings, the requested scene, the static lastMoveFrame and
 * the message queue, then builds a new Menu. It also points g_receiver at the new menu, so
 * SendMessage to the fake window goes through ForwardToMenu into HandleMessage. Table tests call
 * StartAfresh once per case so that no state carries over.
 */
#include "game/menu/menu.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"

namespace {

// Message numbers sent in the tests, with their Win32 values.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONUP = 0x0202;
// Default keys: player 1 W/S/space, player 2 arrows and Enter.
constexpr WPARAM P1_UP = 87;
constexpr WPARAM P1_DOWN = 83;
constexpr WPARAM P1_NEXT = 32;
constexpr WPARAM P2_UP = 38;
constexpr WPARAM P2_DOWN = 40;
constexpr WPARAM P2_NEXT = 13;
constexpr LPARAM KEY_FLAGS = 1;  // a real key's repeat count

// The menu that ForwardToMenu hands messages to. TearDown clears it so no later message reaches a
// destroyed menu.
Menu* g_receiver = nullptr;

// The game window's procedure hands every message to the current screen.
LRESULT ForwardToMenu(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // g_receiver must be set before any message is sent; StartAfresh does this.
    return g_receiver->HandleMessage(window, message, wParam, lParam);
}

// Counts the non-zero cells of a bitmap. Each such cell becomes one block, as the Init test
// checks.
int CountCells(const auto& bitmap)
{
    int count = 0;
    for (const auto& row : bitmap)
        count += static_cast<int>(std::count_if(row.begin(), row.end(), [](std::int64_t cell) { return cell != 0; }));
    return count;
}

// Takes every posted message off the queue; the number of WM_QUIT among them.
int TakeQuitMessages()
{
    int quits = 0;
    MSG msg;
    // Empties the whole queue and counts only WM_QUIT, so other posted messages are dropped as
    // well.
    while (PeekMessage(&msg))
        quits += msg.message == WM_QUIT ? 1 : 0;
    return quits;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { StartAfresh(); }
    void TearDown() override { g_receiver = nullptr; }

    // A new menu in a new process state: for each case of a table.
    void StartAfresh()
    {
        g_settings = Settings{};
        g_nextScene = NoScene;
        g_nextSceneArg = 0;
        Menu::lastMoveFrame = 0;
        // Drops WM_QUIT messages left over from an earlier case before the next count.
        TakeQuitMessages();
        menu = std::make_unique<Menu>();
        g_receiver = menu.get();
        // Routes the window's messages through ForwardToMenu to the menu just built.
        window.proc = ForwardToMenu;
        menu->Init(0);
    }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            menu->Update();
    }
    // Past the camera intro and the guard between item changes.
    void RunToSelection() { RunFrames(130); }
    void Send(UINT message, WPARAM wParam, LPARAM lParam) { SendMessage(&window, message, wParam, lParam); }
    void Press(WPARAM key) { Send(WM_KEYDOWN, key, KEY_FLAGS); }
    void PressJoystick(int joystick, int button) { Send(WM_KEYDOWN, button, JOYSTICK_MESSAGE_FLAG | joystick); }

    // Keeps the order of menu->blocks, so the pieces can be matched index by index with the name
    // they replaced.
    std::vector<b2Body*> BlocksOfKind(std::int64_t kind)
    {
        std::vector<b2Body*> found;
        std::copy_if(menu->blocks.begin(), menu->blocks.end(), std::back_inserter(found),
                     [kind](b2Body* block) { return Menu::KindOf(block) == kind; });
        return found;
    }
    // Runs frames until a screen is requested; the menu's frame then, 0 if none came.
    std::uint32_t FrameOfRequest(int maxFrames)
    {
        // Stops on the first frame that sets g_nextScene and reports the menu's frame at that
        // point.
        for (int i = 0; i < maxFrames && g_nextScene == NoScene; ++i)
            menu->Update();
        return g_nextScene == NoScene ? 0 : menu->frame;
    }

    std::unique_ptr<Menu> menu;
    WindowHandle window;
};

// Letters are runs of occupied columns between empty ones.
struct Letter {
    int first;
    int last;
};

// Scans column by column; each occupied column either extends the last run or starts a new one.
// For example, columns 0 to 2 occupied, 3 empty and 4 occupied give {0,2} and {4,4}. The bitmap
// needs at least one row.
std::vector<Letter> LettersOf(const auto& bitmap)
{
    std::vector<Letter> letters;
    const int columns = static_cast<int>(bitmap[0].size());
    for (int c = 0; c < columns; ++c) {
        const bool occupied =
            std::any_of(bitmap.begin(), bitmap.end(), [c](const auto& row) { return row[c] != 0; });
        if (!occupied)
            continue;
        if (!letters.empty() && letters.back().last == c - 1)
            letters.back().last = c;
        else
            letters.push_back({c, c});
    }
    return letters;
}

// Every letter reaches the top and the bottom row, and the word sits in the
// middle of its columns to within one.
void ExpectCentredLettersSixCellsHigh(const auto& bitmap, std::size_t letterCount, const char* what)
{
    const std::vector<Letter> letters = LettersOf(bitmap);
    ASSERT_EQ(letters.size(), letterCount) << what;
    const int lastColumn = static_cast<int>(bitmap[0].size()) - 1;
    // Compares the empty columns on the left with those on the right. For the 43-column title,
    // lastColumn is 42, and the two margins may differ by at most one.
    EXPECT_LE(std::abs(letters.front().first - (lastColumn - letters.back().last)), 1) << what << " not centred";
    for (const Letter& letter : letters) {
        // Rows 0 and 5 are the top and bottom of the six-row letters.
        for (int r : {0, 5}) {
            const auto& row = bitmap[r];
            EXPECT_TRUE(std::any_of(row.begin() + letter.first, row.begin() + letter.last + 1,
                                    [](std::int64_t cell) { return cell != 0; }))
                << what << ": letter at column " << letter.first << " misses row " << r;
        }
    }
}

TEST(TitleBitmap, SpellsEightCentredLettersSixCellsHigh)
{
    // The size is checked at compile time, so the column numbers below are fixed.
    static_assert(titleBitmap.size() == 6 && titleBitmap[0].size() == 43);
    ExpectCentredLettersSixCellsHigh(titleBitmap, 8, "TOVRENIX");
    // For the title the margins must match exactly, which is stricter than the one-column
    // tolerance in the shared check.
    EXPECT_EQ(LettersOf(titleBitmap).front().first, 42 - LettersOf(titleBitmap).back().last) << "not centred";
}

TEST(ItemLabels, SpellTheRingsNamesLetterByLetter)
{
    struct Case {
        int item;
        const char* name;
    };
    const Case cases[] = {{0, "VS2P"},   {1, "VSCP"},    {2, "SURVIVAL"},
                          {OnlineItem, "ONLINE"}, {ReplaysItem, "REPLAYS"}, {ExitItem, "EXIT"}};
    // Ties the table to ITEM_COUNT, so a new item fails to compile until it has a name here.
    static_assert(std::size(cases) == ITEM_COUNT);
    for (const Case& c : cases)
        ExpectCentredLettersSixCellsHigh(itemLabels[c.item], std::strlen(c.name), c.name);
}

// A letter that appears in several names is drawn alike in each, and ONLINE
// takes its O and N from the title.
TEST(ItemLabels, RepeatedLettersKeepOneShape)
{
    struct Use {
        char letter;
        int item;  // -1: the title
        int index;  // the letter's place in its word
    };
    // Copies the six rows of one letter's columns, so two uses can be compared cell by cell.
    const auto cellsOf = [](const Use& use) {
        std::vector<std::vector<std::int64_t>> cells(6);
        const auto copy = [&](const auto& bitmap) {
            const Letter letter = LettersOf(bitmap)[use.index];
            for (int r = 0; r < 6; ++r)
                cells[r].assign(bitmap[r].begin() + letter.first, bitmap[r].begin() + letter.last + 1);
        };
        if (use.item < 0)
            copy(titleBitmap);
        else
            copy(itemLabels[use.item]);
        return cells;
    };
    // Each pair names one letter by its word and position. For example, index 1 of the title and
    // index 0 of ONLINE must both be the same O.
    const Use uses[][2] = {
        {{'O', -1, 1}, {'O', OnlineItem, 0}},        {{'N', -1, 5}, {'N', OnlineItem, 1}},
        {{'L', 2, 7}, {'L', OnlineItem, 2}},         {{'I', ExitItem, 2}, {'I', OnlineItem, 3}},
        {{'E', ExitItem, 0}, {'E', OnlineItem, 5}},  {{'R', 2, 2}, {'R', ReplaysItem, 0}},
        {{'E', ExitItem, 0}, {'E', ReplaysItem, 1}}, {{'P', 0, 3}, {'P', ReplaysItem, 2}},
        {{'L', 2, 7}, {'L', ReplaysItem, 3}},        {{'A', 2, 6}, {'A', ReplaysItem, 4}},
        {{'S', 2, 0}, {'S', ReplaysItem, 6}},
    };
    for (const auto& pair : uses)
        EXPECT_EQ(cellsOf(pair[0]), cellsOf(pair[1])) << pair[0].letter << " of item " << pair[1].item;
}

TEST_F(MenuTest, InitBuildsTheImmovableTitleAndTheFirstName)
{
    EXPECT_EQ(menu->item, 0);
    const auto title = BlocksOfKind(TitleBlock);
    const auto name = BlocksOfKind(NameBlock);
    // After Init the blocks are only the title and the first name, one block per non-zero cell.
    EXPECT_EQ(static_cast<int>(title.size()), CountCells(titleBitmap));
    EXPECT_EQ(static_cast<int>(name.size()), CountCells(itemLabels[0]));
    EXPECT_EQ(menu->blocks.size(), title.size() + name.size());
    RunFrames(60);
    for (b2Body* block : menu->blocks) {
        EXPECT_EQ(block->GetType(), b2_staticBody);
        // After 60 frames every block is still static. Title blocks sit at or above y 14, and name
        // blocks at or above -3.75.
        EXPECT_GE(block->GetPosition().y, Menu::KindOf(block) == TitleBlock ? 14.0f : -3.75f);
    }
}

TEST_F(MenuTest, UpAndDownStepThroughTheRingOfItems)
{
    struct Case {
        int from;
        WPARAM key;
        int expected;
    };
    // The items form a ring: UP from item 0 wraps to ExitItem, and DOWN from ExitItem wraps to 0.
    // Either player's keys can steer.
    const Case cases[] = {
        {0, P1_UP, ExitItem},
        {ExitItem, P2_DOWN, 0},
        {2, P2_DOWN, OnlineItem},
        {OnlineItem, P1_DOWN, ReplaysItem},
        {1, P1_DOWN, 2},
        {2, P2_UP, 1},
    };
    for (const Case& c : cases) {
        menu->SelectItem(c.from);
        // Forty frames is more than the 30-frame guard, so the press that follows is accepted.
        RunFrames(40);
        Press(c.key);
        EXPECT_EQ(menu->item, c.expected) << "from " << c.from << " key " << c.key;
        // The name blocks are rebuilt for the new item, one per cell of its label.
        EXPECT_EQ(BlocksOfKind(NameBlock).size(), static_cast<std::size_t>(CountCells(itemLabels[c.expected])));
    }
}

TEST_F(MenuTest, SecondPressWithinThirtyFramesIsIgnoredButCountsAsInput)
{
    RunFrames(40);
    Press(P1_UP);
    ASSERT_EQ(menu->item, ExitItem);
    RunFrames(20);
    Press(P1_UP);
    EXPECT_EQ(menu->item, ExitItem);
    // The idle count starts again from the second press.
    const std::uint32_t secondPress = menu->frame;
    // The demo is requested 600 idle frames after the last input plus 131 frames of fade. The
    // refused press still restarts that count.
    EXPECT_EQ(FrameOfRequest(2000), secondPress + 600 + 131);
    EXPECT_EQ(g_nextSceneArg, Demo);
}

TEST_F(MenuTest, OldNameBurstsUpwardsAndFallsOutOfThePicture)
{
    std::vector<b2Vec2> oldName;
    for (b2Body* block : BlocksOfKind(NameBlock))
        oldName.push_back(block->GetPosition());

    menu->SelectItem(1);
    const auto pieces = BlocksOfKind(NamePiece);
    ASSERT_EQ(pieces.size(), oldName.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const b2Vec2 at = pieces[i]->GetPosition();
        EXPECT_FLOAT_EQ(at.x, oldName[i].x);
        // Each piece starts 3.75 above the old name block it replaces, and at the same x.
        EXPECT_FLOAT_EQ(at.y, oldName[i].y + 3.75f);
        EXPECT_EQ(pieces[i]->GetType(), b2_dynamicBody);
        const b2Vec2 v = pieces[i]->GetLinearVelocity();
        EXPECT_GT(v.y, 0.0f);
        // Pieces at x 0 or more move right and the rest move left, so the name bursts apart from
        // its middle.
        EXPECT_EQ(v.x > 0.0f, at.x >= 0.0f) << "piece at x " << at.x << " not thrown outwards";
    }
    EXPECT_EQ(BlocksOfKind(NameBlock).size(), static_cast<std::size_t>(CountCells(itemLabels[1])));

    for (int i = 0; i < 240; ++i) {
        menu->Update();
        for (b2Body* block : menu->blocks)
            ASSERT_GE(block->GetPosition().y, -20.0f) << "fallen block kept at frame " << menu->frame;
    }
    // The short name leaves the pieces nothing to rest on.
    EXPECT_TRUE(BlocksOfKind(NamePiece).empty());
    EXPECT_EQ(BlocksOfKind(TitleBlock).size(), static_cast<std::size_t>(CountCells(titleBitmap)));
    EXPECT_EQ(BlocksOfKind(NameBlock).size(), static_cast<std::size_t>(CountCells(itemLabels[1])));
}

TEST_F(MenuTest, IdleMenuStartsTheDemoUnlessKeysOrRightClicksCome)
{
    struct Case {
        const char* what;
        std::uint32_t atFrame;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::uint32_t requestFrame;
    };
    const Case cases[] = {
        {"nothing", 300, WM_NULL, 0, 0, 731},
        {"mouse move", 300, WM_MOUSEMOVE, 0, MakePointParam(10, 10), 731},
        {"left button up", 300, WM_LBUTTONUP, 0, MakePointParam(10, 10), 731},
        {"left click in the intro", 50, WM_LBUTTONDOWN, 0, MakePointParam(10, 10), 731},
        {"unbound key", 300, WM_KEYDOWN, 81, KEY_FLAGS, 1031},
        {"right click", 300, WM_RBUTTONDOWN, 0, MakePointParam(400, 590), 1031},
    };
    for (const Case& c : cases) {
        StartAfresh();
        while (menu->frame < c.atFrame)
            menu->Update();
        Send(c.message, c.wParam, c.lParam);
        EXPECT_EQ(FrameOfRequest(2000), c.requestFrame) << c.what;
        EXPECT_EQ(g_nextScene, GameScene) << c.what;
        EXPECT_EQ(g_nextSceneArg, Demo) << c.what;
        EXPECT_EQ(menu->item, DemoItem) << c.what;
        // No sound and no burst: the name stays in place while it fades.
        EXPECT_TRUE(BlocksOfKind(NamePiece).empty()) << c.what;
        for (b2Body* block : BlocksOfKind(NameBlock))
            EXPECT_EQ(block->GetType(), b2_staticBody) << c.what;
    }
}

TEST_F(MenuTest, ConfirmInTheIntroOnlyEndsTheIntro)
{
    RunFrames(50);
    Press(P2_NEXT);
    // NEXT during the intro jumps the frame to 119 without choosing. The next Update leaves the
    // camera at its end point, z -50.
    EXPECT_EQ(menu->frame, 119u);
    EXPECT_EQ(menu->chosenFrame, 0u);
    menu->Update();
    EXPECT_FLOAT_EQ(g_camera.eye.z, -50.0f);
    for (b2Body* block : BlocksOfKind(NameBlock))
        EXPECT_EQ(block->GetType(), b2_staticBody);

    // Once the intro is over, a left click chooses at frame 120. The name blocks turn dynamic and
    // move upwards.
    menu->HandleMessage(&window, WM_LBUTTONDOWN, 0, MakePointParam(400, 300));
    EXPECT_EQ(menu->chosenFrame, 120u);
    const auto name = BlocksOfKind(NameBlock);
    ASSERT_EQ(name.size(), static_cast<std::size_t>(CountCells(itemLabels[0])));
    for (b2Body* block : name) {
        EXPECT_EQ(block->GetType(), b2_dynamicBody);
        EXPECT_GT(block->GetLinearVelocity().y, 0.0f);
    }
}

TEST_F(MenuTest, ChoiceIsCarriedOut131FramesLater)
{
    struct Case {
        int item;
        int scene;  // NoScene: the program ends
        int arg;
    };
    const Case cases[] = {
        {0, GameScene, TwoPlayers},       {1, GameScene, VersusComputer}, {2, GameScene, SinglePlayer},
        {OnlineItem, OnlineMenuScene, 0}, {ReplaysItem, ReplaysScene, 0}, {ExitItem, NoScene, 0},
    };
    for (const Case& c : cases) {
        StartAfresh();
        // Starts at -1 so that an expected argument of 0 proves the menu wrote it.
        g_nextSceneArg = -1;
        menu->SelectItem(c.item);
        RunToSelection();
        Press(P1_NEXT);
        const std::uint32_t chosen = menu->chosenFrame;
        ASSERT_EQ(chosen, 130u);
        // Nothing happens for 130 frames after the choice; the 131st Update carries it out.
        RunFrames(130);
        EXPECT_EQ(g_nextScene, NoScene) << c.item;
        EXPECT_EQ(TakeQuitMessages(), 0) << c.item;
        menu->Update();
        // Exit sets no scene. It posts WM_QUIT on that frame and on every frame after it.
        if (c.scene == NoScene) {
            EXPECT_EQ(g_nextScene, NoScene);
            EXPECT_EQ(TakeQuitMessages(), 1);
            // Asked again every frame until the program ends.
            RunFrames(3);
            EXPECT_EQ(TakeQuitMessages(), 3);
        } else {
            EXPECT_EQ(g_nextScene, c.scene) << c.item;
            EXPECT_EQ(g_nextSceneArg, c.arg) << c.item;
            EXPECT_EQ(TakeQuitMessages(), 0) << c.item;
        }
    }
}

TEST_F(MenuTest, NextDuringTheFadeCarriesTheChoiceOutOnTheNextFrame)
{
    menu->SelectItem(1);
    RunToSelection();
    Press(P1_NEXT);
    RunFrames(10);
    // A second NEXT during the fade cuts it short, so the next Update makes the request.
    Press(P2_NEXT);
    EXPECT_EQ(g_nextScene, NoScene);
    menu->Update();
    EXPECT_EQ(g_nextScene, GameScene);
    EXPECT_EQ(g_nextSceneArg, VersusComputer);
}

TEST_F(MenuTest, UpAndDownAreIgnoredAfterAChoice)
{
    RunToSelection();
    Press(P1_NEXT);
    RunFrames(40);
    Press(P1_DOWN);
    EXPECT_EQ(menu->item, 0);
}

TEST_F(MenuTest, KeyOfTwoActionsMovesThenConfirmsUnlessTheMoveIsRefused)
{
    // Player 2's NEXT is bound to player 1's UP key, so one key press means both actions.
    g_settings.keyCode[1][NEXT] = static_cast<std::int32_t>(P1_UP);
    RunToSelection();
    Press(P1_UP);
    EXPECT_EQ(menu->item, ExitItem);
    EXPECT_NE(menu->chosenFrame, 0u) << "an accepted move goes on to the other player's NEXT";

    StartAfresh();
    g_settings.keyCode[1][NEXT] = static_cast<std::int32_t>(P1_UP);
    RunToSelection();
    Press(P1_DOWN);
    RunFrames(10);
    // DOWN moved to item 1, and this UP comes 10 frames later, inside the guard. The refused move
    // stops the handling of the message, so NEXT is never tried.
    Press(P1_UP);
    EXPECT_EQ(menu->item, 1);
    EXPECT_EQ(menu->chosenFrame, 0u) << "a move refused by the guard ends the message";
}

TEST_F(MenuTest, JoystickButtonsCountOnlyForTheJoysticksPlayer)
{
    struct Case {
        const char* what;
        std::int32_t modes[2];
        int joystick;
        int button;
        int expected;
    };
    // Player 1's buttons are the defaults 0..4 (UP 2, DOWN 3); player 2's are moved to 10..14.
    const Case cases[] = {
        {"player 1's UP button", {Joystick1, Keyboard}, 0, 2, ExitItem},
        {"player 2's DOWN button", {Keyboard, Joystick2}, 1, 13, 1},
        {"joystick of no player", {Keyboard, Keyboard}, 0, 2, 0},
        {"other joystick", {Joystick1, Keyboard}, 1, 2, 0},
        {"both on one joystick: player 2 owns it", {Joystick1, Joystick1}, 0, 2, 0},
        {"both on one joystick: player 2's button", {Joystick1, Joystick1}, 0, 12, ExitItem},
        {"button numbered like a key", {Joystick1, Keyboard}, 0, static_cast<int>(P2_UP), 0},
    };
    for (const Case& c : cases) {
        StartAfresh();
        g_settings.controlerMode[0] = c.modes[0];
        g_settings.controlerMode[1] = c.modes[1];
        for (int a = 0; a < ACTION_COUNT; ++a)
            g_settings.joyButton[1][a] = 10 + a;
        RunFrames(40);
        PressJoystick(c.joystick, c.button);
        EXPECT_EQ(menu->item, c.expected) << c.what;
    }
}

TEST_F(MenuTest, StickStepsThroughItemsWithItsPlayersKeys)
{
    struct Case {
        const char* what;
        std::int32_t modes[2];
        bool useAxis[2];
        int joystick;
        std::int32_t lY;
        int expected;
    };
    const Case cases[] = {
        {"pulled down", {Keyboard, Joystick1}, {false, true}, 0, 1000, 1},
        {"pushed up", {Keyboard, Joystick1}, {false, true}, 0, -1000, ExitItem},
        {"inside the dead zone", {Keyboard, Joystick1}, {false, true}, 0, 100, 0},
        {"axis not used", {Keyboard, Joystick1}, {true, false}, 0, 1000, 0},
        {"joystick of no player", {Joystick2, Keyboard}, {true, true}, 0, 1000, 0},
        {"player 1 on joystick 2", {Joystick2, Keyboard}, {true, false}, 1, -101, ExitItem},
    };
    for (const Case& c : cases) {
        StartAfresh();
        g_settings.controlerMode[0] = c.modes[0];
        g_settings.controlerMode[1] = c.modes[1];
        g_settings.useAxis[0] = c.useAxis[0];
        g_settings.useAxis[1] = c.useAxis[1];
        RunFrames(40);
        JoyState state;
        state.lY = c.lY;
        // The joystick number goes in wParam and a pointer to its state in lParam of a WM_USER
        // message.
        Send(WM_USER, static_cast<WPARAM>(c.joystick), reinterpret_cast<LPARAM>(&state));
        EXPECT_EQ(menu->item, c.expected) << c.what;
    }
}

TEST_F(MenuTest, StickSendsThePlayersOwnKeyCodes)
{
    // Player 2 steers with keys of his own; the stick must send those.
    g_settings.controlerMode[1] = Joystick1;
    g_settings.useAxis[1] = true;
    g_settings.keyCode[1][DOWN] = 'K';
    RunFrames(40);
    JoyState state;
    state.lY = 600;
    Send(WM_USER, 0, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(menu->item, 1);
    // The stick's move counts as input on frame 40, which restarts the idle count.
    EXPECT_EQ(menu->lastInputFrame, 40u);
}

TEST_F(MenuTest, RightClickPushesMovableBlocksAwayFromTheCursor)
{
    // The pixel (400, 200) is the world point (0, 20).
    struct Case {
        b2Vec2 at;
        b2Vec2 impulse;
    };
    const Case cases[] = {
        {{-5.0f, 10.0f}, {-4.0f, -8.0f}},
        {{3.0f, 24.0f}, {12.0f, 16.0f}},
        {{0.2f, 20.0f}, {200.0f, 0.0f}},  // close to the cursor the push is capped
    };
    std::vector<b2Body*> pieces;
    for (const Case& c : cases)
        pieces.push_back(menu->CreateMenuBlock(NamePiece, 1.0f, 0.25f, 0.0f, c.at.x, c.at.y));
    std::vector<b2Vec2> fixedAt;
    for (b2Body* block : menu->blocks)
        fixedAt.push_back(block->GetPosition());

    // Frame 200 is past the intro, so the right click acts and counts as input.
    menu->frame = 200;
    Send(WM_RBUTTONDOWN, 0, MakePointParam(400, 200));
    EXPECT_EQ(menu->lastInputFrame, 200u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const b2Vec2 v = pieces[i]->GetLinearVelocity();
        const float mass = pieces[i]->GetMass();
        EXPECT_NEAR(v.x * mass, cases[i].impulse.x, 1e-3f) << i;
        EXPECT_NEAR(v.y * mass, cases[i].impulse.y, 1e-3f) << i;
    }
    menu->Update();
    // Title and name blocks are static, so only the added pieces may move.
    for (std::size_t i = 0; i < menu->blocks.size(); ++i) {
        b2Body* block = menu->blocks[i];
        if (Menu::KindOf(block) == NamePiece)
            continue;
        EXPECT_EQ(block->GetPosition().x, fixedAt[i].x);
        EXPECT_EQ(block->GetPosition().y, fixedAt[i].y);
    }
}

TEST_F(MenuTest, BlockThrownOutOfTheWorldStopsThere)
{
    b2Body* away = menu->CreateMenuBlock(NamePiece, 1.0f, 0.25f, 0.0f, 99.0f, 60.0f);
    b2Body* inside = menu->CreateMenuBlock(NamePiece, 1.0f, 0.25f, 0.0f, 0.0f, 60.0f);
    away->SetLinearVelocity(b2Vec2(90.0f, 0.0f));
    RunFrames(2);
    const b2Vec2 stoppedAt = away->GetPosition();
    // The block starting at x 99 and moving right at 90 crosses past 99 and then stays at exactly
    // that point. The block starting at x 0 keeps falling.
    EXPECT_GT(stoppedAt.x, 99.0f);
    RunFrames(30);
    EXPECT_EQ(away->GetPosition().x, stoppedAt.x);
    EXPECT_EQ(away->GetPosition().y, stoppedAt.y);
    EXPECT_LT(inside->GetPosition().y, 55.0f);
}

TEST_F(MenuTest, MenuFadesOutAfterAChoice)
{
    struct Case {
        std::uint32_t sinceChoice;
        std::uint32_t pieceAlpha;  // kind 6
        std::uint32_t otherAlpha;  // title and name
    };
    // Pieces start at alpha 128 and the other blocks at 255, and both fade to 0 over 120 frames.
    // For example, after 60 frames they are at 64 and 127, and after 1 frame at 126 and 252.
    const Case cases[] = {{0, 128, 255}, {1, 126, 252}, {60, 64, 127}, {120, 0, 0}, {500, 0, 0}};
    EXPECT_EQ(menu->BlockColour(NamePiece), 0x80FFFFFFu);
    EXPECT_EQ(menu->BlockColour(TitleBlock), 0xFFFFFFFFu);
    menu->chosenFrame = 130;
    for (const Case& c : cases) {
        menu->frame = menu->chosenFrame + c.sinceChoice;
        EXPECT_EQ(menu->BlockColour(NamePiece), c.pieceAlpha << 24 | 0xFFFFFF) << c.sinceChoice;
        EXPECT_EQ(menu->BlockColour(TitleBlock), c.otherAlpha << 24 | 0xFFFFFF) << c.sinceChoice;
        EXPECT_EQ(menu->BlockColour(NameBlock), c.otherAlpha << 24 | 0xFFFFFF) << c.sinceChoice;
    }
}

}  // namespace
