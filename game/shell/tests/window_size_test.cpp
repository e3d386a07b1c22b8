/*
 * Tests the first window size and the main window's later life: the remembered size, the F11
 * full-screen toggle, mapping a mouse press from window pixels to the 800 x 600 picture, and
 * saving a settled resize to config.ini. FirstWindowSize is checked as a pure function. The
 * fixture runs the real start-up on SDL's dummy display in a temporary folder. It drives the
 * window through WindowProc, PeekMessage and KeepWindowSize as the frame loop would.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "common/settings/settings_file.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"
#include "game/platform/sound.h"
#include "game/shell/shell.h"
#include "game/shell/window_size.h"

namespace {

namespace fs = std::filesystem;

// The multiple is the smaller of the two whole quotients: 3840 x 1300 gives 3840 / 800 = 4 and
// 1300 / 600 = 2, so 2 and 1600 x 1200; 3840 x 2112 gives 4 and 3, so 2400 x 1800; 1599 x 1200
// gives 1, so the plain 800 x 600.
TEST(FirstWindowSizeTest, RememberedSizeElseLargestWholeMultipleFromTwo)
{
    const struct {
        const char* name;
        std::optional<WindowSize> usable;
        std::optional<WindowSize> remembered;
        WindowSize first;
    } cases[] = {
        {"a small desktop", WindowSize{1024, 768}, std::nullopt, {800, 600}},
        {"just short of twice", WindowSize{1599, 1200}, std::nullopt, {800, 600}},
        {"twice fits exactly", WindowSize{1600, 1200}, std::nullopt, {1600, 1200}},
        {"a wide desktop: the height decides", WindowSize{3840, 1300}, std::nullopt, {1600, 1200}},
        {"a tall desktop: the width decides", WindowSize{2500, 4000}, std::nullopt, {2400, 1800}},
        {"a 4K desktop's work area", WindowSize{3840, 2112}, std::nullopt, {2400, 1800}},
        {"a desktop smaller than the picture", WindowSize{640, 480}, std::nullopt, {800, 600}},
        {"no usable area known", std::nullopt, std::nullopt, {800, 600}},
        {"remembered wins over the multiple", WindowSize{3840, 2112}, WindowSize{1000, 600}, {1000, 600}},
        {"remembered is held to the usable area", WindowSize{1024, 768}, WindowSize{1600, 1200}, {1024, 768}},
        {"each side held on its own", WindowSize{1024, 768}, WindowSize{900, 1000}, {900, 768}},
        {"remembered with no usable area known", std::nullopt, WindowSize{1600, 1200}, {1600, 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowSize first = FirstWindowSize(c.usable, c.remembered);
        EXPECT_EQ(first.width, c.first.width);
        EXPECT_EQ(first.height, c.first.height);
    }
}

// The shell's window on SDL's dummy display of 1024 x 768.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        g_settings = Settings{};
        started = fs::current_path();
        folder = fs::temp_directory_path() / ("tovrenix-window-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override
    {
        ReleaseInput();
        ReleaseSounds();
        ReleaseFonts();
        ReleaseGraphics();
        SDL_Quit();
        g_settings = Settings{};
        fs::current_path(started);
        fs::remove_all(folder);
    }
    // g_hwnd's native member holds the SDL window the shell created; it is only valid after
    // CreateMainWindow.
    static SDL_Window* Window() { return static_cast<SDL_Window*>(g_hwnd->native); }
    static WindowSize Size()
    {
        WindowSize size;
        SDL_GetWindowSize(Window(), &size.width, &size.height);
        return size;
    }
    // Read in binary so the \r\n line ends written by the settings code are compared exactly.
    static std::string Config()
    {
        std::ifstream in(SETTINGS_FILE_NAME, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path started;
    fs::path folder;
};

TEST_F(MainWindowTest, OpensAtTheRememberedSizeResizableAndShown)
{
    // 1000 x 600 fits inside the dummy display's 1024 x 768, so the remembered size is used
    // unclipped.
    std::ofstream(SETTINGS_FILE_NAME) << "[VIEW_MODE]\nWINDOWED=1\n[WINDOW]\nWIDTH=1000\nHEIGHT=600\n[AUDIO]\n";
    ASSERT_TRUE(CreateMainWindow());
    StartUp();
    EXPECT_EQ(Size(), (WindowSize{1000, 600}));
    const Uint32 flags = SDL_GetWindowFlags(Window());
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    // At 1000 x 600 the height allows only scale 1, leaving 1000 - 800 = 200 pixels split as a
    // 100-pixel bar on each side.
    EXPECT_FLOAT_EQ(OutputScale(), 1.0f) << "600 pixels high: the picture at its own size, bars beside";
}

TEST_F(MainWindowTest, F11SwitchesFullScreenBothWaysOnceAPress)
{
    ASSERT_TRUE(CreateMainWindow());
    StartUp();
    const auto fullScreen = [] { return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
    ASSERT_FALSE(fullScreen());
    // The lParam of 1 is a fresh press: a repeat count of 1 with bit 30, the previous-key-down
    // bit, clear.
    WindowProc(g_hwnd, WM_KEYDOWN, VK_F11, 1);
    EXPECT_TRUE(fullScreen());
    WindowProc(g_hwnd, WM_KEYDOWN, VK_F11, 1 | (LPARAM{1} << 30));
    EXPECT_TRUE(fullScreen()) << "a repeat of the held key";
    // 0x7A is the virtual-key value of F11, so only the joystick flag in lParam tells this message
    // apart from a real F11.
    WindowProc(g_hwnd, WM_KEYDOWN, VK_F11, 0x7A | JOYSTICK_MESSAGE_FLAG);
    EXPECT_TRUE(fullScreen()) << "a joystick button numbered as F11";
    WindowProc(g_hwnd, WM_KEYDOWN, VK_F11, 1);
    EXPECT_FALSE(fullScreen());
}

// The menu pushes blocks from where the right button is pressed: a press
// on the window's pixels reaches the screens in the picture's 800 x 600.
TEST_F(MainWindowTest, MouseMapsFromTheWindowToThePicture)
{
    ASSERT_TRUE(CreateMainWindow());
    StartUp();
    const struct {
        WindowSize window;
        POINT pressed;
        POINT inPicture;
        float scale;
    } cases[] = {
        {{1600, 1200}, {800, 600}, {400, 300}, 2.0f},
        {{1600, 1200}, {1200, 300}, {600, 150}, 2.0f},
        {{1000, 600}, {100, 0}, {0, 0}, 1.0f},  // the bar's edge
        {{1000, 600}, {899, 599}, {799, 599}, 1.0f},
    };
    // A window of 1600 x 1200 scales the picture by 2, so (1200, 300) maps to (600, 150); at 1000
    // x 600 the 100-pixel left bar is subtracted first, so (899, 599) maps to (799, 599).
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
        SDL_SetWindowSize(Window(), c.window.width, c.window.height);
        EXPECT_FLOAT_EQ(OutputScale(), c.scale);
        SDL_Event press{};
        // Fields in SDL_MouseButtonEvent order: type, timestamp, window id, mouse instance,
        // button, state, clicks, padding, x, y.
        press.button = SDL_MouseButtonEvent{SDL_MOUSEBUTTONDOWN, 0, SDL_GetWindowID(Window()), 0, SDL_BUTTON_RIGHT,
                                            SDL_PRESSED, 1, 0, c.pressed.x, c.pressed.y};
        ASSERT_EQ(SDL_PushEvent(&press), 1);
        // As the frame loop does: PeekMessage again after an empty pass,
        // since SDL may end a pass before the events pushed since its last pump.
        MSG msg;
        bool seen = false;
        for (int i = 0; i < 100 && !seen; ++i)
            seen = PeekMessage(&msg) && msg.message == WM_RBUTTONDOWN;
        ASSERT_TRUE(seen);
        EXPECT_EQ(PointParamX(msg.lParam), c.inPicture.x);
        EXPECT_EQ(PointParamY(msg.lParam), c.inPicture.y);
        // Puts the right button back to up, so the next case's press is again a fresh down.
        SetKeyState(VK_RBUTTON, false);
    }
}

// A resize is written once it has settled, not at every size a drag passes.
TEST_F(MainWindowTest, SettledResizeIsWrittenToConfig)
{
    const std::string before = "[VIEW_MODE]\r\nWINDOWED=1\r\n[AUDIO]\r\nMUSIC_VOLUME=40";
    std::ofstream(SETTINGS_FILE_NAME, std::ios::binary) << before;
    ASSERT_TRUE(CreateMainWindow());
    StartUp();
    // With no size change, many frames of KeepWindowSize must leave config.ini untouched.
    for (int frame = 0; frame < 100; ++frame)
        KeepWindowSize();
    EXPECT_EQ(Config(), before) << "nothing changed, nothing written";

    SDL_SetWindowSize(Window(), 1000, 700);
    KeepWindowSize();
    // Only the last size counts: the 1000 x 700 passed through on the way is never written.
    SDL_SetWindowSize(Window(), 1200, 900);
    KeepWindowSize();
    // The call right after the resize notices the change; 29 more unchanged calls are not enough,
    // and the write comes on the 30th.
    for (int frame = 0; frame < 29; ++frame)
        KeepWindowSize();
    EXPECT_EQ(Config(), before) << "not yet settled";
    KeepWindowSize();
    // The new [WINDOW] section goes in before [AUDIO], keeping the file's other lines and its \r\n
    // line ends as they were.
    EXPECT_EQ(Config(), "[VIEW_MODE]\r\nWINDOWED=1\r\n[WINDOW]\r\nWIDTH=1200\r\nHEIGHT=900\r\nMAXIMISED=0\r\n"
                        "[AUDIO]\r\nMUSIC_VOLUME=40");

    // In full screen the window keeps the size it had; a size changed and
    // left before it settles is written as the game ends.
    WindowProc(g_hwnd, WM_KEYDOWN, VK_F11, 1);
    // This call runs while in full screen and must not take the full-screen size as the window
    // size.
    KeepWindowSize();
    WindowProc(g_hwnd, WM_KEYDOWN, VK_F11, 1);
    SDL_SetWindowSize(Window(), 900, 600);
    KeepWindowSize();
    // The resize to 900 x 600 has not settled, so only this end-of-game save can write it.
    SaveWindowSize();
    EXPECT_NE(Config().find("WIDTH=900\r\nHEIGHT=600\r\n"), std::string::npos) << Config();
}

}  // namespace
