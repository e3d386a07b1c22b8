/*
 * Plays one replay file back as a scene. Init loads the file named by g_replayToWatch and builds a
 * ReplayPlayer. Update advances the match each frame, either by ordinary stepping or by a
 * time-boxed seek, and Draw lays a progress bar and a speed label over the match picture. Key and
 * pad messages toggle pause, 4x and quarter speed, or call Seek, which places the player by
 * snapshot or restarts it and records seekFrom and seekTarget for ContinueSeek to finish over
 * later frames. Leave reports a failed load or a divergence through g_viewerExitStatus, then
 * either posts a quit (alone) or asks for ReplaysScene.
 */
#include "game/replay_screens/replay_viewer_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"
#include "game/platform/textures.h"
#include "game/replay_screens/replay_list.h"

// Only Init reads this, so it must be set before the scene is initialised.
std::filesystem::path g_replayToWatch;
// Leave sets it to 1; nothing here sets it back to 0.
int g_viewerExitStatus = 0;

namespace {

// A one-texel source rectangle, so each DrawSprite stretches a single texel of the mask texture
// over its target box.
constexpr RECT MASK_TEXEL{0, 0, 1, 1};
constexpr RECT BAR_BOX{0, 570, 800, 600};
// The track is 500 pixels wide, and at() in Draw maps the whole replay onto x 150..650.
constexpr RECT TRACK{150, 580, 650, 590};
constexpr D3DCOLOR WHITE = 0xFFFFFFFF;

}  // namespace

void ReplayViewer::Init(int arg)
{
    // Any arg other than ViewerAlone counts as opened from the list.
    alone = arg == ViewerAlone;
    std::string error;
    replay = LoadReplay(g_replayToWatch.string(), &error);
    // On a failed load player stays null, and the next Update calls Leave, which sets exit status
    // 1.
    if (!replay) {
        std::fprintf(stderr, "TOVRENIX: %s\n", error.c_str());
        return;
    }
    player = std::make_unique<ReplayPlayer>(*replay, MAX_SNAPSHOTS);
}

void ReplayViewer::Seek(std::int64_t target)
{
    if (!player)
        return;
    // The target is clamped to 0..TotalUpdates before it is narrowed, so a LEFT near the start
    // lands at 0: from update 300, 300 - 600 = -300 becomes 0.
    const auto to = static_cast<std::uint32_t>(std::clamp<std::int64_t>(target, 0, player->TotalUpdates()));
    if (!player->SeekTo(to)) {
        // No snapshot to go back to: the match starts over and plays up to it.
        player = std::make_unique<ReplayPlayer>(*replay, MAX_SNAPSHOTS);
    }
    // seekFrom is where the player actually stands after SeekTo or a restart, which may be short
    // of the target; Draw measures seek progress from it.
    seekFrom = player->UpdatesDone();
    // While seekTarget is set, Update runs ContinueSeek instead of PlayFrame, even when paused.
    seekTarget = to;
}

void ReplayViewer::Update()
{
    // frame counts every Update, paused and seeking ones included, and sets the quarter-speed
    // cadence in PlayFrame.
    frame += 1;
    PollJoysticks();
    // The left flag makes a load failure leave only once instead of on every frame.
    if (!player && !left)
        Leave();
    if (!player || left)
        return;
    // The match may ask for the title menu as it ends; nothing here follows it.
    const int nextScene = g_nextScene;
    const int nextSceneArg = g_nextSceneArg;
    // A seek under way takes priority over normal play and ignores pause.
    if (seekTarget)
        ContinueSeek();
    else if (!paused)
        PlayFrame();
    // Restoring both globals after stepping drops any scene request the replayed match made; Leave
    // runs afterwards, so its own request is kept.
    g_nextScene = nextScene;
    g_nextSceneArg = nextSceneArg;
    if (player->Ended())
        Leave();
}

