/*
 * Tests how the message layer turns SDL keyboard and mouse events into window-style messages and
 * key states. The fixture starts SDL's event subsystem and registers a window whose procedure
 * appends each message it receives to the fixture's list. Key pushes keyboard events, and Take
 * drains them through PeekMessage. Key states are read after Take has drained the pushed events.
 */
#include "game/platform/messages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "common/input/virtual_keys.h"

namespace {

// This is the Win32 value of the left-button-up message.
constexpr UINT WM_LBUTTONUP = 0x0202;
// Bit 30 of a key message's lParam is set when the key was already down.
constexpr LPARAM REPEAT = LPARAM{1} << 30;
// A repeat count of 1 with bits 30 and 31 set, as each key-up expected here carries.
constexpr LPARAM KEY_UP_FLAGS = 1 | (LPARAM{3} << 30);

// Pushes SDL events as the window system would and takes the messages they make.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        window.proc = Record;
        received = &messages;
        SetMessageWindow(&window);
        ResetKeyStates();
    }
    void TearDown() override
    {
        SetMessageWindow(nullptr);
        SDL_Quit();
    }

    // This window procedure is static, so it reaches the fixture's list through received rather
    // than through this.
    static LRESULT Record(HWND, UINT message, WPARAM wParam, LPARAM lParam)
    {
        received->push_back({nullptr, message, wParam, lParam});
        return 0;
    }

    // A key that types no character, so that it goes by its position.
    void Key(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        // SDL_SCANCODE_TO_KEYCODE makes a keycode with the scancode flag set, which stands for no
        // typed character.
        Key(scancode, SDL_SCANCODE_TO_KEYCODE(scancode), down, repeat);
    }

    void Key(SDL_Scancode scancode, SDL_Keycode typed, bool down, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = typed;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Every message now waiting, in order.
    std::vector<MSG> Take()
    {
        std::vector<MSG> taken;
        MSG msg;
        // PeekMessage returns false once no message is waiting.
        while (PeekMessage(&msg))
            taken.push_back(msg);
        return taken;
    }

    static inline std::vector<MSG>* received = nullptr;
    std::vector<MSG> messages;
    WindowHandle window;
};

// hwnd is not compared here; tests that care about it check it separately.
void ExpectMessages(const std::vector<MSG>& got, const std::vector<MSG>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << i;
        EXPECT_EQ(got[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(got[i].lParam, expected[i].lParam) << i;
    }
}

TEST_F(MessagesTest, KeysBecomeVirtualKeyMessagesAndStates)
{
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, true, true);
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_A, false);
    const std::vector<MSG> got = Take();
    // 65 is 'A'. The low bits of lParam are the repeat count of 1, and the autorepeated press adds
    // bit 30.
    ExpectMessages(got, {{nullptr, WM_KEYDOWN, 65, 1},
                         {nullptr, WM_KEYDOWN, 65, 1 | REPEAT},
                         {nullptr, WM_KEYDOWN, VK_RETURN, 1},
                         {nullptr, WM_KEYUP, 65, KEY_UP_FLAGS}});
    EXPECT_EQ(got.front().hwnd, &window);
    // GetKeyState is negative while a key is down and 0 once it is released.
    EXPECT_EQ(GetKeyState(65), 0);
    EXPECT_LT(GetKeyState(VK_RETURN), 0);
}

TEST_F(MessagesTest, LettersAndPunctuationGoByTheLayoutOtherKeysByPosition)
{
    // Keys of a French keyboard: A and Q swapped, M beside L, a comma where
    // US has M, digits typed with Shift, and a keypad comma.
    Key(SDL_SCANCODE_Q, SDLK_a, true);
    Key(SDL_SCANCODE_SEMICOLON, SDLK_m, true);
    Key(SDL_SCANCODE_M, SDLK_COMMA, true);
    Key(SDL_SCANCODE_1, SDLK_AMPERSAND, true);
    Key(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true);
    // The layout changes while Q's key is held: it still lets go of A.
    Key(SDL_SCANCODE_Q, SDLK_q, false);
    const std::vector<MSG> got = Take();
    ASSERT_EQ(got.size(), 6u);
    // 'A' and 'M' follow the typed letters, and 0xBC is the comma's code from the key in M's
    // position. The digit key stays '1' although it types '&', and the keypad key gives
    // VK_DECIMAL. The release reports 'A', the code its press made.
    const WPARAM expected[] = {'A', 'M', 0xBC, '1', VK_DECIMAL, 'A'};
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].wParam, expected[i]) << i;
    EXPECT_EQ(got.back().message, WM_KEYUP);
    EXPECT_EQ(GetKeyState('A'), 0);
    // Q's key was used, but the code 'Q' itself was never pressed.
    EXPECT_EQ(GetKeyState('Q'), 0);
}

