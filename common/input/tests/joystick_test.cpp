/*
 * Drives the joystick layer against SDL virtual joysticks and records every message the receiver
 * gets. Each test attaches virtual devices with Attach, moves their controls through its own SDL
 * handles, then opens the layer with Open and runs one frame at a time with Poll. Poll clears and
 * returns the shared sent list. Record fills that list and, for WM_USER, also copies the state
 * record that lParam points to at that moment. SetUp insists on no real joystick so that slot
 * numbers are predictable, and TearDown releases the layer before closing the test's handles and
 * detaching the virtual devices.
 */
#include "common/input/joystick.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One message as the receiver got it; defaulted equality lets a test compare a whole frame's
// sequence with EXPECT_EQ.
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Sent&) const = default;
};

// gtest finds this overload by argument-dependent lookup and prints failing sequences with it;
// message and lParam are shown in hex so the joystick flag in lParam stands out.
void PrintTo(const Sent& s, std::ostream* os)
{
    *os << "{0x" << std::hex << s.message << std::dec << ", " << s.wParam << ", 0x" << std::hex << s.lParam
        << "}";
}

// Every message since the last Poll, in order. It is a global because Record is a plain function
// pointer and has no context of its own.
std::vector<Sent> sent;
// What the receiver saw in the state record while WM_USER was being handled.
std::vector<JoyState> statesAtWmUser;

// The receiver's procedure. SendMessage calls it synchronously, so the WM_USER copy shows the
// record before anything written after the message, such as the hat buttons.
LRESULT Record(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    sent.push_back({message, wParam, lParam});
    if (message == WM_USER)
        statesAtWmUser.push_back(*reinterpret_cast<const JoyState*>(lParam));
    return 0;
}

// lParam is the joystick number ORed with JOYSTICK_MESSAGE_FLAG, so KeyDown(3, 1) is {WM_KEYDOWN,
// 3, 0x41}.
Sent KeyDown(int button, int joystick = 0)
{
    return {WM_KEYDOWN, static_cast<WPARAM>(button), joystick | JOYSTICK_MESSAGE_FLAG};
}
Sent KeyUp(int button, int joystick = 0)
{
    return {WM_KEYUP, static_cast<WPARAM>(button), joystick | JOYSTICK_MESSAGE_FLAG};
}
// The pointer is the window board's own slot, so equality also checks that WM_USER points into
// g_joyState.
Sent User(int joystick)
{
    return {WM_USER, static_cast<WPARAM>(joystick), reinterpret_cast<LPARAM>(&g_joyState[joystick])};
}

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Started here, not by InitInput, so that virtual devices can be attached before Open;
        // TearDown quits it again.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // A physical pad would take slot 0 and shift every expected joystick number.
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is attached";
    }

    void TearDown() override
    {
        // The layer closes its joysticks before the test closes its own handles and detaches the
        // devices.
        ReleaseInput();
        for (SDL_Joystick* handle : handles)
            SDL_JoystickClose(handle);
        // Detached from the last index down: detaching shifts the indices of the devices after it,
        // so counting up would skip some.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // A virtual joystick and the test's own handle to move its controls.
    SDL_Joystick* Attach(int axes, int buttons, int hats,
                         SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER)
    {
        // The returned device index is what SDL_JoystickOpen takes; the opened handle is what the
        // SetVirtual calls move.
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        EXPECT_NE(handle, nullptr) << SDL_GetError();
        // Kept so that TearDown closes it.
        handles.push_back(handle);
        return handle;
    }

    void Detach(SDL_Joystick* handle)
    {
        // The device index is positional and can change after earlier detaches, so it is looked up
        // again from the instance id.
        const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
            }
        }
    }

    void Open() { ASSERT_TRUE(InitInput(&window)); }

    // Clearing first means the result and statesAtWmUser hold this one frame only.
    std::vector<Sent> Poll()
    {
        sent.clear();
        statesAtWmUser.clear();
        PollJoysticks();
        return sent;
    }

    // The key-downs of one poll with button 3 pressed on the handle's device.
    std::vector<Sent> KeysOfAPress(SDL_Joystick* handle)
    {
        SDL_JoystickSetVirtualButton(handle, 3, SDL_PRESSED);
        std::vector<Sent> keys;
        // WM_USER is dropped, so the result shows only the joystick number the press came under,
        // or is empty when the device has no slot.
        for (const Sent& s : Poll())
            if (s.message == WM_KEYDOWN)
                keys.push_back(s);
        // Released and polled again so that the device leaves no button held and a later press on
        // it is a fresh change.
        SDL_JoystickSetVirtualButton(handle, 3, SDL_RELEASED);
        Poll();
        return keys;
    }

    // inForeground stays null, which the layer counts as always in front, until a test sets it.
    WindowHandle window{Record, nullptr};
    std::vector<SDL_Joystick*> handles;
};

