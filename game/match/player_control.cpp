/*
 * Turns player input into motion of each player's held piece. PlayerControl runs each frame from
 * Update. For every human player it reads either the mouse or the bound keys and joystick buttons,
 * sets the held piece's velocity and calls DropPiece on right click or NEXT. SteerByStick handles
 * stick readings sent as WM_USER messages. PlayerOfJoystick maps a device number to the player
 * whose controlerMode names it.
 */
#include <cmath>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "game/match/game.h"

namespace {

constexpr float STEER_SPEED = 40.0f;
constexpr std::int32_t STICK_DEAD_ZONE = 10;

// The cursor on the world plane z = 0 as the final camera sees it; measured
// from the client point (392, 268).
b2Vec2 CursorInWorld(POINT cursor)
{
    // h is 50 tan(pi/8), about 20.7. The cursor (392, 268) maps to (0, 10).
    const float h = 50.0f * std::tan(0.39269909f);
    const float x = (static_cast<float>(cursor.x) - 392.0f) * 2.0f / 800.0f * (h * 800.0f / 600.0f);
    const float y = h * ((268.0f - static_cast<float>(cursor.y)) * 2.0f / 600.0f) + 10.0f;
    return b2Vec2(x, y);
}

float StickAxis(std::int32_t value)
{
    // Readings within 10 of centre count as zero. A full 1000 gives speed 40, so 500 gives 20.
    return std::abs(value) <= STICK_DEAD_ZONE ? 0.0f : static_cast<float>(value) / 1000.0f * STEER_SPEED;
}

}  // namespace

bool Game::KeyDown(int virtualKey) const
{
    // Codes outside 0..KEY_COUNT-1 read as not held.
    return virtualKey >= 0 && virtualKey < KEY_COUNT && keys[static_cast<std::size_t>(virtualKey)];
}

int Game::PlayerOfJoystick(std::int64_t joystick) const
{
    const std::int32_t* device = context.settings.controlerMode;
    // Player 1 is checked first, so a joystick named by both players belongs to player 1.
    return device[1] == joystick ? 1 : device[0] == joystick ? 0 : -1;
}

void Game::PollJoysticks(const FrameInput& input)
{
    TakeReadings(context.joysticks, input.joysticksRead, input.joysticks, &joystickReceiver);
}

void Game::PlayerControl()
{
    for (int p = 0; p < 2; ++p) {
        // Computer players are skipped, and so is the absent second player in single player.
        if (cpu[p] || (p == 1 && mode == SinglePlayer))
            continue;
        const PlaySettings& settings = context.settings;
        const std::int32_t device = settings.controlerMode[p];
        b2Body* piece = held[p];

        // controlerMode values below Keyboard select the mouse: holding the left button pulls the
        // piece toward the cursor at speed 40, and releasing it stops the piece.
        if (device < Keyboard) {
            if (piece) {
                b2Vec2 velocity(0.0f, 0.0f);
                const b2Vec2 d = CursorInWorld(cursor) - piece->GetPosition();
                const float distance = d.Length();
                // On the piece's centre the cursor gives no direction: it stands still.
                if (KeyDown(VK_LBUTTON) && distance > 0.0f)
                    velocity.Set(d.x / distance * STEER_SPEED, d.y / distance * STEER_SPEED);
                piece->SetLinearVelocity(velocity);
            }
            if (KeyDown(VK_RBUTTON))
                DropPiece(p);
            continue;
        }

        // Non-negative device values name a joystick whose buttons also count.
        const bool joystick = device >= 0;
        auto down = [&](Action action) {
            return KeyDown(settings.keyCode[p][action]) ||
                   (joystick && JoyButtonHeld(context.joysticks, device, settings.joyButton[p][action]));
        };
        b2Vec2 v(0.0f, 0.0f);
        // Opposite directions cancel each other: left and right together give x 0.
        if (down(LEFT))
            v.x = -STEER_SPEED;
        if (down(RIGHT))
            v.x += STEER_SPEED;
        if (down(DOWN))
            v.y = -STEER_SPEED;
        if (down(UP))
            v.y += STEER_SPEED;
        const bool next = down(NEXT);
        const bool byStick = joystick && settings.useAxis[p];
        // NEXT stops the piece before it drops. With stick steering, this is the only place the
        // velocity is zeroed, since the key path below skips it.
        if (next) {
            v.SetZero();
            if (piece && byStick)
                piece->SetLinearVelocity(v);
        }
        if (piece && !byStick) {
            // Diagonals are scaled back to speed 40, so (40, 40) becomes about (28.3, 28.3).
            if (v.x != 0.0f || v.y != 0.0f)
                v *= STEER_SPEED / v.Length();
            piece->SetLinearVelocity(v);
        }
        if (next)
            DropPiece(p);
    }
}

void Game::SteerByStick(int joystick, const JoyState& state)
{
    const int p = PlayerOfJoystick(joystick);
    // Ignored for unknown joysticks, players not steering by stick, players with no held piece,
    // and computer players.
    if (p < 0 || !context.settings.useAxis[p] || !held[p] || cpu[p])
        return;
    // Stick up is world up; the velocity is not normalised.
    held[p]->SetLinearVelocity(b2Vec2(StickAxis(state.lX), -StickAxis(state.lY)));
}
