/*
 * Drives ReplaysScreen with simulated key and joystick messages against a seeded replay folder,
 * checking cursor moves, scene requests, delete confirmation, scrolling, result filling and the
 * drawn picture. SetUp resets the globals the screen reads and writes: the settings, the scene
 * request and the remembered last-watched replay. Then each test builds a fresh screen with Open.
 * Key and Pad differ only in lParam: Pad sets JOYSTICK_MESSAGE_FLAG, so wParam is taken as a
 * button number.
 */
#include "game/replay_screens/replays_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"
#include "game/replay_screens/replay_viewer_screen.h"
#include "game/replay_screens/tests/replay_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr WPARAM PAD_NEXT = 4;  // the default buttons: NEXT is 4

class ReplaysScreenTest : public ReplayFolderTest {
protected:
    void SetUp() override
    {
        ReplayFolderTest::SetUp();
        g_settings = Settings{};
        g_settings.controlerMode[0] = Joystick1;
        g_nextScene = NoScene;
        g_nextSceneArg = 0;
        ReplaysScreen::lastWatched.clear();
    }
    void Open()
    {
        screen = std::make_unique<ReplaysScreen>(folder);
        screen->Init(0);
    }
    void Key(WPARAM key) { screen->HandleMessage(nullptr, WM_KEYDOWN, key, 1); }
    void Pad(WPARAM button) { screen->HandleMessage(nullptr, WM_KEYDOWN, button, JOYSTICK_MESSAGE_FLAG | 0); }
    std::string ChosenName() const
    {
        return screen->OnBack() ? "BACK" : screen->entries[screen->chosen].fileName;
    }

    std::unique_ptr<ReplaysScreen> screen;
};

TEST_F(ReplaysScreenTest, UpDownMoveAndNextWatchesTheChosenReplay)
{
    SeedStandardFolder();
    Open();
    // Seven replays plus the BACK line; the long-list test shows 40 files giving 41 lines.
    ASSERT_EQ(screen->LineCount(), 8);
    EXPECT_EQ(ChosenName(), "best.tvr");
    Key(VK_UP);
    EXPECT_EQ(ChosenName(), "best.tvr") << "the top holds";
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(ChosenName(), "2026-12-16_16-30-05_survival-10.tvr");
    Key(VK_RETURN);
    EXPECT_EQ(g_nextScene, NoScene) << "an unreadable file cannot be watched";
    EXPECT_EQ(screen->message, "THIS FILE CANNOT BE READ");
    Pad(POV_BUTTON_BASE + 2);  // the hat down
    EXPECT_EQ(ChosenName(), "2026-12-16_16-30-05_survival-2.tvr");
    Pad(PAD_NEXT);
    EXPECT_EQ(g_nextScene, ReplayViewerScene);
    EXPECT_EQ(g_nextSceneArg, ViewerFromList);
    EXPECT_EQ(g_replayToWatch, folder / REPLAY_FOLDER / "2026-12-16_16-30-05_survival-2.tvr");

    // Back from the viewer, the list comes back to the replay watched.
    g_nextScene = NoScene;
    // Reopening builds a new screen, which lands on ReplaysScreen::lastWatched, the replay just
    // watched; SetUp clears it so tests stay apart.
    Open();
    EXPECT_EQ(ChosenName(), "2026-12-16_16-30-05_survival-2.tvr");
}

TEST_F(ReplaysScreenTest, EscapeAndBackReturnToTheTitle)
{
    SeedStandardFolder();
    Open();
    EXPECT_FALSE(screen->EscapeQuits());
    Key(VK_ESCAPE);
    EXPECT_EQ(g_nextScene, MenuScene);

    g_nextScene = NoScene;
    Open();
    // Twenty presses exceed the eight lines, showing that Down stops at BACK rather than wrapping.
    for (int i = 0; i < 20; ++i)
        Key(VK_DOWN);
    EXPECT_TRUE(screen->OnBack()) << "the bottom holds on BACK";
    Key(VK_RETURN);
    EXPECT_EQ(g_nextScene, MenuScene);
}

