#include <cmath>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/messages.h"

namespace {

constexpr float STEER_SPEED = 40.0f;
constexpr std::int32_t STICK_DEAD_ZONE = 10;

bool KeyDown(int virtualKey)
{
    return GetKeyState(virtualKey) < 0;
}

// The cursor on the world plane z = 0 as the final camera sees it; measured
// from the client point (392, 268).
b2Vec2 CursorInWorld()
{
    const POINT cursor = GetCursorClientPos();
    const float h = 50.0f * std::tan(0.39269909f);
    const float x = (static_cast<float>(cursor.x) - 392.0f) * 2.0f / 800.0f * (h * 800.0f / 600.0f);
    const float y = h * ((268.0f - static_cast<float>(cursor.y)) * 2.0f / 600.0f) + 10.0f;
    return b2Vec2(x, y);
}

float StickAxis(std::int32_t value)
{
    return std::abs(value) <= STICK_DEAD_ZONE ? 0.0f : static_cast<float>(value) / 1000.0f * STEER_SPEED;
}

}  // namespace

void Game::PlayerControl()
{
    for (int p = 0; p < 2; ++p) {
        if (cpu[p] || (p == 1 && mode == SinglePlayer))
            continue;
        const std::int32_t device = g_settings.controlerMode[p];
        b2Body* piece = held[p];

        if (device < Keyboard) {
            if (piece) {
                b2Vec2 velocity(0.0f, 0.0f);
                const b2Vec2 d = CursorInWorld() - piece->GetPosition();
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

        const bool joystick = device >= 0;
        auto down = [&](Action action) {
            return KeyDown(g_settings.keyCode[p][action]) ||
                   (joystick && GetJoyButtonState(device, g_settings.joyButton[p][action]) != 0);
        };
        b2Vec2 v(0.0f, 0.0f);
        if (down(LEFT))
            v.x = -STEER_SPEED;
        if (down(RIGHT))
            v.x += STEER_SPEED;
        if (down(DOWN))
            v.y = -STEER_SPEED;
        if (down(UP))
            v.y += STEER_SPEED;
        const bool next = down(NEXT);
        const bool byStick = joystick && g_settings.useAxis[p];
        if (next) {
            v.SetZero();
            if (piece && byStick)
                piece->SetLinearVelocity(v);
        }
        if (piece && !byStick) {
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
    const int p = g_settings.controlerMode[1] == joystick ? 1 : g_settings.controlerMode[0] == joystick ? 0 : -1;
    if (p < 0 || !g_settings.useAxis[p] || !held[p] || cpu[p])
        return;
    // Stick up is world up; the velocity is not normalised.
    held[p]->SetLinearVelocity(b2Vec2(StickAxis(state.lX), -StickAxis(state.lY)));
}
