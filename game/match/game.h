#pragma once
// The match screen: the whole state of a match and its rules. Members are
// public so that tests and tools can drive a match and inspect it.
#include <box2d/box2d.h>

#include <bitset>
#include <cstdint>
#include <deque>
#include <vector>

#include "game/match/contact_listener.h"
#include "game/match/effect_particle.h"
#include "game/match/frame_input.h"
#include "game/match/match_context.h"
#include "game/match/start_state.h"
#include "game/snapshot/world_arena.h"

struct JoyState;

// The kind of a block: colour in bits 0..7, flags above.
constexpr std::int64_t Grey = 5;
constexpr std::int64_t PaintSpecial = 0x100;
constexpr std::int64_t ColourBlastSpecial = 0x200;
constexpr std::int64_t TimedBomb = 0x400;

enum MenuItem : std::int32_t { ReturnToMainMenu = 0, Retry = 1, Continue = 2 };

struct BombRecord {
    std::int32_t fuse;
    b2Body* body;
    bool operator==(const BombRecord&) const = default;
};

// Everything a match holds by value, apart from its world and its context:
// a snapshot copies it whole, so a member added here is saved with the rest.
// Pointers to bodies stay valid across a snapshot, since the world comes back
// at the same addresses.
struct MatchState {
    // The frame's input as the rules read it.
    std::bitset<KEY_COUNT> keys;
    POINT cursor;
    std::uint32_t clock = 0;

    b2Body* floorBody = nullptr;
    b2Body* wellBody = nullptr;
    b2Body* dividerBody = nullptr;
    std::vector<b2Body*> blocks;
    std::vector<BombRecord> bombs;
    std::vector<b2Vec2> splitPoints[2];
    b2Body* held[2] = {nullptr, nullptr};
    std::vector<b2Body*> doomed;
    std::int32_t hitCount[2] = {0, 0};
    std::int32_t clearedCount[2] = {0, 0};
    std::uint32_t clearedKinds[2] = {0, 0};
    std::uint32_t lastClearFrame[2] = {0, 0};
    int bubbleTexture = -1;
    int specialTexture = -1;
    int maskTexture = -1;
    std::vector<EffectParticle> effects;
    int bombSound = -1;
    int music = -1;
    std::int32_t attack[2] = {0, 0};
    std::uint32_t lastDropFrame[2] = {0, 0};
    bool cpu[2] = {false, false};
    float fill[2] = {0.0f, 0.0f};
    std::uint32_t frame = 0;
    std::uint32_t gameOverFrame = 0;
    std::int32_t mode = TwoPlayers;
    std::int32_t level = 1;
    std::int32_t quitFrame = 0;
    std::int32_t blinkFrame = 0;
    std::int64_t nextKinds[2][4] = {};
    bool paused = false;
    std::uint32_t score = 0;
    std::uint32_t highScore = 0;
    std::int32_t lastChain[2] = {0, 0};
    bool resultShown = false;
    std::int32_t blastPower = 1;
    bool triangleBlocks = false;
    std::int32_t menuItem = 0;
    std::deque<std::uint8_t> kindFeed[2];
    int selectSound = -1;
    int enterSound = -1;
    bool specialsEnabled = true;
    std::int32_t speed = 1;
    bool skipToPressure = false;
    // Off while a replay plays: a watched match never touches score.dat.
    bool writesHighScore = true;
    // The last new best could not be written to score.dat.
    bool highScoreNotSaved = false;
    bool operator==(const MatchState&) const = default;
};

// A match is a value that runs on values: it starts from a StartState, steps
// on one FrameInput per frame, and keeps what outlives it in the context its
// caller owns. It reads nothing else from outside, so two matches can run side
// by side in one process. It asks for the title menu through g_nextScene.
class Game : public MatchState {
public:
    // context must outlive the match.
    explicit Game(MatchContext& context);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Init(const StartState& start);
    // One frame: its messages, then its keys, cursor and clock, then the
    // joystick poll and the frame's rules.
    void Update(const FrameInput& input);
    // Step 1 of a frame alone: the messages that arrived since the last one.
    // A match that ends between frames takes its last messages this way.
    void HandleMessages(const FrameInput& input);
    void Draw();
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Puts the camera where the opening move has it at this frame; after the
    // move it stays at its end. A viewer that jumped to a frame calls it.
    void SetIntroCamera() const;

    // Lifecycle
    void ResetMatch();

