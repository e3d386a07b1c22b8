/*
 * Runs the replay list scene. Init loads the mask texture and calls Reload, which rereads the
 * folder, restarts the result scanner, keeps the choice on the same file and clamps the scroll.
 * Update spends a time budget each frame on filling in missing results, starting at the first
 * visible line. HandleMessage turns input into ListKey values to move, choose or go back, and
 * routes a delete key through a confirmation state in which the next key decides. Choosing a
 * readable replay stores its path in g_replayToWatch and lastWatched and asks for the viewer
 * scene, so the list comes back to that file on return.
 */
#include "game/replay_screens/replays_screen.h"

#include <algorithm>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/textures.h"
#include "game/replay_screens/replay_viewer_screen.h"

namespace {

constexpr int LIST_TOP = 120;
constexpr int LINE_HEIGHT = 26;
// Where each column of a line starts.
constexpr int COLUMN_X[4] = {60, 220, 350, 440};
constexpr RECT MASK_TEXEL{0, 0, 1, 1};
// Frames that a refusal message replaces the help line for; Update counts it down.
constexpr std::uint32_t MESSAGE_FRAMES = 180;
constexpr D3DCOLOR WHITE = 0xFFFFFFFF;
constexpr D3DCOLOR GREY = 0xFF909090;
constexpr D3DCOLOR GOLD = 0xFFFFD040;
constexpr D3DCOLOR CHOSEN_BAR = 0xC03050A0;

}  // namespace

// Static, so it outlives the screen object between the list and the viewer.
std::filesystem::path ReplaysScreen::lastWatched;

ReplaysScreen::ReplaysScreen(std::filesystem::path folder) : folder(std::move(folder)) {}

void ReplaysScreen::Init([[maybe_unused]] int arg)
{
    maskTexture = LoadTexture("mask.bmp");
    Reload();
}

void ReplaysScreen::Reload()
{
    // On the first Init, entries is empty and chosen is 0, so the test fails and the file looked
    // for is the last one watched.
    const std::filesystem::path keep =
        chosen < static_cast<int>(entries.size()) ? entries[chosen].path : lastWatched;
    entries = ListReplays(folder);
    scanner.Restart();
    // resultsMissing is true when FillKnown could not supply every result from earlier scans, so
    // Update keeps scanning.
    resultsMissing = !ResultScanner::FillKnown(entries);
    const auto found = std::ranges::find_if(entries, [&keep](const ReplayEntry& e) { return e.path == keep; });
    // When the kept file is gone, the old index stays but is clamped to the new last line:
    // deleting entry 4 of 5 leaves chosen at 4, which is now BACK.
    chosen = found != entries.end() ? static_cast<int>(found - entries.begin()) : std::min(chosen, LineCount() - 1);
    // Move(0) reclamps chosen and firstShown to the new line count.
    Move(0);
}

std::array<std::string, 4> ReplaysScreen::LineColumns(const ReplayEntry& entry)
{
    if (!entry.readable)
        return {entry.when, "UNREADABLE", "", entry.fileName};
    // A result the scanner has not found yet shows as "...".
    return {entry.when, ModeLabel(entry.mode), PlayTime(entry.updates), entry.result.empty() ? "..." : entry.result};
}

void ReplaysScreen::Update()
{
    frame += 1;
    if (messageFrames > 0)
        messageFrames -= 1;
    PollJoysticks();
    if (resultsMissing)
        resultsMissing = scanner.Work(entries, RESULT_BUDGET, static_cast<std::size_t>(firstShown));
}

void ReplaysScreen::Move(int step)
{
    // chosen stays between 0 and the BACK line.
    chosen = std::clamp(chosen + step, 0, LineCount() - 1);
    // The chosen line stays in view, one line of context showing where there is one.
    firstShown = std::clamp(firstShown, chosen - VISIBLE_LINES + 2, chosen - 1);
    // Then keeps firstShown inside the list: never negative, and never past the point where the
    // last 16 lines fill the view.
    firstShown = std::clamp(firstShown, 0, std::max(0, LineCount() - VISIBLE_LINES));
}

void ReplaysScreen::Choose()
{
    // NEXT on the BACK line goes to the title menu, as Escape does.
    if (OnBack()) {
        g_nextSceneArg = 0;
        g_nextScene = MenuScene;
        return;
    }
    const ReplayEntry& entry = entries[chosen];
    if (!entry.readable) {
        Say("THIS FILE CANNOT BE READ");
        return;
    }
    lastWatched = entry.path;
    g_replayToWatch = entry.path;
    g_nextSceneArg = ViewerFromList;
    g_nextScene = ReplayViewerScene;
}

void ReplaysScreen::Say(const std::string& text)
{
    message = text;
    messageFrames = MESSAGE_FRAMES;
}

void ReplaysScreen::AskToDelete()
{
    // There is nothing to delete on BACK.
    if (OnBack())
        return;
    const ReplayEntry& entry = entries[chosen];
    // The best run and files not named by the game are refused with a message; only the rest reach
    // the confirmation.
    if (entry.best)
        Say("THE BEST RUN CANNOT BE DELETED");
    else if (!entry.gameNamed)
        Say("ONLY REPLAYS THE GAME SAVED CAN BE DELETED");
    else
        confirmingDelete = true;
}

