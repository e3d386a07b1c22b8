#pragma once
// REPLAYS: the list of saved replays, the best SURVIVAL run on top, then a
// BACK line. UP/DOWN move, NEXT watches (or steps back on BACK), Escape steps
// back to the title. Delete, or the player-1 pad's LEFT/RIGHT (hat or
// buttons), asks "DELETE? NEXT = YES" for a replay the game saved.
// Members are public so that tests can drive the screen and look inside.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/menu/list_input.h"
#include "game/replay_screens/replay_list.h"
#include "game/scene/scene.h"

// Lines of the list the screen shows at once; the rest scrolls.
constexpr int VISIBLE_LINES = 16;
// Time the results may take from each 16.7 ms frame; the list itself draws
// in a fraction of the rest.
constexpr std::chrono::microseconds RESULT_BUDGET{8000};

class ReplaysScreen : public Scene {
public:
    // folder: where replays/ and best.tvr are, the working folder by default.
    explicit ReplaysScreen(std::filesystem::path folder = ".");

    // arg unused: the screen comes back to the replay last watched.
    void Init(int arg) override;
    void Draw() override;
    void Update() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool EscapeQuits() const override { return false; }

    // The lines: the entries, then BACK.
    int LineCount() const { return static_cast<int>(entries.size()) + 1; }
    bool OnBack() const { return chosen == static_cast<int>(entries.size()); }
    // Reads the folder again, keeping the choice on the same file where it can.
    void Reload();
    // The columns of an entry's line: when, mode, length, result; an
    // unreadable file shows its name and UNREADABLE instead.
    static std::array<std::string, 4> LineColumns(const ReplayEntry& entry);

    std::filesystem::path folder;
    std::vector<ReplayEntry> entries;
    int chosen = 0;
    int firstShown = 0;  // the top line of the visible part
    bool confirmingDelete = false;
    std::string message;  // under the list: why a delete was refused
    std::uint32_t messageFrames = 0;
    std::uint32_t frame = 0;
    bool resultsMissing = true;
    ResultScanner scanner;
    ListInput input;
    int maskTexture = -1;

    // The replay watched last, so that the list comes back to it.
    static std::filesystem::path lastWatched;

private:
    void Move(int step);
    void Choose();
    void AskToDelete();
    void Say(const std::string& text);
    // Whether a message asks to delete: Delete, or the player-1 pad's
    // LEFT/RIGHT, as a hat or as its buttons.
    bool IsDeleteKey(UINT message, WPARAM wParam, LPARAM lParam) const;
};