TEST_F(JoystickTest, NoJoystickSendsNothing)
{
    // Open succeeds with no joystick at all; nothing is counted or sent, and a button query
    // answers 0.
    Open();
    EXPECT_EQ(g_joystickCount, 0u);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(GetJoyButtonState(0, 0), 0);
}

TEST_F(JoystickTest, HeldButtonSendsOneKeyDownAndOneKeyUpWhileWmUserComesEveryFrame)
{
    SDL_Joystick* pad = Attach(2, 16, 0);
    Open();
    ASSERT_EQ(g_joystickCount, 1u);
    // WM_USER comes every frame, even when nothing changed.
    EXPECT_EQ(Poll(), (std::vector{User(0)}));

    SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED);
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyDown(3)}));
    // 0x80 is bit 7, the pressed bit of a button byte.
    EXPECT_EQ(g_joyState[0].rgbButtons[3], 0x80);
    // Still held: WM_USER only, no repeated key-down.
    EXPECT_EQ(Poll(), (std::vector{User(0)}));
    EXPECT_EQ(Poll(), (std::vector{User(0)}));

    SDL_JoystickSetVirtualButton(pad, 3, SDL_RELEASED);
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyUp(3)}));
    EXPECT_EQ(Poll(), (std::vector{User(0)}));
}

TEST_F(JoystickTest, FirstPollSendsKeyDownsForButtonsHeldAtStartInButtonOrder)
{
    SDL_Joystick* pad = Attach(2, 32, 0);
    SDL_JoystickSetVirtualButton(pad, 27, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, 13, SDL_PRESSED);
    Open();
    // Buttons held before Open count as changes from an all-released start, and their key-downs
    // follow button index, not the order they were pressed.
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyDown(0), KeyDown(13), KeyDown(27)}));
}

TEST_F(JoystickTest, HatDirectionsPressButtonsByInclusiveAngles)
{
    struct Step {
        int hat;
        Uint8 position;
        std::vector<Sent> keys;  // after WM_USER
    };
    // Each step moves one hat; a diagonal such as 13500 lies on the edge of two directions and
    // presses both, here 66 right and 67 down.
    const Step steps[] = {
        {0, SDL_HAT_RIGHT, {KeyDown(66)}},          // 9000
        {0, SDL_HAT_RIGHT, {}},                     // held: nothing more
        {0, SDL_HAT_RIGHTDOWN, {KeyDown(67)}},      // 13500 adds down, right stays
        {0, SDL_HAT_CENTERED, {KeyUp(66), KeyUp(67)}},
        {0, SDL_HAT_UP, {KeyDown(65)}},             // 0: up only
        {0, SDL_HAT_LEFTUP, {KeyDown(68)}},         // 31500: up and left
        {0, SDL_HAT_LEFT, {KeyUp(65)}},             // 27000: left only
        {0, SDL_HAT_LEFTDOWN, {KeyDown(67)}},       // 22500: down and left
        {0, SDL_HAT_DOWN, {KeyUp(68)}},
        {0, SDL_HAT_CENTERED, {KeyUp(67)}},
        {1, SDL_HAT_RIGHTUP, {KeyDown(69), KeyDown(70)}},  // the second hat: 69..72
        {1, SDL_HAT_LEFTDOWN, {KeyUp(69), KeyUp(70), KeyDown(71), KeyDown(72)}},
    };
    // Two hats: hat 1's buttons are 65 + 4 = 69 up through 72 left.
    SDL_Joystick* pad = Attach(2, 8, 2);
    Open();
    // A first poll, so the steps start from a settled board.
    Poll();
    for (const Step& step : steps) {
        SDL_JoystickSetVirtualHat(pad, step.hat, step.position);
        std::vector expected{User(0)};
        expected.insert(expected.end(), step.keys.begin(), step.keys.end());
        EXPECT_EQ(Poll(), expected) << "hat " << step.hat << " position " << int(step.position);
    }
}

