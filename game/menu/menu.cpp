/*
 * Runs the title menu as its own Box2D world. Init lays the title as static blocks and shows item
 * 0. Each SelectItem bursts the current name into movable pieces and then lays the new name.
 * Update advances the frame, moves the camera during the 120-frame intro, picks the demo after 600
 * idle frames, steps the world, freezes or destroys stray blocks, and carries out a choice once it
 * has waited more than 130 frames. HandleMessage turns keys, joystick input and clicks into moves,
 * confirms and pushes, and Draw outlines every block, fading them after a choice. The blocks
 * vector holds each body made by CreateMenuBlock and must lose every body the world destroys.
 */
#include "game/menu/menu.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/input/joystick.h"
#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/lines.h"
#include "game/platform/messages.h"
#include "game/platform/sound.h"
#include "game/scene/notice.h"

namespace {

// One fixed step per Update call, so the motion depends on the frame count and not on real time.
constexpr float TIME_STEP = 0.020833334f;  // 1/48 s per frame
// Under the menu's items, clear of the blocks.
constexpr RECT NOTICE_LINE{0, 560, 800, 590};
// Confirms before this frame only cut the camera swing-in short.
constexpr std::uint32_t INTRO_FRAMES = 120;
// Counted from the last key-down or right click; a left click does not reset it.
constexpr std::uint32_t IDLE_FRAMES = 600;
constexpr std::uint32_t CHOICE_DELAY = 130;  // carried out on the frame after
constexpr std::uint32_t FADE_FRAMES = 120;
// The least number of frames between two accepted item changes.
constexpr std::uint32_t MOVE_GUARD = 30;
constexpr float FALLEN_Y = -20.0f;
constexpr float WORLD_LIMIT = 100.0f;
constexpr std::int32_t STICK_DEAD_ZONE = 100;

// Whether a key-down message is the action's key of either player or, from
// a joystick, the action's button of that joystick's player.
bool IsAction(Action action, WPARAM wParam, int joystickPlayer, bool fromJoystick)
{
    // joystickPlayer is indexed only on the joystick path; keyboard calls pass -1.
    if (fromJoystick)
        return static_cast<WPARAM>(g_settings.joyButton[joystickPlayer][action]) == wParam;
    return static_cast<WPARAM>(g_settings.keyCode[0][action]) == wParam ||
           static_cast<WPARAM>(g_settings.keyCode[1][action]) == wParam;
}

}  // namespace

// Static, so the guard spans menus. If an earlier menu moved at frame 200, a new menu refuses
// moves on frames 200 to 229. At frame 5, 5 - 200 wraps to a huge unsigned value, and the move is
// allowed.
std::uint32_t Menu::lastMoveFrame = 0;

// The world owns every block, so blocks need no release of their own.
Menu::~Menu() = default;

void Menu::Init([[maybe_unused]] int arg)
{
    world = std::make_unique<b2World>(b2Vec2(0.0f, -40.0f));
    world->SetAllowSleeping(true);
    // Title cell (r, c) becomes a static 0.75-unit square at x = 1.125(c - 21.5), y = 20 - 1.125r;
    // c = 0 gives x = -24.1875, and r = 5 gives y = 14.375.
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 43; ++c) {
            if (titleBitmap[r][c] != 0)
                CreateMenuBlock(TitleBlock, 0.0f, 0.375f, 0.0f, 1.125f * (c - 21.5f), 20.0f - 1.125f * r);
        }
    }
    music = LoadSound("Inorganic substance.mp3");
    selectSound = LoadSound("selSnd.wav");
    enterSound = LoadSound("entSnd.wav");
    // chosenFrame 0 means no choice yet, and lastInputFrame 0 starts the idle count at Init.
    chosenFrame = frame = lastInputFrame = 0;
    // The BurstName inside finds no name blocks yet, so nothing is thrown.
    SelectItem(0);
    PlaySound(true, music);
}