void ReplayViewer::PlayFrame()
{
    // With SLOW_FRAMES = 4, only frames whose count is a multiple of 4 step, which gives 2 updates
    // over 8 frames.
    if (slow && frame % SLOW_FRAMES != 0)
        return;
    // A false Step ends the loop early at the end of the replay.
    for (int i = 0; i < (fast ? FAST_UPDATES : 1); ++i) {
        if (!player->Step())
            return;
    }
}

void ReplayViewer::ContinueSeek()
{
    const Uint64 start = SDL_GetPerformanceCounter();
    // The microsecond budget converted to performance-counter ticks, multiplied before it is
    // divided: 12000 us at a 10 MHz counter is 120000 ticks.
    const Uint64 ticks = static_cast<Uint64>(SEEK_BUDGET.count()) * SDL_GetPerformanceFrequency() / 1000000;
    bool playing = true;
    // The clock is checked only between slices of up to 16 steps, so a frame can overrun the
    // budget by one slice.
    while (playing && player->UpdatesDone() < *seekTarget && SDL_GetPerformanceCounter() - start < ticks) {
        // A slice of updates between looks at the clock.
        for (int i = 0; i < 16 && playing && player->UpdatesDone() < *seekTarget; ++i)
            playing = player->Step(true);
    }
    // The seek ends when the target is reached or the replay stops; otherwise seekTarget stays set
    // and the next frame continues it.
    if (!playing || player->UpdatesDone() >= *seekTarget) {
        seekTarget.reset();
        // Once the seek lands, the camera is put where the match opening has it, not wherever the
        // silent steps left it.
        player->Match().SetIntroCamera();
    }
}

void ReplayViewer::Leave()
{
    // A negative DivergedAfter means playback matched the recording; otherwise the update number
    // is printed, with RecordedElsewhere's detail when it is not empty.
    if (player && player->DivergedAfter() >= 0) {
        const std::string elsewhere = player->RecordedElsewhere();
        std::fprintf(stderr, "TOVRENIX: %s went otherwise than recorded after update %lld%s%s\n",
                     g_replayToWatch.string().c_str(), static_cast<long long>(player->DivergedAfter()),
                     elsewhere.empty() ? "" : "; ", elsewhere.c_str());
        g_viewerExitStatus = 1;
    }
    // left stops Update and HandleMessage from driving the player any further.
    left = true;
    if (!player)
        g_viewerExitStatus = 1;
    // When alone, the program quits instead of switching scenes, and g_nextScene is left
    // untouched.
    if (alone) {
        PostQuitMessage(0);
        return;
    }
    g_nextSceneArg = 0;
    g_nextScene = ReplaysScene;
}

// Pause outranks fast, and fast outranks slow; while a seek runs, Draw shows its progress instead
// of this label.
const char* ReplayViewer::SpeedLabel() const
{
    if (paused)
        return "PAUSED";
    if (fast)
        return "4x";
    return slow ? "1/4x" : "1x";
}

LRESULT ReplayViewer::HandleMessage([[maybe_unused]] HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (left || !player)
        return 0;
    // Bit 30 of lParam marks an auto-repeated key-down, so a held F2 or S toggles only once.
    const bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
    // Seeks step from the pending target when there is one, so presses add up: two RIGHTs from 300
    // aim at 900 and then 1500 before either lands.
    const std::uint32_t from = seekTarget.value_or(player->UpdatesDone());
    // Pad messages carry this flag in lParam together with the joystick index; only key-downs from
    // the pad mapped to player 1 (index 0) are used.
    if ((lParam & JOYSTICK_MESSAGE_FLAG) != 0) {
        if (message != WM_KEYDOWN || PlayerOfJoystick(lParam & ~JOYSTICK_MESSAGE_FLAG) != 0)
            return 0;
        const auto& buttons = g_settings.joyButton[0];
        // Each action accepts both the hat and the configured button.
        if (wParam == HAT_LEFT || wParam == static_cast<WPARAM>(buttons[LEFT]))
            Seek(std::int64_t{from} - SEEK_UPDATES);
        else if (wParam == HAT_RIGHT || wParam == static_cast<WPARAM>(buttons[RIGHT]))
            Seek(std::int64_t{from} + SEEK_UPDATES);
        else if (wParam == static_cast<WPARAM>(buttons[NEXT]))
            paused = !paused;
        else if (wParam == HAT_UP || wParam == static_cast<WPARAM>(buttons[UP]))
            fast = !fast;
        else if (wParam == HAT_DOWN || wParam == static_cast<WPARAM>(buttons[DOWN]))
            Leave();
        return 0;
    }
    // Tab works as a hold: its key-down sets fast and only its key-up clears it, whereas the pad's
    // hat up toggles fast.
    if (message == WM_KEYUP && wParam == VK_TAB)
        fast = false;
    if (message != WM_KEYDOWN)
        return 0;
    switch (wParam) {
    case VK_TAB: fast = true; break;
    case VK_F2:
        if (!repeat)
            paused = !paused;
        break;
    case 'S':
        if (!repeat)
            slow = !slow;
        break;
    case VK_LEFT: Seek(std::int64_t{from} - SEEK_UPDATES); break;
    case VK_RIGHT: Seek(std::int64_t{from} + SEEK_UPDATES); break;
    case VK_HOME: Seek(0); break;
    case VK_ESCAPE: Leave(); break;
    default: break;
    }
    return 0;
}

