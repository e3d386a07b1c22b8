/*
 * Drives ReplayViewer through its public members using replay fixtures. Each case sends made-up
 * key or pad messages, calls Update for a number of frames, and checks the updates done, the speed
 * label, seek landings against a straight playback hash, scene requests, quit messages and the
 * exit status. SetUp makes the pad player 1's joystick and clears the scene request, the exit
 * status and the message queue, and one test calls it again to reset between cases. The last test
 * renders headlessly and counts bright pixels in the bar.
 */
#include "game/replay_screens/replay_viewer_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"
#include "game/replay/replay_player.h"

namespace {
// The button value that the default settings treat as NEXT, as the pause cases expect.
constexpr WPARAM PAD_NEXT = 4;
// Bit 30 is the repeat flag that HandleMessage checks; bit 0 matches the flags Key sends by
// default.
constexpr LPARAM REPEATED = 1 | (LPARAM{1} << 30);

// Drains the queue and reports whether a quit was in it; SetUp calls it so each test starts with
// an empty queue.
bool QuitPosted()
{
    MSG msg;
    bool quit = false;
    while (PeekMessage(&msg))
        quit = quit || msg.message == WM_QUIT;
    return quit;
}

class ReplayViewerTest : public ::testing::Test {
public:  // the cases' presses call in
    void SetUp() override
    {
        g_settings = Settings{};
        // Player 1 uses Joystick1, so the messages Pad sends count as player 1's.
        g_settings.controlerMode[0] = Joystick1;
        g_nextScene = NoScene;
        g_viewerExitStatus = 0;
        QuitPosted();
    }
    void Open(const char* fixture, int arg = ViewerFromList)
    {
        g_replayToWatch = std::filesystem::path(REPLAY_FIXTURES) / fixture;
        viewer = std::make_unique<ReplayViewer>();
        viewer->Init(arg);
    }
    void Key(WPARAM key, LPARAM flags = 1) { viewer->HandleMessage(nullptr, WM_KEYDOWN, key, flags); }
    void KeyUp(WPARAM key) { viewer->HandleMessage(nullptr, WM_KEYUP, key, 1); }
    // Joystick index 0 sits in the low bits beside the flag.
    void Pad(WPARAM button) { viewer->HandleMessage(nullptr, WM_KEYDOWN, button, JOYSTICK_MESSAGE_FLAG | 0); }
    std::uint32_t Done() const { return viewer->player->UpdatesDone(); }
    // Frames until the seek under way has landed; how many it took.
    int LandSeek()
    {
        int frames = 0;
        // The frame cap keeps a seek that never lands from hanging the test.
        while (viewer->Seeking() && frames < 10000) {
            viewer->Update();
            ++frames;
        }
        return frames;
    }
    // The hash of a straight run to the update count.
    static std::uint64_t StraightHash(const Replay& replay, std::uint32_t updates)
    {
        // Plays silently from the start with no seek, the reference state that a seek must match.
        ReplayPlayer player(replay);
        while (player.UpdatesDone() < updates && player.Step(true)) {
        }
        return HashBodies(*player.Match().world);
    }

