#pragma once
// The title menu: a small physics scene of its own whose title and item name
// are rows of square blocks. Changing the item makes the old name burst away;
// left alone for 600 frames it starts the demo. Members are public so that
// tests can drive the menu and look inside.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/scene/scene.h"

class b2World;
class b2Body;

template <std::size_t Rows, std::size_t Columns>
using BlockBitmap = std::array<std::array<std::int64_t, Columns>, Rows>;

// TOVRENIX in block letters; a non-zero cell places a block.
extern const BlockBitmap<6, 43> titleBitmap;
// Block kinds of the menu (the shape's user data).
constexpr std::int64_t TitleBlock = 0;
constexpr std::int64_t NameBlock = 5;
constexpr std::int64_t NamePiece = 6;

// The items; 0..2 are the match modes of the same number, and DemoItem is
// set only by the idle time-out.
constexpr std::int32_t ITEM_COUNT = 6;
constexpr std::int32_t OnlineItem = 3;
constexpr std::int32_t ReplaysItem = 4;
constexpr std::int32_t ExitItem = 5;
constexpr std::int32_t DemoItem = 6;

// The names of the items in block letters.
extern const std::array<BlockBitmap<6, 42>, ITEM_COUNT> itemLabels;

class Menu : public Scene {
public:
    ~Menu() override;

    void Init(int arg) override;
    void Draw() override;
    void Update() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // One square block, appended to blocks. Density 0 makes it immovable.
    b2Body* CreateMenuBlock(std::int64_t kind, float density, float halfSize, float angle, float x, float y);
    // Bursts the name shown now and shows item n (taken modulo ITEM_COUNT).
    // Must not be called inside the world step: bodies are destroyed.
    void SelectItem(int n);
    // The choice key, button or left click. During the intro it only ends
    // the intro; during the fade it cuts the wait short.
    void Confirm();
    // Destroys the blocks that fell below the picture.
    void RemoveFallenBlocks();
    // Outlines one body in the colour of its kind.
    void DrawMenuBody(b2Body* body);
    // The outline colour of a kind, faded out over 120 frames after a choice.
    std::uint32_t BlockColour(std::int64_t kind) const;
    // The kind stored in a block's shape.
    static std::int64_t KindOf(b2Body* block);

    std::unique_ptr<b2World> world;
    std::vector<b2Body*> blocks;  // in creation order
    int selectSound = -1;
    int enterSound = -1;
    int music = -1;
    std::int32_t item = 0;
    // Kept unsigned: frame differences wrap safely.
    std::uint32_t chosenFrame = 0;  // 0 = nothing chosen yet
    std::uint32_t frame = 0;
    std::uint32_t lastInputFrame = 0;

    // The frame of the last accepted item change, kept across menus and
    // compared with the current menu's frame.
    static std::uint32_t lastMoveFrame;

private:
    // Replaces every name block by a movable block of newKind raised above
    // it and thrown up and outwards.
    void BurstName(std::int64_t newKind, float sideImpulse, float upImpulse);
    // False when the move is refused (after a choice, or too soon after the last).
    bool MoveSelection(int step);
    void FreezeEscapedBlocks();
    void CarryOutChoice();
};