TEST_F(MessagesTest, CodeOfTwoKeysStaysDownWhileEitherIsHeld)
{
    for (const auto& [left, right, vk] : {std::tuple{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
                                          std::tuple{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL}}) {
        // Releasing one side must leave the shared code down until the other side is released as
        // well.
        Key(left, true);
        Key(right, true);
        Key(left, false);
        Take();
        EXPECT_LT(GetKeyState(vk), 0) << vk;
        Key(right, false);
        Take();
        EXPECT_EQ(GetKeyState(vk), 0) << vk;
    }
}

TEST_F(MessagesTest, AltAndF10AreSystemKeysUnlessCtrlIsHeld)
{
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_LALT, false);
    Key(SDL_SCANCODE_F10, true);
    Key(SDL_SCANCODE_F10, false);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_A, true);
    // Alt, keys pressed while it is held, and F10 on its own become system messages. With Ctrl
    // held first, Alt and A come as ordinary key-down messages.
    ExpectMessages(Take(), {{nullptr, WM_SYSKEYDOWN, VK_MENU, 1},
                            {nullptr, WM_SYSKEYDOWN, 65, 1},
                            {nullptr, WM_SYSKEYUP, 65, KEY_UP_FLAGS},
                            {nullptr, WM_SYSKEYUP, VK_MENU, KEY_UP_FLAGS},
                            {nullptr, WM_SYSKEYDOWN, VK_F10, 1},
                            {nullptr, WM_SYSKEYUP, VK_F10, KEY_UP_FLAGS},
                            {nullptr, WM_KEYDOWN, VK_CONTROL, 1},
                            {nullptr, WM_KEYDOWN, VK_MENU, 1},
                            {nullptr, WM_KEYDOWN, 65, 1}});
}

TEST_F(MessagesTest, AltF4ClosesTheWindowThroughTheDefaultHandling)
{
    // Only a system key-down for F4 makes DefWindowProc send WM_CLOSE to the window procedure; F2
    // as a system key and F4 as a plain key send nothing.
    DefWindowProc(&window, WM_SYSKEYDOWN, VK_F4, 1);
    DefWindowProc(&window, WM_SYSKEYDOWN, VK_F2, 1);
    DefWindowProc(&window, WM_KEYDOWN, VK_F4, 1);
    ExpectMessages(messages, {{nullptr, WM_CLOSE, 0, 0}});
}

TEST_F(MessagesTest, MouseButtonsCarryTheClientPosition)
{
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 123;
    event.button.y = 456;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    // lParam packs x into the low 16 bits and y into the high 16: 123 | 456 << 16.
    ExpectMessages(Take(), {{nullptr, WM_LBUTTONDOWN, 0, 123 | (456 << 16)}});
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(GetCursorClientPos().x, 123);
    event.type = SDL_MOUSEBUTTONUP;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    ExpectMessages(Take(), {{nullptr, WM_LBUTTONUP, 0, 123 | (456 << 16)}});
    EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(MessagesTest, ButtonsWithoutMessagesHoldTheirKeyState)
{
    for (const auto& [button, vk] : {std::pair{SDL_BUTTON_MIDDLE, VK_MBUTTON}, std::pair{SDL_BUTTON_X1, VK_XBUTTON1},
                                     std::pair{SDL_BUTTON_X2, VK_XBUTTON2}}) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = static_cast<Uint8>(button);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        // Middle and extra buttons send no message, yet their key state still follows the button.
        EXPECT_TRUE(Take().empty()) << vk;
        EXPECT_LT(GetKeyState(vk), 0) << vk;
        event.type = SDL_MOUSEBUTTONUP;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Take();
        EXPECT_EQ(GetKeyState(vk), 0) << vk;
    }
}

}  // namespace