b2Body* Menu::CreateMenuBlock(std::int64_t kind, float density, float halfSize, float angle, float x, float y)
{
    b2BodyDef bodyDef;
    // A block without mass must not move at all; a dynamic body would get a mass of 1.
    bodyDef.type = density > 0.0f ? b2_dynamicBody : b2_staticBody;
    bodyDef.position.Set(x, y);
    bodyDef.angle = 0.0f;
    bodyDef.linearDamping = 0.9f;
    bodyDef.angularDamping = 0.9f;
    bodyDef.allowSleep = true;
    bodyDef.bullet = false;
    bodyDef.fixedRotation = false;
    b2Body* block = world->CreateBody(&bodyDef);

    b2PolygonShape box;
    // halfSize is half the side: 0.375 gives the title's 0.75 squares, and 0.25 gives the name's
    // 0.5 squares. angle turns the box within its body.
    box.SetAsBox(halfSize, halfSize, b2Vec2(0.0f, 0.0f), angle);
    b2FixtureDef shapeDef;
    shapeDef.shape = &box;
    shapeDef.friction = 0.3f;
    shapeDef.restitution = 0.3f;
    shapeDef.density = density;
    // KindOf and DrawMenuBody read the kind back from here, and BlockColour uses its low byte as a
    // colour index.
    shapeDef.userData.pointer = static_cast<std::uintptr_t>(kind);
    shapeDef.filter.categoryBits = 1;
    shapeDef.filter.maskBits = 0xFFFF;
    shapeDef.filter.groupIndex = 0;
    block->CreateFixture(&shapeDef);  // also sets the mass from the shape

    blocks.push_back(block);
    return block;
}

// Reads only the first fixture; each block from CreateMenuBlock has exactly one.
std::int64_t Menu::KindOf(b2Body* block)
{
    return static_cast<std::int64_t>(block->GetFixtureList()->GetUserData().pointer);
}

void Menu::BurstName(std::int64_t newKind, float sideImpulse, float upImpulse)
{
    // The name blocks are gathered first because the loop below erases from blocks while it runs.
    std::vector<b2Body*> name;
    std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(name),
                 [](b2Body* block) { return KindOf(block) == NameBlock; });
    for (b2Body* old : name) {
        const b2Vec2 at = old->GetPosition();
        // A name block at (-3, -1.5) yields a dynamic piece of density 1 at (-3, 2.25), which is
        // thrown left; at x = 0 or more a piece is thrown right.
        b2Body* piece = CreateMenuBlock(newKind, 1.0f, 0.25f, 0.0f, at.x, at.y + 3.75f);
        const b2Vec2 impulse(at.x < 0.0f ? -sideImpulse : sideImpulse, upImpulse);
        piece->ApplyLinearImpulse(impulse, piece->GetPosition(), true);
        world->DestroyBody(old);
        blocks.erase(std::find(blocks.begin(), blocks.end(), old));
    }
}

void Menu::SelectItem(int n)
{
    BurstName(NamePiece, 4.0f, 8.0f);
    // Wraps any int into 0..5: -1 gives (-1 % 6 + 6) % 6 = 5, and 6 gives 0.
    item = (n % ITEM_COUNT + ITEM_COUNT) % ITEM_COUNT;
    const BlockBitmap<6, 42>& label = itemLabels[item];
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 42; ++c) {
            if (label[r][c] != 0)
                CreateMenuBlock(NameBlock, 0.0f, 0.25f, 0.0f, 0.75f * (c - 21), -0.75f * r);
        }
    }
}

void Menu::Confirm()
{
    // During the intro the frame jumps to 119, so the next Update places the camera at its final
    // intro position and later confirms are accepted.
    if (frame < INTRO_FRAMES)
        frame = INTRO_FRAMES - 1;
    // After a choice, the next Update makes frame - chosenFrame 131, past CHOICE_DELAY, so the
    // choice is carried out at once.
    if (chosenFrame != 0)
        frame = chosenFrame + CHOICE_DELAY;
    if (frame < INTRO_FRAMES || chosenFrame != 0)
        return;
    PlaySound(false, enterSound);
    // The pieces keep kind NameBlock, not NamePiece, so BlockColour fades them from alpha 255
    // rather than 128.
    BurstName(NameBlock, 2.0f, 10.0f);
    // frame is at least 120 here, so chosenFrame becomes non-zero and marks the choice.
    chosenFrame = frame;
}