void ReplayViewer::Draw()
{
    // Nothing is drawn before graphics are ready or when the replay failed to load.
    if (!g_graphicsReady || !player)
        return;
    Game& game = player->Match();
    game.DrawPicture();
    BeginScene();
    SpriteBegin();
    // The bar background and the empty track are drawn first so that the filled part and the
    // marker paint over them.
    DrawSprite(game.maskTexture, 0xC0000000, BAR_BOX, MASK_TEXEL);
    DrawSprite(game.maskTexture, 0xFF404040, TRACK, MASK_TEXEL);
    // total is at least 1 so an empty replay cannot divide by zero.
    const std::uint32_t total = std::max<std::uint32_t>(player->TotalUpdates(), 1);
    const std::uint32_t shown = seekTarget.value_or(player->UpdatesDone());
    const auto at = [&](std::uint32_t updates) {
        // Widens to 64 bits before multiplying: 700 of 42000 updates gives 150 + 500*700/42000 =
        // 158.
        return TRACK.left + static_cast<int>(std::int64_t{TRACK.right - TRACK.left} * std::min(updates, total) / total);
    };
    // The filled part shows where the player really is; the marker drawn next shows the seek
    // target.
    DrawSprite(game.maskTexture, 0xFFC0C0C0, {TRACK.left, TRACK.top, at(player->UpdatesDone()), TRACK.bottom},
               MASK_TEXEL);
    if (seekTarget)
        DrawSprite(game.maskTexture, 0xFFFFD040, {at(shown) - 2, TRACK.top - 4, at(shown) + 2, TRACK.bottom + 4},
                   MASK_TEXEL);
    SpriteEnd();
    const std::string times = PlayTime(player->UpdatesDone()) + " / " + PlayTime(player->TotalUpdates());
    DrawText(g_fontSmall, times.c_str(), {10, BAR_BOX.top, 145, BAR_BOX.bottom}, DT_CENTER_VCENTER, WHITE);
    std::string speed = SpeedLabel();
    if (seekTarget) {
        // way is the seek distance and is at least 1; a target at or below seekFrom counts as
        // distance 1.
        const std::uint32_t way = std::max<std::uint32_t>(1, *seekTarget > seekFrom ? *seekTarget - seekFrom : 1);
        const std::uint32_t done = player->UpdatesDone() > seekFrom ? player->UpdatesDone() - seekFrom : 0;
        // Capped at 100: with seekFrom 300, target 1500 and 600 updates done, 600*100/1200 gives
        // 50%.
        speed = "SEEK " + std::to_string(std::min<std::uint32_t>(100, done * 100 / way)) + "%";
    }
    DrawText(g_fontSmall, speed.c_str(), {655, BAR_BOX.top, 795, BAR_BOX.bottom}, DT_CENTER_VCENTER, WHITE);
    EndScene();
    Present();
}
