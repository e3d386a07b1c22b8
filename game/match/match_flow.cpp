/*
 * Drives one match frame by frame. Update first replays the frame's queued window messages through
 * HandleMessage, then stores keys, cursor and clock and polls the joysticks. Unless paused, it
 * advances frame by speed and runs its stages in a fixed order: intro camera, quit timer, first
 * drops at frame 300, end sequence, then control and rules while both fills stay under 80, and
 * finally the physics step and clean-up. HandleMessage turns key, mouse and stick messages into
 * menu moves, pause, quit, retry and skip-ahead, and keeps its repeat-guard times in the shared
 * MatchContext.
 */
#include <algorithm>
#include <cmath>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "game/match/game.h"
#include "game/platform/graphics.h"
#include "game/platform/sound.h"
#include "game/scene/scene.h"

namespace {

constexpr float LOSING_FILL = 80.0f;
constexpr std::uint32_t FIRST_PIECES = 300;
constexpr std::uint32_t PRESSURE = 3900;
constexpr std::uint32_t CAMERA_INTRO = 120;
constexpr std::uint32_t QUIT_DELAY = 120;
constexpr std::uint32_t AUTO_DROP = 120;
constexpr std::uint32_t CHAIN_END = 60;
constexpr std::uint32_t REPEAT_GUARD_MS = 300;
constexpr std::int32_t STICK_MENU_THRESHOLD = 200;

// Takes the repeat guard: true when 300 ms passed since the last accepted move.
bool PassRepeatGuard(std::uint32_t& lastTime, std::uint32_t now)
{
    // Unsigned subtraction gives the elapsed time even across a clock wrap. Example: last 1000,
    // now 1250 gives 250, which is refused.
    if (now - lastTime < REPEAT_GUARD_MS)
        return false;
    lastTime = now;
    return true;
}

// Keyboard menu moves accept either player's binding for the action.
bool IsEitherPlayersKey(const PlaySettings& settings, WPARAM key, Action action)
{
    return key == static_cast<WPARAM>(settings.keyCode[0][action]) ||
           key == static_cast<WPARAM>(settings.keyCode[1][action]);
}

}  // namespace

void Game::Update(const FrameInput& input)
{
    CurrentArena current(arena);
    // Messages run before clock is replaced, so their repeat guards compare against the previous
    // frame's clock.
    HandleMessages(input);
    keys = input.keys;
    cursor = input.cursor;
    clock = input.clock;
    PollJoysticks(input);
    // A pause freezes the counter, physics and quit timer, but messages still arrive, so F2 or the
    // menu can end it.
    if (paused)
        return;

    // Skipping jumps so that adding speed lands exactly on 3900. Example with speed 2: 300 becomes
    // 3898, then 3900.
    if (skipToPressure && frame == FIRST_PIECES)
        frame = PRESSURE - speed;
    frame += speed;

    if (frame <= CAMERA_INTRO)
        SetIntroCamera();

    // quitFrame is the frame the quit began, or 0 for none. Quitting at 500 switches to the menu
    // from frame 620.
    if (quitFrame != 0 && frame - static_cast<std::uint32_t>(quitFrame) >= QUIT_DELAY) {
        g_nextSceneArg = 0;
        g_nextScene = MenuScene;
    }

    if (frame == FIRST_PIECES) {
        DropPiece(0);
        if (mode != SinglePlayer)
            DropPiece(1);
    }

    // A side at fill 80 or more ends the match, and RunEndSequence is called on every such frame.
    if (fill[0] >= LOSING_FILL || fill[1] >= LOSING_FILL)
        RunEndSequence();

    // Control, drops and rules run only while neither side has lost and the first pieces are out.
    if (fill[0] < LOSING_FILL && fill[1] < LOSING_FILL && frame >= FIRST_PIECES) {
        PlayerControl();
        if (cpu[0])
            ComputerControl(0);
        if (cpu[1] && mode != SinglePlayer)
            ComputerControl(1);
        for (int p = 0; p < (mode == SinglePlayer ? 1 : 2); ++p) {
            // A player who has not dropped for 120 frames drops automatically; DropPiece resets
            // lastDropFrame.
            if (frame - lastDropFrame[p] >= AUTO_DROP)
                DropPiece(p);
        }
        SplitGreyBlocks();
        if (specialsEnabled)
            SpawnSpecialBlock();
        RaiseFloor();
        MeasureFill();
        if (mode == SinglePlayer && frame % 300 == 0)
            DropGarbage(8, 1, 1.0f);
        TickBombs();
    }

    // The world stands still 30 frames after the end began.
    if (gameOverFrame == 0 || frame - gameOverFrame < 30)
        StepWorld();
    DestroyDoomed();
    for (int p = 0; p < 2; ++p) {
        // A side's chain settles once 60 frames pass without a clear there.
        if (frame - lastClearFrame[p] >= CHAIN_END)
            SettleChain(p);
    }
    CancelAttacks();
}

void Game::HandleMessages(const FrameInput& input)
{
    for (const InputMessage& m : input.messages)
        HandleMessage(nullptr, m.message, m.wParam, m.lParam);
}

