#include "game/match/game.h"

#include <cstdio>

#include "game/match/high_score.h"
#include "game/match/rule_draws.h"
#include "game/platform/messages.h"
#include "game/platform/sound.h"
#include "game/platform/textures.h"

Game* g_activeGame = nullptr;

namespace {

// The high bit of GetKeyState: the key is held at this moment.
bool KeyHeld(int virtualKey)
{
    return GetKeyState(virtualKey) < 0;
}

}  // namespace

Game::Game() = default;

Game::~Game()
{
    // The world owns every body; it never calls the listener while dying.
    delete world;
    delete contactListener;
}

void Game::Init(int arg)
{
    mode = arg;
    blocks.reserve(10);
    BuildWorld();

    contactListener = new MyContactListener;
    contactListener->onAdd = &Game::HandleContact;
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

    g_activeGame = this;
    ResetMatch();
    level = 1;
    blinkFrame = 0;
    quitFrame = 0;

    cpu[0] = mode == Demo;
    cpu[1] = mode == VersusComputer || mode == Demo;

    score = 0;
    highScore = 0;
    if (std::FILE* file = std::fopen("score.dat", "r")) {
        highScore = ReadHighScore(file);
        std::fclose(file);
    }

    blastPower = 1;
    speed = 1;
    paused = false;
    triangleBlocks = false;
    specialsEnabled = true;
    skipToPressure = false;
    if (mode != SinglePlayer) {
        if (KeyHeld('1'))
            blastPower = 4;
        if (KeyHeld('2'))
            triangleBlocks = true;
        if (KeyHeld('3'))
            specialsEnabled = false;
        if (KeyHeld('4'))
            speed = 2;
        if (KeyHeld('5'))
            skipToPressure = true;
    }
}

void Game::ResetMatch()
{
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
        nextKinds[0][i] = nextKinds[1][i] = DrawKind();

    MeasureFill();

    hitCount[0] = hitCount[1] = 0;
    clearedKinds[0] = clearedKinds[1] = 0;
    lastChain[0] = lastChain[1] = 0;
    resultShown = false;
}