TEST_F(ReplaysScreenTest, DeletingAsksFirstAndRefusesBestAndForeignFiles)
{
    SeedStandardFolder();
    Open();
    const fs::path best = folder / BEST_REPLAY;
    // The first line is the best run, so Delete is refused with a message and no confirmation.
    Key(VK_DELETE);
    EXPECT_FALSE(screen->confirmingDelete);
    EXPECT_EQ(screen->message, "THE BEST RUN CANNOT BE DELETED");
    Key(VK_DOWN);
    ASSERT_EQ(ChosenName(), "by-hand.tvr");
    // HAT_LEFT on the pad asks for deletion, as VK_DELETE does.
    Pad(HAT_LEFT);
    EXPECT_FALSE(screen->confirmingDelete);
    EXPECT_EQ(screen->message, "ONLY REPLAYS THE GAME SAVED CAN BE DELETED");

    Key(VK_DOWN);
    Key(VK_DOWN);
    // The path is copied before deleting, since the entry it comes from is removed.
    const fs::path chosen = screen->entries[screen->chosen].path;
    Pad(HAT_LEFT);
    ASSERT_TRUE(screen->confirmingDelete);
    Key(VK_DOWN);
    EXPECT_FALSE(screen->confirmingDelete) << "any other key says no";
    EXPECT_EQ(ChosenName(), chosen.filename().string()) << "and does nothing else";
    EXPECT_TRUE(fs::exists(chosen));

    Key(VK_DELETE);
    ASSERT_TRUE(screen->confirmingDelete);
    // Return confirms: the file goes and the list shrinks from 8 to 7 lines.
    Key(VK_RETURN);
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_EQ(screen->LineCount(), 7);
    EXPECT_EQ(g_nextScene, NoScene) << "NEXT said yes, and watches nothing";
    EXPECT_TRUE(fs::exists(best));
}

TEST_F(ReplaysScreenTest, ALongListScrollsWithTheChoice)
{
    for (int i = 0; i < 40; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "2026-01-01_00-00-%02d_two-players.tvr", i);
        Copy("two-players.tvr", name);
    }
    Open();
    ASSERT_EQ(screen->LineCount(), 41);
    for (int i = 0; i < 40; ++i) {
        Key(VK_DOWN);
        // Each step keeps chosen inside the window of VISIBLE_LINES lines starting at firstShown.
        EXPECT_GE(screen->chosen, screen->firstShown);
        EXPECT_LT(screen->chosen, screen->firstShown + VISIBLE_LINES);
    }
    EXPECT_TRUE(screen->OnBack());
    EXPECT_EQ(screen->firstShown, 41 - VISIBLE_LINES);
    for (int i = 0; i < 40; ++i)
        Key(VK_UP);
    EXPECT_EQ(screen->firstShown, 0);
}

TEST_F(ReplaysScreenTest, ResultsFillInOverFramesAndTheLinesSayThem)
{
    SeedStandardFolder();
    Open();
    int frames = 0;
    // Results are filled in a little per Update; the 20000-frame cap makes a stuck reader fail the
    // test instead of hanging it.
    while (screen->resultsMissing && frames < 20000) {
        screen->Update();
        ++frames;
    }
    EXPECT_FALSE(screen->resultsMissing);
    const ReplayEntry& best = screen->entries[0];
    const std::array<std::string, 4> expected = {best.when, "SURVIVAL", PlayTime(best.updates), best.result};
    EXPECT_EQ(ReplaysScreen::LineColumns(best), expected);
    EXPECT_EQ(best.result.rfind("SCORE ", 0), 0u);
    // entries[2] is the unreadable file from the first test, and its mode column says so.
    EXPECT_EQ(ReplaysScreen::LineColumns(screen->entries[2])[1], "UNREADABLE");
    EXPECT_EQ(g_nextScene, NoScene);
}

TEST_F(ReplaysScreenTest, PictureShowsTheListAndTheChosenLine)
{
    SeedStandardFolder();
    ASSERT_EQ(InitHeadlessGraphics(), 1);
    CreateFonts();
    Open();
    Key(VK_DOWN);
    Key(VK_DOWN);
    for (int i = 0; i < 2000 && screen->resultsMissing; ++i)
        screen->Update();
    screen->Draw();
    EXPECT_EQ(SavePicture("replays_list.png"), 1);
    SDL_Surface* surface = HeadlessSurface();
    // Reads a 32-bit pixel by stepping whole rows with pitch, then masks off the top byte to leave
    // the colour.
    const auto pixel = [surface](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                      y * surface->pitch)[x] & 0xFFFFFF;
    };
    // The bar of the third line (the chosen one) at its left edge, and dark
    // beside the first line's.
    EXPECT_NE(pixel(45, 120 + 2 * 26 + 2), 0u);
    // The test places line tops at 120 plus 26 per line: the chosen third line is probed at y 174
    // and the first at y 122, both 2 pixels into the line.
    EXPECT_EQ(pixel(45, 120 + 2), 0u);
    ReleaseGraphics();
}

}  // namespace