TEST_F(JoystickTest, HatsOverwriteDeviceButtonsOnlyAfterWmUserAndOnlyWhenNotCentred)
{
    // 80 buttons give the device its own button 65, the same number as the first hat's up.
    SDL_Joystick* pad = Attach(2, 80, 1);
    SDL_JoystickSetVirtualButton(pad, 65, SDL_PRESSED);
    Open();
    // Centred: the device's own button 65 stands.
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyDown(65)}));

    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHT);
    // The hat not centred writes all four of its buttons, so the device's 65 is released by the
    // hat and 66 pressed.
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyUp(65), KeyDown(66)}));
    ASSERT_EQ(statesAtWmUser.size(), 1u);
    // The copy taken at WM_USER still has the device's 65 and not hat button 66, while rgdwPOV
    // already holds 9000.
    EXPECT_EQ(statesAtWmUser[0].rgbButtons[65], 0x80);
    EXPECT_EQ(statesAtWmUser[0].rgbButtons[66], 0);
    EXPECT_EQ(statesAtWmUser[0].rgdwPOV[0], 9000u);
}

TEST_F(JoystickTest, AxesAreScaledToPlusMinusThousand)
{
    const struct {
        Sint16 raw;
        std::int32_t scaled;
    } cases[] = {{-32768, -1000}, {-16384, -500}, {0, 0}, {16384, 500}, {32767, 1000}};
    SDL_Joystick* pad = Attach(2, 4, 0);
    Open();
    for (const auto& c : cases) {
        SDL_JoystickSetVirtualAxis(pad, 0, c.raw);
        // -1 - raw mirrors the value inside Sint16 (32767 becomes -32768), so lY checks the same
        // scale with the sign flipped; raw 0 gives -1, which must scale to 0.
        SDL_JoystickSetVirtualAxis(pad, 1, static_cast<Sint16>(-1 - c.raw));
        Poll();
        ASSERT_EQ(statesAtWmUser.size(), 1u);
        EXPECT_EQ(statesAtWmUser[0].lX, c.scaled) << c.raw;
        EXPECT_EQ(statesAtWmUser[0].lY, -c.scaled) << c.raw;
    }
}

TEST_F(JoystickTest, ButtonStateAnswersEdgesFromTheLastPoll)
{
    SDL_Joystick* pad = Attach(2, 8, 0);
    Open();
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    Poll();
    // Without a poll in between the state is the same and 1 still turns into 3.
    EXPECT_EQ(GetJoyButtonState(0, 2), 1);
    EXPECT_EQ(GetJoyButtonState(0, 2), 3);
    Poll();
    // Still held on the next poll, so the answer stays 3.
    EXPECT_EQ(GetJoyButtonState(0, 2), 3);

    SDL_JoystickSetVirtualButton(pad, 2, SDL_RELEASED);
    Poll();
    // A release between polls resets the edge, so the next press answers 1 again.
    EXPECT_EQ(GetJoyButtonState(0, 2), 0);
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    Poll();
    EXPECT_EQ(GetJoyButtonState(0, 2), 1);

    // Joystick 1 is not open here, and the other pairs are out of range.
    for (auto [joystick, button] : {std::pair{0, -1}, {0, 128}, {1, 2}, {-1, 2}, {2, 2}})
        EXPECT_EQ(GetJoyButtonState(joystick, button), 0) << joystick << "," << button;
    // Those queries left joystick 0's edge alone: it still answers 3.
    EXPECT_EQ(GetJoyButtonState(0, 2), 3);
}