void Menu::Update()
{
    frame += 1;
    // The third argument runs from near 0 to -50 over frames 1..120 on a quarter sine: frame 60
    // gives -50·sin(π/4) ≈ -35.36.
    if (frame <= INTRO_FRAMES)
        SetCamera(0.0f, 10.0f, -50.0f * std::sin(frame / 120.0f * 3.1415927f * 0.5f), 0.0f, 10.0f, 0.0f,
                  0.0f, 1.0f, 0.0f);
    // With no input since Init, frame 600 reaches IDLE_FRAMES, and DemoItem is taken as chosen
    // without Confirm's sound or burst.
    if (frame - lastInputFrame >= IDLE_FRAMES && chosenFrame == 0) {
        chosenFrame = frame;
        item = DemoItem;
    }
    PollJoysticks();
    world->Step(TIME_STEP, g_settings.iterations, g_settings.iterations);
    // Freezing comes first; a block frozen far below still has its centre under FALLEN_Y and is
    // destroyed in the same frame.
    FreezeEscapedBlocks();
    RemoveFallenBlocks();
    // From then on this runs every frame.
    if (chosenFrame != 0 && frame - chosenFrame > CHOICE_DELAY)
        CarryOutChoice();
}

// The world ends at 100 units each way: a block thrown wholly beyond it
// stops where it is and takes no further part.
void Menu::FreezeEscapedBlocks()
{
    for (b2Body* block : blocks) {
        // Static blocks never move, and a frozen block needs no second check.
        if (!block->IsEnabled() || block->GetType() != b2_dynamicBody)
            continue;
        for (const b2Fixture* shape = block->GetFixtureList(); shape; shape = shape->GetNext()) {
            b2AABB box;
            shape->GetShape()->ComputeAABB(&box, block->GetTransform(), 0);
            // Only a box lying wholly outside the limit counts; one that straddles it stays
            // active.
            if (box.upperBound.x < -WORLD_LIMIT || box.upperBound.y < -WORLD_LIMIT ||
                box.lowerBound.x > WORLD_LIMIT || box.lowerBound.y > WORLD_LIMIT) {
                // A disabled body keeps its place, stays in blocks and is still drawn.
                block->SetEnabled(false);
                break;
            }
        }
    }
}

void Menu::RemoveFallenBlocks()
{
    std::vector<b2Body*> kept;
    kept.reserve(blocks.size());
    for (b2Body* block : blocks) {
        // Uses the body's centre, so a block whose centre is still above -20 is kept.
        if (block->GetPosition().y < FALLEN_Y)
            world->DestroyBody(block);
        else
            kept.push_back(block);
    }
    blocks = std::move(kept);
}

// Repeated every frame until the shell acts on it.
void Menu::CarryOutChoice()
{
    if (item == ExitItem) {
        PostQuitMessage(0);
        return;
    }
    if (item == OnlineItem || item == ReplaysItem) {
        g_nextSceneArg = 0;
        g_nextScene = item == OnlineItem ? OnlineMenuScene : ReplaysScene;
        return;
    }
    // Items 0..2 are the match modes of the same number; the idle item is the demo.
    g_nextSceneArg = item == DemoItem ? Demo : item;
    g_nextScene = GameScene;
}

bool Menu::MoveSelection(int step)
{
    // The step is refused after a choice or within 30 frames of the last accepted move.
    if (chosenFrame != 0 || frame - lastMoveFrame < MOVE_GUARD)
        return false;
    lastMoveFrame = frame;
    // item + step may be -1 or 6; SelectItem wraps it.
    SelectItem(item + step);
    PlaySound(false, selectSound);
    return true;
}

