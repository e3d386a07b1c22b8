#pragma once
// A match in a fresh working folder, with a fixed seed, a frame clock, no
// keys held and the default settings; helpers to place blocks and step.
// The fixture owns the match's context and the input of its next frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include <unistd.h>

#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/match/high_score.h"
#include "game/platform/frame_clock.h"
#include "game/scene/scene.h"

class MatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("tovrenix_match_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);

        context.random.state = 12345;
        g_nextScene = NoScene;
        g_nextSceneArg = -1;
    }

    void TearDown() override
    {
        game.reset();
        g_settings = Settings{};
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }

    // The match starts with heldKeys down (its options), the best score as
    // score.dat holds it, and the computer players of its mode.
    Game& Start(int mode, std::initializer_list<int> heldKeys = {})
    {
        context.highScore = ReadBestScore();
        StartState start;
        start.mode = mode;
        start.context = context;
        for (int key : heldKeys)
            start.keys[static_cast<std::size_t>(key)] = true;
        start.clock = clock.Now();
        ComputerPlayersOf(mode, start.cpu);
        game = std::make_unique<Game>(context);
        game->Init(start);
        return *game;
    }

    void Hold(int key, bool down = true) { input.keys[static_cast<std::size_t>(key)] = down; }

    // A heavy small block, moving at the given velocity.
    b2Body* Block(std::int64_t kind, float x, float y, b2Vec2 velocity = b2Vec2(0.0f, 0.0f), float halfSize = 1.0f)
    {
        b2Body* body = game->CreateBlock(kind, 2.0f, halfSize, 0.0f, x, y);
        body->SetLinearVelocity(velocity);
        return body;
    }

    // One physics step of the match and the destruction that follows it.
    void Step()
    {
        game->StepWorld();
        game->DestroyDoomed();
    }

    // Frames of the match with the input as it stands, the clock moving a
    // frame each.
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i) {
            input.clock = clock.Now();
            game->Update(input);
            input.messages.clear();
            clock.Advance();
        }
    }

    void KeyDown(WPARAM key) { game->HandleMessage(nullptr, WM_KEYDOWN, key, 1); }

    int CountKind(std::int64_t kind) const
    {
        int count = 0;
        for (const b2Body* body : game->blocks)
            count += KindOf(body) == kind;
        return count;
    }

    MatchContext context;
    FrameInput input;
    // Far from 0, so that the menus' repeat guards start open.
    FrameClock clock{100000};
    std::unique_ptr<Game> game;
    std::filesystem::path home;
    std::filesystem::path folder;
};
