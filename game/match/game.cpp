/*
 * Sets up and tears down a match. The constructor ties joystick messages back to this Game, Init
 * builds the world in its arena, hooks the contact listener to HandleContact, loads media and
 * reads the start options, and ResetMatch empties the field for a new round. MakeStart builds the
 * StartState that Init takes.
 */
#include "game/match/game.h"

#include "game/match/rule_draws.h"
#include "game/platform/sound.h"
#include "game/platform/textures.h"

namespace {

LRESULT ToMatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window handle carries the Game in native, so each message goes straight to that match's
    // HandleMessage.
    return static_cast<Game*>(window->native)->HandleMessage(window, message, wParam, lParam);
}

void ReportContact(void* game, const ContactPoint* point)
{
    static_cast<Game*>(game)->HandleContact(point);
}

}  // namespace

Game::Game(MatchContext& context) : context(context), joystickReceiver{ToMatch, this, nullptr} {}

Game::~Game()
{
    // The world owns every body; it never calls the listener while dying.
    if (world && world == arena.World())
        arena.DestroyWorld();
    else
        delete world;
    // Deleted after the world, which keeps a pointer to it until it is gone.
    delete contactListener;
}

void Game::Init(const StartState& start)
{
    // Keeps the arena current until Init returns, so the world and its bodies are allocated in it.
    CurrentArena current(arena);
    mode = start.mode;
    keys = start.keys;
    cursor = start.cursor;
    clock = start.clock;
    blocks.reserve(10);
    BuildWorld();

    contactListener = new MyContactListener;
    // Only new points are reported; persisting and removed points are never heard, which also
    // spares PreSolve the world manifold for them.
    contactListener->onAdd = ReportContact;
    contactListener->user = this;
    world->SetContactListener(contactListener);

    bubbleTexture = LoadTexture("bubble.dds");
    specialTexture = LoadTexture("special.png");
    maskTexture = LoadTexture("mask.bmp");
    music = LoadSound("Inorganic substance.mp3");
    bombSound = LoadSound("bomb.wav");
    selectSound = LoadSound("selSnd.wav");
    enterSound = LoadSound("entSnd.wav");
    // The title menu plays the same track, so the music runs on unbroken.
    PlaySound(true, music);

    ResetMatch();
    level = 1;
    blinkFrame = 0;
    quitFrame = 0;

    cpu[0] = start.cpu[0];
    cpu[1] = start.cpu[1];

    score = 0;
    highScore = context.highScore;

    blastPower = 1;
    speed = 1;
    paused = false;
    triangleBlocks = false;
    specialsEnabled = true;
    skipToPressure = false;
    // Read from the key table copied from start, so keys held as the match begins set the options;
    // a single-player match ignores them.
    if (mode != SinglePlayer) {
        if (KeyDown(FIRST_OPTION_KEY))
            blastPower = 4;
        if (KeyDown(FIRST_OPTION_KEY + 1))
            triangleBlocks = true;
        if (KeyDown(FIRST_OPTION_KEY + 2))
            specialsEnabled = false;
        if (KeyDown(FIRST_OPTION_KEY + 3))
            speed = 2;
        if (KeyDown(FIRST_OPTION_KEY + 4))
            skipToPressure = true;
    }
}

void ComputerPlayersOf(std::int32_t mode, bool cpu[2])
{
    // Demo: both players are computer; VersusComputer: player 2 only; any other mode: neither.
    cpu[0] = mode == Demo;
    cpu[1] = mode == VersusComputer || mode == Demo;
}

StartState MakeStart(std::int32_t mode, const MatchContext& context, std::uint32_t clock)
{
    StartState start;
    start.mode = mode;
    // Fields not set here keep StartState's defaults.
    start.context = context;
    start.clock = clock;
    ComputerPlayersOf(mode, start.cpu);
    return start;
}

void Game::ResetMatch()
{
    // Runs with the arena current, as destroying bodies frees arena memory. Score, level, high
    // score and bubbles are left as they are.
    CurrentArena current(arena);
    // Blocks in play and bodies waiting in doomed alike are destroyed, so only the fixed bodies
    // outlive a reset.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        world->DestroyBody(*it);
    for (b2Body* body : doomed)
        world->DestroyBody(body);
    blocks.clear();
    doomed.clear();

    splitPoints[0].clear();
    splitPoints[1].clear();
    bombs.clear();

    held[0] = held[1] = nullptr;
    clearedCount[0] = clearedCount[1] = 0;
    lastClearFrame[0] = lastClearFrame[1] = 0;

    dividerBody->SetTransform(b2Vec2(0.0f, -9.5f), 0.0f);
    floorBody->SetTransform(b2Vec2(0.0f, -20.0f), 0.0f);

    attack[0] = attack[1] = 0;
    frame = 0;
    gameOverFrame = 0;

    kindFeed[0].clear();
    kindFeed[1].clear();
    // Both players start with the same four kinds.
    for (int i = 0; i < 4; ++i)
        nextKinds[0][i] = nextKinds[1][i] = DrawKind(context.random);

    MeasureFill();

    hitCount[0] = hitCount[1] = 0;
    clearedKinds[0] = clearedKinds[1] = 0;
    lastChain[0] = lastChain[1] = 0;
    resultShown = false;
}