    // Physics world and blocks
    void BuildWorld();
    b2Body* CreateBlock(std::int64_t kind, float density, float halfSize, float angle, float x, float y);
    void DropPiece(int player);
    void RaiseFloor();
    // Must not be called inside the world step.
    void DestroyDoomed();
    int SideOf(const b2Body* body) const;
    // Takes a block out of play: from blocks to doomed. Safe inside the step.
    void TakeOutOfPlay(b2Body* body);
    // One world step of speed/60 s, then blocks that left the world bounds
    // (-100, -100)-(100, 100) are frozen where they are.
    void StepWorld();

    // Contacts, chains and explosions (HandleContact is the world's onAdd)
    void HandleContact(const ContactPoint* point);
    void ApplyBlast(float x, float y, float strength, float falloff, b2Body* body, std::int64_t blastKind);
    // One blast for every block in play when the pass begins.
    void BlastEveryBlock(float x, float y, float strength, float falloff, std::int64_t blastKind);
    void SplitGreyBlocks();
    void SpawnSpecialBlock();
    void TickBombs();

    // Player control
    // The frame's joystick readings become messages, sent to HandleMessage.
    void PollJoysticks(const FrameInput& input);
    void PlayerControl();
    bool KeyDown(int virtualKey) const;
    // The player whose device is joystick number `joystick`: player 2 if his
    // device names it, else player 1 if his does, else -1.
    int PlayerOfJoystick(std::int64_t joystick) const;
    void SteerByStick(int joystick, const JoyState& state);

    // Score, combos, levels and high score
    void SettleChain(int side);
    void CancelAttacks();
    void DeliverAttacks(int player);
    void DropGarbage(int count, int attacker, float size);
    void MeasureFill();
    void RunEndSequence();
    // Replaces score.dat with the digits of score; false when it cannot be written.
    bool WriteHighScore() const;
    // Writes the new best; a failure is said on stderr and on the result screen.
    void SaveHighScore();

    // Match flow
    void SkipAhead();
    void ChooseMenuItem();

    // Computer player
    void ComputerControl(int player);

    // Effects
    void SpawnEffect(std::int64_t kind, float x, float y);
    // Moves and ages every bubble once; a bubble is gone after its twentieth
    // age. Draw does it after drawing them; a run without pictures must call
    // it once per update instead, or the bubbles pile up.
    void AgeEffects();

    // Rendering
    // The whole picture of Draw without presenting it, so that a screen can
    // draw on top.
    void DrawPicture();
    void DrawBody(b2Body* body);
    void DrawShapeOutline(b2Fixture* shape, const b2Transform& pose, std::uint32_t colour);

    MatchContext& context;
    // Where the joystick poll sends its messages: this match.
    WindowHandle joystickReceiver;
    // Holds the world, so that a snapshot can copy it whole. Every call that
    // may allocate or free for the world runs with it current.
    WorldArena arena;
    // In the arena; on the heap only when no arena could be had.
    b2World* world = nullptr;
    // At a fixed address: the world in the arena keeps pointing to it.
    MyContactListener* contactListener = nullptr;
};

// A block's kind lives in its one fixture's user data (low 32 bits).
std::int64_t KindOf(const b2Body* body);
void SetKind(b2Body* body, std::int64_t kind);
constexpr int ColourOf(std::int64_t kind) { return static_cast<int>(kind & 0xFF); }
// What a chain is worth when it settles: `cleared` blocks, `hits` made by the
// held piece, `kinds` the bit set of cleared colours. Points wrap as 32-bit
// arithmetic does; the attack follows from them. Nothing for one or two blocks.
struct ChainScore {
    std::int32_t points;
    std::int32_t attack;
};
ChainScore ChainValue(std::int32_t cleared, std::int32_t hits, std::uint32_t kinds);
// A big block reaches further than 2.0 from its centre of mass.
bool IsBigBlock(const b2Body* body);
// Whether the block is still in Game::blocks (TakeOutOfPlay clears this).
bool IsInPlay(const b2Body* body);

// A hash of every body's position and angle: the same match gives the same value.
std::uint64_t HashBodies(const b2World& world);

// The colour of each kind's low byte, 0..6.
extern const std::uint32_t colourTable[7];

// Window position of the world point (x, y) for the match's final camera.
struct ScreenPoint {
    float x;
    float y;
};
ScreenPoint WorldToScreen(float x, float y);
