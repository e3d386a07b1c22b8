/*
 * Checks PlayerControl, which turns each player's device state into the held piece's velocity and
 * into drops. Keys are read from g.keys indexed by key code, and the mouse from g.cursor and the
 * mouse-button keys. Joystick state comes from what PollJoysticks copies out of SDL, and sticks
 * from WM_USER messages through HandleMessage. Each direction from keys, mouse or hat gives a
 * speed of 40, with diagonals normalised to 40 in total, while NEXT stops the piece and drops it
 * once 30 frames have passed since the last drop. A half the computer plays is left untouched.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "game/match/tests/match_fixture.h"

namespace {

class PlayerControlTest : public MatchTest {
protected:
    // A two-player match in play, each player holding a piece.
    Game& Playing()
    {
        // 300 updates reach the frame where both first pieces appear.
        Game& g = Start(TwoPlayers);
        Updates(300);
        return g;
    }
};

TEST_F(PlayerControlTest, KeysSetTheHeldPieceVelocity)
{
    // Two keys at right angles share the speed of 40 along the diagonal.
    const float diagonal = 40.0f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        std::initializer_list<int> keys;
        b2Vec2 velocity;
    };
    // Player 1's default keys: A D W S, space.
    const Case cases[] = {
        {"nothing", {}, b2Vec2(0.0f, 0.0f)},
        {"left", {'A'}, b2Vec2(-40.0f, 0.0f)},
        {"left and right cancel", {'A', 'D'}, b2Vec2(0.0f, 0.0f)},
        {"left and up", {'A', 'W'}, b2Vec2(-diagonal, diagonal)},
        {"down and right", {'S', 'D'}, b2Vec2(diagonal, -diagonal)},
        {"all four", {'A', 'D', 'W', 'S'}, b2Vec2(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game& g = Playing();
        // A stray velocity shows that PlayerControl overwrites it, down to zero when nothing is
        // pressed.
        g.held[0]->SetLinearVelocity(b2Vec2(3.0f, 3.0f));
        // Cleared first so only the case's keys count.
        g.keys.reset();
        for (int key : c.keys)
            g.keys[static_cast<std::size_t>(key)] = true;
        g.PlayerControl();
        EXPECT_NEAR(g.held[0]->GetLinearVelocity().x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(g.held[0]->GetLinearVelocity().y, c.velocity.y, 1e-4f);
    }
}

TEST_F(PlayerControlTest, HeldNextDropsOncePerThirtyFramesAndHoldsThePiece)
{
    Game& g = Playing();
    g.keys[' '] = true;
    g.keys['A'] = true;
    int placed = 0;
    // 61 calls starting at frame 300, where the first drop happened: placements fall at 330 and
    // 360, two in all. With NEXT held the piece stays still even while 'A' is down.
    for (int i = 0; i <= 60; ++i) {
        const std::size_t before = g.blocks.size();
        g.PlayerControl();
        placed += g.blocks.size() > before;
        EXPECT_EQ(g.held[0]->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
        ++g.frame;
    }
    EXPECT_EQ(placed, 2);
}

TEST_F(PlayerControlTest, ComputerHalfIgnoresTheDevices)
{
    Game& g = Start(VersusComputer);
    Updates(300);
    g.held[1]->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
    // Player 2's left, on the half the computer plays.
    g.keys[VK_LEFT] = true;
    g.PlayerControl();
    EXPECT_EQ(g.held[1]->GetLinearVelocity(), b2Vec2(5.0f, 0.0f));
}

TEST_F(PlayerControlTest, MouseSteersTowardsTheCursor)
{
    context.settings.controlerMode[0] = Mouse;
    Game& g = Playing();
    b2Body* piece = g.held[0];
    // Client (392, 268) is the world point (0, 10).
    g.cursor = POINT{392, 268};
    piece->SetTransform(b2Vec2(-10.0f, 10.0f), 0.0f);
    g.keys[VK_LBUTTON] = true;
    // The cursor lies 10 to the right of the piece, so the velocity is 40 straight right.
    g.PlayerControl();
    EXPECT_NEAR(piece->GetLinearVelocity().x, 40.0f, 1e-4f);
    EXPECT_NEAR(piece->GetLinearVelocity().y, 0.0f, 1e-4f);

    // Right on the piece's centre: no direction, the piece stands still.
    piece->SetTransform(b2Vec2(0.0f, 10.0f), 0.0f);
    g.PlayerControl();
    EXPECT_EQ(piece->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));

    // The scale of the picture: from (392, 268) to the corner (792, 568) is
    // 4 wide to 3 down on the world plane.
    g.cursor = POINT{792, 568};
    g.PlayerControl();
    // The offset (4, -3) has length 5, giving 40 times (0.8, -0.6).
    EXPECT_NEAR(piece->GetLinearVelocity().x, 32.0f, 1e-3f);
    EXPECT_NEAR(piece->GetLinearVelocity().y, -24.0f, 1e-3f);

    piece->SetTransform(b2Vec2(-10.0f, 10.0f), 0.0f);
    // Without the left button the mouse does not steer, and the piece stops.
    g.keys[VK_LBUTTON] = false;
    g.PlayerControl();
    EXPECT_EQ(piece->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));

    const std::size_t before = g.blocks.size();
    // 30 frames on, the right button drops the piece.
    g.frame += 30;
    g.keys[VK_RBUTTON] = true;
    g.PlayerControl();
    EXPECT_EQ(g.blocks.size(), before + 1);
}

// Player 1 on a virtual joystick, his actions on buttons and hat directions,
// read through the real poll as a frame of the match does.
TEST_F(PlayerControlTest, JoystickButtonsAndHatsSteerAndDrop)
{
    const float diagonal = 40.0f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        int button;  // -1: none
        Uint8 hat;
        b2Vec2 velocity;
        bool dropped;
    };
    const Case cases[] = {
        {"LEFT on button 0", 0, SDL_HAT_CENTERED, b2Vec2(-40.0f, 0.0f), false},
        {"RIGHT on the hat", -1, SDL_HAT_RIGHT, b2Vec2(40.0f, 0.0f), false},
        {"RIGHT and UP on the hat's diagonal", -1, SDL_HAT_RIGHTUP, b2Vec2(diagonal, diagonal), false},
        {"DOWN on button 3 with the hat up", 3, SDL_HAT_UP, b2Vec2(0.0f, 0.0f), false},
        {"NEXT on button 4 stops the piece", 4, SDL_HAT_RIGHT, b2Vec2(0.0f, 0.0f), true},
        {"nothing", -1, SDL_HAT_CENTERED, b2Vec2(0.0f, 0.0f), false},
    };
    // Needs SDL's joystick subsystem and no physical device, so g_joystickCount can be exactly 1.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is attached";
    // A virtual device with 2 axes, 8 buttons and 1 hat.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    context.settings.controlerMode[0] = Joystick1;
    // Player 1's actions in the order the case names show: LEFT on button 0, RIGHT and UP on the
    // hat, DOWN on button 3 and NEXT on button 4.
    const std::int32_t buttons[ACTION_COUNT] = {0, HAT_RIGHT, HAT_UP, 3, 4};
    std::copy(std::begin(buttons), std::end(buttons), context.settings.joyButton[0]);
    Game& g = Playing();
    WindowHandle window;
    ASSERT_TRUE(InitInput(&window));
    ASSERT_EQ(g_joystickCount, 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moving frame 30 on keeps NEXT's drop due in every case.
        g.frame += 30;  // NEXT's drop is due
        const std::size_t before = g.blocks.size();
        if (c.button >= 0)
            SDL_JoystickSetVirtualButton(pad, c.button, SDL_PRESSED);
        SDL_JoystickSetVirtualHat(pad, 0, c.hat);
        // The device's state settles on the second read.
        for (int read = 0; read < 2; ++read) {
            input.joysticksRead = ReadJoysticks(input.joysticks);
            g.PollJoysticks(input);
        }
        g.held[0]->SetLinearVelocity(b2Vec2(3.0f, 3.0f));
        b2Body* piece = g.held[0];
        g.PlayerControl();
        EXPECT_NEAR(piece->GetLinearVelocity().x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(piece->GetLinearVelocity().y, c.velocity.y, 1e-4f);
        EXPECT_EQ(g.blocks.size(), before + (c.dropped ? 1u : 0u));
        // Releasing the button keeps it from carrying into the next case; each case sets the hat
        // anew.
        if (c.button >= 0)
            SDL_JoystickSetVirtualButton(pad, c.button, SDL_RELEASED);
    }
    // Teardown runs in reverse order of setup.
    ReleaseInput();
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(PlayerControlTest, StickSteersOutsideItsDeadZone)
{
    struct Case {
        std::int32_t lX;
        std::int32_t lY;
        b2Vec2 velocity;
    };
    // The expected velocity is 0.04 per stick unit on each axis, with y inverted: 11 gives 0.44,
    // -500 gives 20, and 1000 on both axes gives 40 each with no normalising. Axes at 10 give
    // nothing.
    const Case cases[] = {
        {10, -10, b2Vec2(0.0f, 0.0f)},
        {11, 0, b2Vec2(0.44f, 0.0f)},
        {0, -500, b2Vec2(0.0f, 20.0f)},
        {1000, 1000, b2Vec2(40.0f, -40.0f)},  // not normalised
    };
    context.settings.controlerMode[1] = Joystick2;
    context.settings.useAxis[1] = true;
    Game& g = Playing();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lX << ", " << c.lY);
        JoyState state;
        state.lX = c.lX;
        state.lY = c.lY;
        // The velocity is set as the message arrives, without a PlayerControl call.
        g.HandleMessage(nullptr, WM_USER, 1, reinterpret_cast<LPARAM>(&state));
        EXPECT_NEAR(g.held[1]->GetLinearVelocity().x, c.velocity.x, 1e-5f);
        EXPECT_NEAR(g.held[1]->GetLinearVelocity().y, c.velocity.y, 1e-5f);
        // The keys of a stick player leave the stick's velocity alone.
        g.PlayerControl();
        EXPECT_NEAR(g.held[1]->GetLinearVelocity().x, c.velocity.x, 1e-5f);
    }
}

}  // namespace