TEST_F(JoystickTest, FirstTwoOfThreeAreOpenedAndTheSecondIsMarkedAsJoystickOne)
{
    Attach(2, 4, 0);
    SDL_Joystick* second = Attach(2, 4, 0);
    SDL_Joystick* third = Attach(2, 4, 0);
    Open();
    EXPECT_EQ(g_joystickCount, 2u);
    // Only two slots: the third device stays unopened.
    EXPECT_EQ(Poll(), (std::vector{User(0), User(1)}));

    SDL_JoystickSetVirtualButton(second, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(third, 1, SDL_PRESSED);
    // The third device's press sends nothing; the second's comes under joystick 1, lParam 0x41.
    EXPECT_EQ(Poll(), (std::vector{User(0), User(1), KeyDown(1, 1)}));
    EXPECT_EQ(GetJoyButtonState(1, 1), 1);
    // Joystick 0 never pressed button 1, so its answer stays 0.
    EXPECT_EQ(GetJoyButtonState(0, 1), 0);
}

TEST_F(JoystickTest, UnpluggedJoystickLetsGoOnceWhileTheOtherIsStillRead)
{
    SDL_Joystick* first = Attach(2, 8, 1);
    SDL_Joystick* second = Attach(2, 8, 0);
    Open();
    SDL_JoystickSetVirtualButton(first, 4, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(first, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualAxis(first, 0, 32767);
    Poll();
    ASSERT_EQ(GetJoyButtonState(0, 4), 1);

    Detach(first);
    SDL_JoystickSetVirtualButton(second, 2, SDL_PRESSED);
    // Joystick 0 reads once with everything released: key-ups for button 4 and hat-right's 66, and
    // the stick back to 0.
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyUp(4), KeyUp(66), User(1), KeyDown(2, 1)}));
    EXPECT_EQ(statesAtWmUser[0].lX, 0) << "the stick is let go too";
    EXPECT_EQ(GetJoyButtonState(0, 4), 0);

    SDL_JoystickSetVirtualButton(second, 2, SDL_RELEASED);
    // From then on joystick 0 sends nothing, not even WM_USER, while joystick 1 goes on.
    EXPECT_EQ(Poll(), (std::vector{User(1), KeyUp(2, 1)}));
    EXPECT_EQ(g_joystickCount, 2u) << "the slot stays kept";
}

TEST_F(JoystickTest, NothingIsReadWhileAnotherWindowIsInFront)
{
    // static so that the captureless lambda, which converts to the plain function pointer
    // inForeground takes, can read it.
    static bool inFront = true;
    window.inForeground = [](void*) { return inFront; };
    SDL_Joystick* pad = Attach(2, 8, 0);
    Open();
    SDL_JoystickSetVirtualButton(pad, 4, SDL_PRESSED);
    Poll();

    inFront = false;
    SDL_JoystickSetVirtualButton(pad, 4, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(pad, 5, SDL_PRESSED);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(g_joyState[0].rgbButtons[4], 0x80) << "the last state is kept";

    inFront = true;
    EXPECT_TRUE(Poll().empty()) << "the frame that takes the joysticks back reads nothing";
    // The next frame compares against the board kept from before the window lost focus, so the
    // changes made while away arrive as ordinary key messages.
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyUp(4), KeyDown(5)}));
}

// A device plugged back with its old type counts as the same joystick again.
constexpr auto PAD = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
constexpr auto WHEEL = SDL_JOYSTICK_TYPE_WHEEL;  // another model: another GUID

TEST_F(JoystickTest, JoysticksPluggedInAfterStartTakeTheSlotsInOrder)
{
    // Opened with nothing attached; each later device is taken on the poll after it appears.
    Open();
    SDL_Joystick* a = Attach(2, 8, 0, PAD);
    EXPECT_EQ(KeysOfAPress(a), (std::vector{KeyDown(3, 0)}));
    EXPECT_EQ(g_joystickCount, 1u);
    SDL_Joystick* b = Attach(2, 8, 0, WHEEL);
    // The second newcomer is another model and takes slot 1, raising the count to 2.
    EXPECT_EQ(KeysOfAPress(b), (std::vector{KeyDown(3, 1)}));
    EXPECT_EQ(g_joystickCount, 2u);
}

TEST_F(JoystickTest, UnpluggedJoystickKeepsItsSlotWhileAnUnusedOneIsLeft)
{
    SDL_Joystick* a = Attach(2, 8, 0, PAD);
    Open();
    Detach(a);
    // a is unplugged but keeps slot 0; this poll lets its state go.
    Poll();
    SDL_Joystick* b = Attach(2, 8, 0, WHEEL);
    // Another model skips a's slot because slot 1 has never been used.
    EXPECT_EQ(KeysOfAPress(b), (std::vector{KeyDown(3, 1)}));
    SDL_Joystick* aBack = Attach(2, 8, 0, PAD);
    // The same model returns to slot 0, and b keeps slot 1.
    EXPECT_EQ(KeysOfAPress(aBack), (std::vector{KeyDown(3, 0)}));
    EXPECT_EQ(KeysOfAPress(b), (std::vector{KeyDown(3, 1)}));
}

