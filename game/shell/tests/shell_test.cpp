/*
 * Tests the shell with screens that record their calls: CreateScene here returns a RecordingScene
 * for every id, so frame order, screen switching, message routing and Escape handling show up as
 * strings in calls. It also checks that FramePacer keeps a 60-per-second grid and that a joystick
 * plugged in late serves its player from the next screen on.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/platform/messages.h"
#include "game/shell/frame_pacer.h"
#include "game/scene/scene.h"
#include "game/shell/shell.h"

namespace {

// Both are reset by SetUp; created numbers the screens, so a screen made anew can be told from the
// one it replaced.
std::vector<std::string> calls;
int created = 0;

// A screen that writes down what the shell does with it. Its behaviour for
// one test is set through the hooks below.
struct RecordingScene : Scene {
    int id;
    int serial;
    explicit RecordingScene(int sceneId) : id(sceneId), serial(++created) {}
    ~RecordingScene() override { calls.push_back(Name() + " deleted"); }

    std::string Name() const { return "scene" + std::to_string(id) + "#" + std::to_string(serial); }
    void Init(int arg) override
    {
        calls.push_back(Name() + " Init " + std::to_string(arg));
        // StepScene clears g_nextScene right after Init, so a request made here is lost.
        if (requestInInit) {
            g_nextSceneArg = 7;
            g_nextScene = 2;
        }
    }
    void Update() override { calls.push_back(Name() + " Update"); }
    void Draw() override
    {
        calls.push_back(Name() + " Draw");
        // draws starts at 0 and only grows, so the default of -1 never matches; with n set, the
        // loop ends after n draws.
        if (++draws == quitAfterDraws)
            PostQuitMessage(0);
    }
    LRESULT HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM) override
    {
        calls.push_back(Name() + " msg " + std::to_string(message) + ":" + std::to_string(wParam));
        return 0;
    }
    // Only the list screen keeps Escape for itself; every other id lets it quit.
    bool EscapeQuits() const override { return id != ReplaysScene; }

    static inline bool requestInInit = false;
    static inline int draws = 0;
    static inline int quitAfterDraws = -1;
};

WindowHandle window{WindowProc, nullptr};

void DrainMessages()
{
    MSG msg;
    while (PeekMessage(&msg)) {
    }
}

// Empties the whole queue and tells whether a WM_QUIT was in it, so each check starts from an
// empty queue.
bool QuitPosted()
{
    MSG msg;
    bool quit = false;
    while (PeekMessage(&msg))
        quit = quit || msg.message == WM_QUIT;
    return quit;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        created = 0;
        RecordingScene::requestInInit = false;
        RecordingScene::draws = 0;
        RecordingScene::quitAfterDraws = -1;
        g_nextScene = NoScene;
        g_nextSceneArg = 0;
        g_hwnd = &window;
        SetMessageWindow(&window);
        // Clears anything a previous test left, a posted quit among them.
        DrainMessages();
    }
    void TearDown() override
    {
        // Deletes the last screen so that the next test starts with none.
        EndScenes();
        DrainMessages();
    }
};

}  // namespace

Scene* CreateScene(int sceneId)
{
    return new RecordingScene(sceneId);
}

TEST_F(ShellTest, FirstFrameRunsInitUpdateDrawOfTheRequestedScreen)
{
    // The loop handles this message before its first frame, while g_scene is still null, so no
    // screen records it.
    PostMessage(&window, WM_KEYDOWN, 'A', 1);  // arrives before any screen exists
    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
    // RunFrameLoop returns once the WM_QUIT posted by the second Draw is peeked.
    RecordingScene::quitAfterDraws = 2;
    RunFrameLoop();
    const std::vector<std::string> expected = {
        "scene1#1 Init 0", "scene1#1 Update", "scene1#1 Draw", "scene1#1 Update", "scene1#1 Draw"};
    EXPECT_EQ(calls, expected);
}

TEST_F(ShellTest, ScreenRequestsAreCarriedOutAtTheNextFrame)
{
    struct Case {
        const char* what;
        bool requestInInit;
        std::vector<std::pair<int, int>> requests;  // made after the first frame
        std::vector<std::string> expected;
    };
    // Requests made between frames overwrite one another: two give the second (id 2, argument 3),
    // and asking for the current id deletes the screen and makes a new one (#2).
    const Case cases[] = {
        {"a request in Init is lost", true, {},
         {"scene1#1 Init 0", "scene1#1 Update", "scene1#1 Update"}},
        {"two requests keep the last", false, {{1, 5}, {2, 3}},
         {"scene1#1 Init 0", "scene1#1 Update", "scene1#1 deleted", "scene2#2 Init 3", "scene2#2 Update"}},
        {"the same screen again is made anew", false, {{1, 4}},
         {"scene1#1 Init 0", "scene1#1 Update", "scene1#1 deleted", "scene1#2 Init 4", "scene1#2 Update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's screen before calls is emptied, so its deletion does not
        // appear in this case's list.
        EndScenes();
        calls.clear();
        created = 0;
        RecordingScene::requestInInit = c.requestInInit;
        g_nextSceneArg = 0;
        g_nextScene = MenuScene;
        StepScene();
        // The second frame's new screen must not request again.
        RecordingScene::requestInInit = false;
        for (auto [scene, arg] : c.requests) {
            g_nextSceneArg = arg;
            g_nextScene = scene;
        }
        StepScene();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(ShellTest, WindowProcedureQuitsOnlyForTheRealEscapeAndTheCloseBox)
{
    g_nextScene = GameScene;
    StepScene();
    calls.clear();

    // A joystick button with the Escape code carries JOYSTICK_MESSAGE_FLAG and is ignored by the
    // quit check.
    WindowProc(&window, WM_KEYDOWN, VK_ESCAPE, JOYSTICK_MESSAGE_FLAG | 1);
    EXPECT_FALSE(QuitPosted()) << "joystick button 27 must not quit";
    WindowProc(&window, WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_FALSE(QuitPosted());
    WindowProc(&window, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(QuitPosted());
    // WM_CLOSE destroys the window, which brings WM_DESTROY (2) through WindowProc, and that posts
    // the quit.
    WindowProc(&window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(QuitPosted());

    // The screen saw every message first, the close box as close then destroy.
    const std::vector<std::string> expected = {
        "scene2#1 msg 256:27", "scene2#1 msg 256:13", "scene2#1 msg 256:27",
        "scene2#1 msg 16:0", "scene2#1 msg 2:0"};
    EXPECT_EQ(calls, expected);
}

TEST_F(ShellTest, EscapeOnAListScreenIsLeftToTheScreen)
{
    g_nextScene = ReplaysScene;
    StepScene();
    calls.clear();
    // ReplaysScene's EscapeQuits is false, so the screen sees the key and the shell posts nothing.
    WindowProc(&window, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(calls, std::vector<std::string>{"scene5#1 msg 256:27"});
}

TEST(FramePacerTest, PacesSixtyFramesPerSecondWhateverThePollRate)
{
    const std::uint64_t second = 1'000'000;
    struct Case {
        const char* what;
        std::uint64_t pollStep;  // how often the loop asks
    };
    for (const Case c : {Case{"fast machine", 100}, Case{"vsync at 144 Hz", second / 144},
                         Case{"vsync at 60 Hz", second / 60}}) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(second);
        int frames = 0;
        for (std::uint64_t now = 0; now < 10 * second; now += c.pollStep)
            frames += pacer.TakeFrame(now) ? 1 : 0;
        // Ten seconds hold 600 periods: 601 frames counting the one at the start.
        EXPECT_LE(frames, 601);
        // One frame of leeway on either side for where the polls fall on the grid.
        EXPECT_GE(frames, 599);
    }
}

TEST(FramePacerTest, StartsAFreshGridAfterAStallInsteadOfABurst)
{
    const std::uint64_t second = 1'000'000;
    FramePacer pacer(second);
    ASSERT_TRUE(pacer.TakeFrame(0));
    // After a stall of a whole second, one frame is given at once.
    ASSERT_TRUE(pacer.TakeFrame(second));  // one second lost
    // 1000 ticks later is well under a frame's 16667 ticks: the grid restarts at the stall instead
    // of catching up on the sixty frames missed.
    EXPECT_FALSE(pacer.TakeFrame(second + 1000));
    EXPECT_GT(pacer.TicksUntilDue(second + 1000), 0u);
}

TEST_F(ShellTest, JoystickPluggedInLaterServesItsPlayerFromTheNextScreen)
{
    ASSERT_TRUE(InitInput(&window));
    g_settings.chosenMode[1] = Joystick1;
    // With no joystick yet, player 2's choice falls back to the keyboard.
    ResolveControllerModes(g_joystickCount);
    ASSERT_EQ(g_joystickCount, 0u);
    g_nextScene = MenuScene;
    StepScene();
    EXPECT_EQ(g_settings.controlerMode[1], Keyboard) << "no joystick yet: the keyboard";

    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    PollJoysticks();
    EXPECT_EQ(g_joystickCount, 1u);
    // No request is pending, so no switch happens and controller modes are not resolved again.
    StepScene();
    EXPECT_EQ(g_settings.controlerMode[1], Keyboard) << "a screen keeps its devices";
    g_nextScene = GameScene;
    // The switch resolves the modes again: player 2 gets the new pad, and player 1 stays on the
    // keyboard.
    StepScene();
    EXPECT_EQ(g_settings.controlerMode[1], Joystick1);
    EXPECT_EQ(g_settings.controlerMode[0], Keyboard);

    ReleaseInput();
    SDL_JoystickDetachVirtual(device);
    // Settings are reset so that player 2's joystick choice does not leak into later tests.
    g_settings = Settings{};
}
