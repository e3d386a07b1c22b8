#include <SDL.h>

#include <cmath>

#include "common/input/joystick.h"
#include "game/match/tests/match_fixture.h"

namespace {

// A two-player match with player 1 on joystick 1's buttons and player 2 on
// joystick 2's stick, while virtual pads are plugged in and out.
class JoystickHotplugTest : public MatchTest {
protected:
    void SetUp() override
    {
        MatchTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is attached";
        context.settings.controlerMode[0] = Joystick1;
        context.settings.controlerMode[1] = Joystick2;
        context.settings.useAxis[1] = true;
        ASSERT_TRUE(InitInput(&window));
        Start(TwoPlayers);
        Updates(300);
    }

    void TearDown() override
    {
        ReleaseInput();
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        MatchTest::TearDown();
    }

    // Plugs in a pad; the handle moves its controls and unplugs it again.
    SDL_Joystick* PlugIn(SDL_JoystickType type)
    {
        const int index = SDL_JoystickAttachVirtual(type, 2, 8, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        return SDL_JoystickOpen(index);
    }

    void Unplug(SDL_Joystick* handle)
    {
        const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
        SDL_JoystickClose(handle);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
            }
        }
    }

    // Whether, after one frame with the devices read as the live game reads
    // them, each player's piece goes sideways at about the speed given (the
    // step's damping takes a little off).
    ::testing::AssertionResult Sideways(float player1, float player2)
    {
        input.joysticksRead = ReadJoysticks(input.joysticks);
        Updates(1);
        const float x[2] = {game->held[0]->GetLinearVelocity().x, game->held[1]->GetLinearVelocity().x};
        if (std::abs(x[0] - player1) < 2.0f && std::abs(x[1] - player2) < 2.0f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "sideways " << x[0] << ", " << x[1];
    }

    WindowHandle window;
};

TEST_F(JoystickHotplugTest, PadsPluggedInDuringTheMatchSteerTheirPlayers)
{
    SDL_Joystick* first = PlugIn(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_JoystickSetVirtualButton(first, LEFT, SDL_PRESSED);
    EXPECT_TRUE(Sideways(-40.0f, 0.0f)) << "the first pad is joystick 1: player 1";

    SDL_Joystick* second = PlugIn(SDL_JOYSTICK_TYPE_WHEEL);
    SDL_JoystickSetVirtualAxis(second, 0, 32767);
    EXPECT_TRUE(Sideways(-40.0f, 40.0f)) << "the second is joystick 2: player 2";

    Unplug(first);
    EXPECT_TRUE(Sideways(0.0f, 40.0f)) << "player 1 lets go; player 2 is still read";
    SDL_JoystickSetVirtualAxis(second, 0, -32768);
    EXPECT_TRUE(Sideways(0.0f, -40.0f));

    first = PlugIn(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_JoystickSetVirtualButton(first, RIGHT, SDL_PRESSED);
    EXPECT_TRUE(Sideways(40.0f, -40.0f)) << "plugged back, it is player 1's again";

    Unplug(second);
    EXPECT_TRUE(Sideways(40.0f, 0.0f)) << "player 2's stick lets go";
    second = PlugIn(SDL_JOYSTICK_TYPE_WHEEL);
    SDL_JoystickSetVirtualAxis(second, 0, 32767);
    EXPECT_TRUE(Sideways(40.0f, 40.0f));
    SDL_JoystickClose(first);
    SDL_JoystickClose(second);
}

}  // namespace