    std::unique_ptr<ReplayViewer> viewer;
};

TEST_F(ReplayViewerTest, SpeedKeysPauseQuickenAndSlow)
{
    Open("two-players.tvr");
    ASSERT_TRUE(viewer->player);
    struct Case {
        const char* what;
        void (*press)(ReplayViewerTest&);
        int frames;
        std::uint32_t updates;
        const char* label;
    };
    // Each case runs 8 frames after its press. Tab gives 4*8 = 32 updates; S runs over frames
    // 49..56, where only 52 and 56 are multiples of 4, so it gives 2.
    const Case cases[] = {
        {"plain", [](ReplayViewerTest&) {}, 8, 8, "1x"},
        {"F2 pauses", [](ReplayViewerTest& t) { t.Key(VK_F2); }, 8, 0, "PAUSED"},
        {"a held F2 repeats nothing", [](ReplayViewerTest& t) { t.Key(VK_F2, REPEATED); }, 8, 0, "PAUSED"},
        {"F2 again goes on", [](ReplayViewerTest& t) { t.Key(VK_F2); }, 8, 8, "1x"},
        {"Tab held", [](ReplayViewerTest& t) { t.Key(VK_TAB); }, 8, 32, "4x"},
        {"Tab let go", [](ReplayViewerTest& t) { t.KeyUp(VK_TAB); }, 8, 8, "1x"},
        {"S slows", [](ReplayViewerTest& t) { t.Key('S'); }, 8, 2, "1/4x"},
        {"S again", [](ReplayViewerTest& t) { t.Key('S'); }, 8, 8, "1x"},
        {"the pad's NEXT pauses", [](ReplayViewerTest& t) { t.Pad(PAD_NEXT); }, 8, 0, "PAUSED"},
        {"and goes on", [](ReplayViewerTest& t) { t.Pad(PAD_NEXT); }, 8, 8, "1x"},
    };
    for (const Case& c : cases) {
        c.press(*this);
        const std::uint32_t before = Done();
        for (int i = 0; i < c.frames; ++i)
            viewer->Update();
        EXPECT_EQ(Done() - before, c.updates) << c.what;
        EXPECT_STREQ(viewer->SpeedLabel(), c.label) << c.what;
    }
}

TEST_F(ReplayViewerTest, SeeksLandWhereAStraightRunIs)
{
    Open("survival-levels.tvr");
    ASSERT_TRUE(viewer->player);
    const Replay& replay = *viewer->replay;
    // 900 frames at 1x give 900 updates, so LEFT aims at 300.
    for (int i = 0; i < 900; ++i)
        viewer->Update();
    ASSERT_EQ(Done(), 900u);
    struct Case {
        const char* what;
        void (*press)(ReplayViewerTest&);
        std::uint32_t lands;
    };
    // Cases run in a row, each starting where the last one landed: 300, 1500, 0, 600, 0.
    const Case cases[] = {
        {"LEFT: 10 s back", [](ReplayViewerTest& t) { t.Key(VK_LEFT); }, 300},
        {"RIGHT twice: 20 s on, beyond what was played",
         [](ReplayViewerTest& t) {
             t.Key(VK_RIGHT);
             t.Key(VK_RIGHT);
         },
         1500},
        {"HOME", [](ReplayViewerTest& t) { t.Key(VK_HOME); }, 0},
        {"the pad's hat right", [](ReplayViewerTest& t) { t.Pad(HAT_RIGHT); }, 600},
        {"the pad's hat left, held to the start", [](ReplayViewerTest& t) {
             // From 600, two hat-left presses aim at 0 and then -600, which is clamped to 0.
             t.Pad(HAT_LEFT);
             t.Pad(HAT_LEFT);
         }, 0},
    };
    for (const Case& c : cases) {
        c.press(*this);
        EXPECT_TRUE(viewer->Seeking()) << c.what;
        LandSeek();
        EXPECT_FALSE(viewer->Seeking()) << c.what;
        EXPECT_EQ(Done(), c.lands) << c.what;
        // The camera is where the opening move has it, even where no update moved it.
        EXPECT_FLOAT_EQ(g_camera.eye.z, c.lands == 0 ? 0.0f : -50.0f) << c.what;
        // Equal body hashes mean the seek reached the same state as a straight run to that update.
        EXPECT_EQ(HashBodies(*viewer->player->Match().world), StraightHash(replay, c.lands)) << c.what;
    }
    EXPECT_EQ(g_nextScene, NoScene);
}

TEST_F(ReplayViewerTest, TheEndAndEscapeReturnToTheListOrEndTheProgram)
{
    struct Case {
        const char* what;
        int arg;
        bool escape;
    };
    const Case cases[] = {
        {"end, from the list", ViewerFromList, false},
        {"Escape, from the list", ViewerFromList, true},
        {"end, alone", ViewerAlone, false},
        {"Escape, alone", ViewerAlone, true},
    };
    for (const Case& c : cases) {
        // Called again so each case starts with cleared globals and an empty queue.
        SetUp();
        Open("versus-computer.tvr", c.arg);
        ASSERT_TRUE(viewer->player);
        viewer->Update();
        if (c.escape) {
            Key(VK_ESCAPE);
        } else {
            // RIGHT presses seek toward the end, clamped at TotalUpdates; the Updates then reach
            // the end, and Leave runs.
            Key(VK_RIGHT);
            for (int i = 0; i < 20 && !viewer->left; ++i)
                Key(VK_RIGHT);
            for (int i = 0; i < 10000 && !viewer->left; ++i)
                viewer->Update();
            // -1 means playback never diverged.
            EXPECT_EQ(viewer->player->DivergedAfter(), -1) << c.what;
        }
        EXPECT_TRUE(viewer->left) << c.what;
        if (c.arg == ViewerFromList) {
            EXPECT_EQ(g_nextScene, ReplaysScene) << c.what;
            EXPECT_FALSE(QuitPosted()) << c.what;
        } else {
            EXPECT_EQ(g_nextScene, NoScene) << c.what;
            EXPECT_TRUE(QuitPosted()) << c.what;
        }
        EXPECT_EQ(g_viewerExitStatus, 0) << c.what;
    }
}

TEST_F(ReplayViewerTest, ADivergenceIsSaidAndEndsWithStatusOne)
{
    Open("versus-computer.tvr", ViewerAlone);
    ASSERT_TRUE(viewer->player);
    viewer->replay->finalHash ^= 1;  // the recording's last word no longer fits
    Key(VK_RIGHT);
    for (int i = 0; i < 10; ++i)
        Key(VK_RIGHT);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10000 && !viewer->left; ++i)
        viewer->Update();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(viewer->left);
    // The divergence is reported at the last update, where the final hash is compared.
    EXPECT_EQ(viewer->player->DivergedAfter(), viewer->replay->updates);
    EXPECT_NE(said.find("versus-computer.tvr went otherwise than recorded after update " +
                        std::to_string(viewer->replay->updates)),
              std::string::npos)
        << said;
    EXPECT_EQ(g_viewerExitStatus, 1);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(ReplayViewerTest, TheHatDownLeaves)
{
    Open("versus-computer.tvr");
    Pad(HAT_DOWN);
    EXPECT_TRUE(viewer->left);
    EXPECT_EQ(g_nextScene, ReplaysScene);
}

TEST_F(ReplayViewerTest, AFileThatCannotBeReadLeavesWithStatusOne)
{
    // A path that does not exist leaves player null, so the first Update leaves with status 1.
    g_replayToWatch = "no-such-replay.tvr";
    viewer = std::make_unique<ReplayViewer>();
    viewer->Init(ViewerFromList);
    viewer->Update();
    EXPECT_EQ(g_nextScene, ReplaysScene);
    EXPECT_EQ(g_viewerExitStatus, 1);
}

TEST_F(ReplayViewerTest, PictureHasTheBarAlongTheBottom)
{
    // Headless graphics render to a surface that the test can read back.
    ASSERT_EQ(InitHeadlessGraphics(), 1);
    CreateFonts();
    Open("two-players.tvr");
    for (int i = 0; i < 700; ++i)
        viewer->Update();
    viewer->Draw();
    EXPECT_EQ(SavePicture("replay_viewer.png"), 1);
    SDL_Surface* surface = HeadlessSurface();
    const auto lit = [surface](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                     y * surface->pitch);
            for (int x = x0; x < x1; ++x)
                count += (row[x] >> 8 & 0xFF) > 0x80 ? 1 : 0;  // brighter than the empty track
        }
        return count;
    };
    const std::uint32_t total = viewer->player->TotalUpdates();
    // The same mapping as the viewer's bar: the track starts at x 150 and spans 500 pixels.
    const int reached = 150 + static_cast<int>(500LL * 700 / total);
    // Expects more than 5 bright pixels per column over the 6 rows 582..587 of the filled track,
    // keeping clear of its edges by 2 pixels.
    EXPECT_GT(lit(150, 582, reached - 2, 588), (reached - 152) * 5) << "the played part of the track";
    // Nothing is lit past the reached point, apart from a 2-pixel margin.
    EXPECT_EQ(lit(reached + 2, 582, 650, 588), 0) << "the rest of the track";
    EXPECT_GT(lit(10, 572, 145, 598), 30) << "the times";
    EXPECT_GT(lit(655, 572, 795, 598), 10) << "the speed";
    ReleaseGraphics();
}

}  // namespace