TEST_F(JoystickTest, BothUnpluggedComeBackToTheirOwnSlotsInAnyOrder)
{
    SDL_Joystick* a = Attach(2, 8, 0, PAD);
    SDL_Joystick* b = Attach(2, 8, 0, WHEEL);
    Open();
    Detach(b);
    // With b gone, a still reads as joystick 0.
    EXPECT_EQ(KeysOfAPress(a), (std::vector{KeyDown(3, 0)}));
    Detach(a);
    Poll();
    SDL_Joystick* bBack = Attach(2, 8, 0, WHEEL);
    // Plugged back in reverse order, each device returns to its own slot.
    EXPECT_EQ(KeysOfAPress(bBack), (std::vector{KeyDown(3, 1)}));
    SDL_Joystick* aBack = Attach(2, 8, 0, PAD);
    EXPECT_EQ(KeysOfAPress(aBack), (std::vector{KeyDown(3, 0)}));
}

TEST_F(JoystickTest, WithBothSlotsUsedANewcomerReplacesTheUnpluggedOne)
{
    SDL_Joystick* a = Attach(2, 8, 0, PAD);
    SDL_Joystick* b = Attach(2, 8, 0, PAD);
    SDL_Joystick* third = Attach(2, 8, 0, PAD);
    Open();
    Detach(a);
    EXPECT_TRUE(KeysOfAPress(third).empty()) << "attached at start and not opened: never taken";
    SDL_Joystick* wheel = Attach(2, 8, 0, WHEEL);
    // Both slots used and a unplugged: the newcomer replaces a in slot 0.
    EXPECT_EQ(KeysOfAPress(wheel), (std::vector{KeyDown(3, 0)}));
    SDL_Joystick* aBack = Attach(2, 8, 0, PAD);
    EXPECT_TRUE(KeysOfAPress(aBack).empty()) << "no slot left for it";
    EXPECT_EQ(KeysOfAPress(b), (std::vector{KeyDown(3, 1)}));
}

}  // namespace

// A match keeps a board of its own: the readings it is given make its
// messages against its own last readings, and the window's board stays as it
// was; without a receiver the board only takes the readings.
TEST_F(JoystickTest, ReadingsMakeMessagesAgainstTheBoardTheyAreGiven)
{
    SDL_Joystick* pad = Attach(2, 8, 0);
    Open();
    SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
    JoyState readings[2];
    // Bit 0 set: joystick 0 was read into readings, with no board touched.
    ASSERT_EQ(ReadJoysticks(readings), 1);
    EXPECT_EQ(readings[0].rgbButtons[1], 0x80);
    EXPECT_EQ(g_joyState[0].rgbButtons[1], 0) << "reading alone changes no board";

    JoystickBoard board;
    // A hand-made hat reading, to see where TakeReadings adds the hat's buttons.
    readings[0].rgdwPOV[0] = 9000;
    WindowHandle other{Record, nullptr};
    sent.clear();
    statesAtWmUser.clear();
    TakeReadings(board, 1, readings, &other);
    // WM_USER points into this board, not into g_joyState.
    const Sent userOfBoard{WM_USER, 0, reinterpret_cast<LPARAM>(&board.state[0])};
    EXPECT_EQ(sent, (std::vector{userOfBoard, KeyDown(1), KeyDown(POV_BUTTON_BASE + 1)}));
    EXPECT_EQ(statesAtWmUser[0].rgbButtons[POV_BUTTON_BASE + 1], 0) << "WM_USER sees the reading before the hat buttons";
    // Taking a reading counts joystick 0 as present on the board.
    EXPECT_EQ(board.count, 1u);
    EXPECT_TRUE(JoyButtonHeld(board, 0, POV_BUTTON_BASE + 1));
    EXPECT_FALSE(JoyButtonHeld(board, 1, 1)) << "a joystick the board does not have";
    EXPECT_FALSE(JoyButtonHeld(board, 0, JOY_BUTTON_COUNT));
    EXPECT_EQ(g_joyState[0].rgbButtons[1], 0);

    // The window's board goes on from its own last readings.
    EXPECT_EQ(Poll(), (std::vector{User(0), KeyDown(1)}));
    sent.clear();
    readings[0] = JoyState{};
    // With no receiver the board still takes the all-released reading, so button 1 is no longer
    // held.
    TakeReadings(board, 1, readings, nullptr);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(JoyButtonHeld(board, 0, 1));
}