LRESULT Game::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The menu is open while paused, or once a side has lost and the result shows. Pause offers
    // items up to Continue, the result menu up to Retry.
    const bool menuOpen = paused || (resultShown && (fill[0] >= LOSING_FILL || fill[1] >= LOSING_FILL));
    const std::int32_t menuLimit = paused ? Continue : Retry;

    if (message == WM_KEYDOWN) {
        // In Demo any key starts the quit, once, and does nothing else.
        if (mode == Demo) {
            if (quitFrame == 0)
                quitFrame = static_cast<std::int32_t>(frame);
            return 0;
        }
        // Joystick buttons arrive as WM_KEYDOWN with this flag in lParam, and the rest of lParam
        // names the device.
        const bool fromJoystick = (lParam & JOYSTICK_MESSAGE_FLAG) != 0;
        const int joyPlayer = fromJoystick ? PlayerOfJoystick(lParam & ~JOYSTICK_MESSAGE_FLAG) : -1;
        auto is = [&](Action action) {
            // A joystick button matches only its owning player's binding, and an unknown device
            // matches nothing.
            if (fromJoystick)
                return joyPlayer >= 0 && wParam == static_cast<WPARAM>(context.settings.joyButton[joyPlayer][action]);
            return IsEitherPlayersKey(context.settings, wParam, action);
        };

        if (menuOpen) {
            // Up and down share one repeat time, so one message moves the cursor at most once per
            // 300 ms.
            if (is(UP) && PassRepeatGuard(context.keyRepeatTime, clock) && menuItem < menuLimit) {
                menuItem += 1;
                PlaySound(false, selectSound);
            }
            if (is(DOWN) && PassRepeatGuard(context.keyRepeatTime, clock) && menuItem > 0) {
                menuItem -= 1;
                PlaySound(false, selectSound);
            }
            // NEXT picks the item and consumes the message, so it does not also skip ahead.
            if (is(NEXT)) {
                ChooseMenuItem();
                return 0;
            }
        }

        // Other joystick buttons only skip ahead; pause, quit and reset are keyboard-only.
        if (fromJoystick) {
            if (is(NEXT))
                SkipAhead();
            return 0;
        }
        // F2 toggles the pause and puts the cursor on Continue.
        if (wParam == VK_F2) {
            paused = !paused;
            if (paused)
                menuItem = Continue;
        }
        if (paused)
            return 0;
        if (wParam == 'M' && quitFrame == 0)
            quitFrame = static_cast<std::int32_t>(frame);
        // NEXT skips ahead even when the menu is open, as long as it chose nothing.
        if (IsEitherPlayersKey(context.settings, wParam, NEXT))
            SkipAhead();
        if (wParam == VK_F1) {
            ResetMatch();
            level = 1;
            score = 0;
        }
        return 0;
    }

    if (message == WM_LBUTTONDOWN) {
        SkipAhead();
        return 0;
    }

    // A stick reading: wParam names the joystick and lParam points at its JoyState.
    if (message == WM_USER) {
        const int player = PlayerOfJoystick(static_cast<std::int64_t>(wParam));
        if (player < 0)
            return 0;
        const auto& state = *reinterpret_cast<const JoyState*>(lParam);
        if (menuOpen) {
            // Stick down (lY above 200) moves the cursor down like the DOWN key. The stick has its
            // own repeat time, separate from the keys.
            if (state.lY > STICK_MENU_THRESHOLD && PassRepeatGuard(context.axisRepeatTime, clock) && menuItem > 0) {
                menuItem -= 1;
                PlaySound(false, selectSound);
            }
            if (state.lY < -STICK_MENU_THRESHOLD && PassRepeatGuard(context.axisRepeatTime, clock) && menuItem < menuLimit) {
                menuItem += 1;
                PlaySound(false, selectSound);
            }
        }
        // The stick steers the held piece whether or not the menu is open.
        SteerByStick(static_cast<int>(wParam), state);
    }
    return 0;
}

void Game::SetIntroCamera() const
{
    // A quarter sine over 120 frames pulls the camera back from 0 to 50 units. At frame 60 the
    // angle is pi/4 and z is about -35.4.
    const float a = static_cast<float>(std::min(frame, CAMERA_INTRO)) / 120.0f * 3.1415927f * 0.5f;
    SetCamera(0.0f, 10.0f, -50.0f * std::sin(a), 0.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

void Game::SkipAhead()
{
    // The next addition of speed ends the intro at exactly 120.
    if (frame < CAMERA_INTRO)
        frame = CAMERA_INTRO - speed;
    // The quit check later in the same update then switches to the menu.
    if (quitFrame != 0)
        frame = static_cast<std::uint32_t>(quitFrame) + QUIT_DELAY;
}

void Game::ChooseMenuItem()
{
    // Once a quit is under way, nothing more can be chosen.
    if (quitFrame != 0)
        return;
    if (menuItem == ReturnToMainMenu) {
        quitFrame = static_cast<std::int32_t>(frame);
    } else if (menuItem == Retry) {
        ResetMatch();
        level = 1;
        score = 0;
    }
    // Any other item, Continue among them, just closes the menu.
    PlaySound(false, enterSound);
    paused = false;
}