LRESULT Menu::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: {
        // Any key-down resets the idle count, even an unused one or one from a joystick that has
        // no player.
        lastInputFrame = frame;
        const bool fromJoystick = (lParam & JOYSTICK_MESSAGE_FLAG) != 0;
        // The joystick index is lParam without the flag bit, and a negative player means no player
        // owns that joystick.
        const int player = fromJoystick ? PlayerOfJoystick(lParam & ~JOYSTICK_MESSAGE_FLAG) : -1;
        if (fromJoystick && player < 0)
            break;
        // One key may stand for several actions (one player's UP, the other's
        // NEXT); each is checked in turn, and a refused move ends the message.
        if (IsAction(UP, wParam, player, fromJoystick) && !MoveSelection(-1))
            break;
        if (IsAction(DOWN, wParam, player, fromJoystick) && !MoveSelection(+1))
            break;
        if (IsAction(NEXT, wParam, player, fromJoystick))
            Confirm();
        break;
    }
    case WM_LBUTTONDOWN:
        Confirm();
        break;
    case WM_RBUTTONDOWN: {
        lastInputFrame = frame;
        // Maps pixels to world units at 10 per unit, with (400, 300) at (0, 10): a click at (500,
        // 200) targets (10, 20).
        const b2Vec2 target((PointParamX(lParam) - 400) / 10.0f, (300 - PointParamY(lParam)) / 10.0f + 10.0f);
        for (b2Body* block : blocks) {
            const b2Vec2 d = block->GetPosition() - target;
            // The push away from the target is 100·d/|d|², falling off as one over distance, and
            // the 0.1 floor bounds it near the target. For d = (3, 4), q = 25 and the impulse is
            // (12, 16). Static blocks are not moved.
            const float q = std::max(d.x * d.x + d.y * d.y, 0.1f);
            block->ApplyLinearImpulse((100.0f / q) * d, block->GetPosition(), true);
        }
        break;
    }
    case WM_USER: {
        const int player = PlayerOfJoystick(static_cast<std::int64_t>(wParam));
        if (player < 0 || !g_settings.useAxis[player])
            break;
        const JoyState* state = reinterpret_cast<const JoyState*>(lParam);
        // The push is resent as the player's DOWN or UP key with lParam 0, so it goes through the
        // keyboard path. Each held state message repeats it, and MOVE_GUARD spaces out the moves.
        if (state->lY > STICK_DEAD_ZONE)
            SendMessage(window, WM_KEYDOWN, static_cast<WPARAM>(g_settings.keyCode[player][DOWN]), 0);
        else if (state->lY < -STICK_DEAD_ZONE)
            SendMessage(window, WM_KEYDOWN, static_cast<WPARAM>(g_settings.keyCode[player][UP]), 0);
        break;
    }
    default:
        break;
    }
    return 0;
}

std::uint32_t Menu::BlockColour(std::int64_t kind) const
{
    const std::uint32_t colour = colourTable[kind & 0xFF];
    if (chosenFrame == 0)
        return colour;
    // e is the frames since the choice, capped at 120, and alpha falls linearly to 0. At e = 60 a
    // NameBlock is at 127.5, truncated to 127, and a NamePiece is at 64.
    const float e = static_cast<float>(std::min(frame - chosenFrame, FADE_FRAMES));
    const float fullAlpha = kind == NamePiece ? 128.0f : 255.0f;
    const auto alpha = static_cast<std::uint32_t>(fullAlpha - fullAlpha * e / 120.0f);
    // Keeps the table's RGB and puts the alpha in the top byte.
    return (colour & 0x00FFFFFF) | alpha << 24;
}

void Menu::DrawMenuBody(b2Body* block)
{
    const b2Transform& pose = block->GetTransform();
    for (b2Fixture* shape = block->GetFixtureList(); shape; shape = shape->GetNext()) {
        // Every shape is read as a polygon; each block made here is a box.
        const auto* polygon = static_cast<const b2PolygonShape*>(shape->GetShape());
        const std::uint32_t colour = BlockColour(static_cast<std::int64_t>(shape->GetUserData().pointer));
        const int n = polygon->m_count;
        // At i = n, i % n closes the outline from the last vertex back to vertex 0.
        for (int i = 1; i <= n; ++i) {
            const b2Vec2 from = b2Mul(pose, polygon->m_vertices[i - 1]);
            const b2Vec2 to = b2Mul(pose, polygon->m_vertices[i % n]);
            DrawLine(colour, from.x, from.y, 0.0f, to.x, to.y, 0.0f);
        }
    }
}

void Menu::Draw()
{
    // Nothing is drawn until graphics are ready.
    if (!g_graphicsReady)
        return;
    ClearScene(0x00000000);
    BeginScene();
    for (b2Body* block : blocks)
        DrawMenuBody(block);
    const std::string notice = NoticeForFrame();
    if (!notice.empty())
        DrawText(g_fontSmall, notice.c_str(), NOTICE_LINE, DT_CENTER_VCENTER, 0xFFFFFFFF);
    EndScene();
    Present();
}