bool ReplaysScreen::IsDeleteKey(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (message != WM_KEYDOWN)
        return false;
    if ((lParam & JOYSTICK_MESSAGE_FLAG) == 0)
        return wParam == VK_DELETE;
    // Only the pad mapped to player 1 can ask for a delete.
    if (PlayerOfJoystick(lParam & ~JOYSTICK_MESSAGE_FLAG) != 0)
        return false;
    const auto& buttons = g_settings.joyButton[0];
    return wParam == HAT_LEFT || wParam == HAT_RIGHT || wParam == static_cast<WPARAM>(buttons[LEFT]) ||
           wParam == static_cast<WPARAM>(buttons[RIGHT]);
}

LRESULT ReplaysScreen::HandleMessage([[maybe_unused]] HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once a scene change is pending, input is ignored so that a second press cannot override it.
    if (g_nextScene != NoScene)
        return 0;
    // Each message is read once into a ListKey, which serves both as the answer to a pending
    // question and as the list key.
    const ListKey key = input.Read(message, wParam, lParam);
    if (confirmingDelete) {
        // Messages that map to no list key, such as key-ups, leave the question open.
        if (key == ListKey::None)
            return 0;
        confirmingDelete = false;
        std::string why;
        // Only Choose confirms and any other list key cancels; a failed delete shows
        // DeleteReplay's reason, and a success rereads the folder.
        if (key != ListKey::Choose)
            Say("NOT DELETED");
        else if (!DeleteReplay(entries[chosen], &why))
            Say(why);
        else
            Reload();
        return 0;
    }
    // Delete keys are checked before the list keys.
    if (IsDeleteKey(message, wParam, lParam)) {
        AskToDelete();
        return 0;
    }
    switch (key) {
    case ListKey::Up: Move(-1); break;
    case ListKey::Down: Move(+1); break;
    case ListKey::Choose: Choose(); break;
    case ListKey::Back:
        g_nextSceneArg = 0;
        g_nextScene = MenuScene;
        break;
    case ListKey::None: break;
    }
    return 0;
}

void ReplaysScreen::Draw()
{
    if (!g_graphicsReady)
        return;
    ClearScene(0x00000000);
    BeginScene();
    DrawText(g_fontLarge, "REPLAYS", {0, 20, 800, 75}, DT_CENTER_VCENTER, WHITE);
    const char* headings[4] = {"PLAYED", "MODE", "LENGTH", "RESULT"};
    for (int c = 0; c < 4; ++c)
        DrawText(g_fontSmall, headings[c], {COLUMN_X[c], 94, 780, 114}, DT_LEFT, GREY);
    // last is one past the bottom visible line, bounded by the line count including BACK.
    const int last = std::min(LineCount(), firstShown + VISIBLE_LINES);
    for (int line = firstShown; line < last; ++line) {
        const int top = LIST_TOP + (line - firstShown) * LINE_HEIGHT;
        const RECT row{40, top, 760, top + LINE_HEIGHT};
        if (line == chosen) {
            SpriteBegin();
            DrawSprite(maskTexture, CHOSEN_BAR, row, MASK_TEXEL);
            SpriteEnd();
        }
        const RECT text{COLUMN_X[0], top + 4, 760, top + LINE_HEIGHT};
        // The index equal to entries.size() is the BACK line, which has no entry.
        if (line == static_cast<int>(entries.size())) {
            DrawText(g_fontSmall, "BACK", text, DT_LEFT, WHITE);
            continue;
        }
        const ReplayEntry& entry = entries[line];
        if (entry.best)
            DrawText(g_fontSmall, "BEST", {0, top + 4, 58, top + LINE_HEIGHT}, DT_CENTER, GOLD);
        const std::array<std::string, 4> columns = LineColumns(entry);
        for (int c = 0; c < 4; ++c)
            DrawText(g_fontSmall, columns[c].c_str(), {COLUMN_X[c], text.top, text.right, text.bottom}, DT_LEFT,
                     !entry.readable ? GREY : entry.best ? GOLD : WHITE);
    }
    if (firstShown > 0)
        DrawText(g_fontSmall, "MORE ABOVE", {0, 100, 780, 118}, DT_RIGHT, GREY);
    if (last < LineCount())
        DrawText(g_fontSmall, "MORE BELOW", {0, LIST_TOP + VISIBLE_LINES * LINE_HEIGHT, 780, 560}, DT_RIGHT, GREY);
    // The confirmation question outranks a pending message, which outranks the help text.
    const char* help = confirmingDelete ? "DELETE THIS REPLAY?  NEXT = YES, ANY OTHER KEY = NO"
                       : messageFrames > 0 ? message.c_str()
                                           : "UP/DOWN: CHOOSE   NEXT: WATCH   DELETE: DELETE   ESC: BACK";
    DrawText(g_fontSmall, help, {0, 560, 800, 590}, DT_CENTER_VCENTER, confirmingDelete ? GOLD : WHITE);
    EndScene();
    Present();
}
