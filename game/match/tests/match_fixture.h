#pragma once
// A match in a fresh working folder, with a fixed seed, a manual clock, no
// keys held and the default settings; helpers to place blocks and step.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include <unistd.h>

#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/platform/clock.h"
#include "game/platform/messages.h"
#include "game/platform/random.h"
#include "game/shell/scene.h"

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

        g_settings = Settings{};
        SeedRandom(12345);
        // Far from 0, so that the menus' repeat guards start open.
        UseManualClock(100000);
        lastComputerDrop[0] = lastComputerDrop[1] = 0;
        ResetKeyStates();
        g_nextScene = NoScene;
        g_nextSceneArg = -1;
    }

    void TearDown() override
    {
        game.reset();
        ResetKeyStates();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }

    Game& Start(int mode, std::initializer_list<int> heldKeys = {})
    {
        for (int key : heldKeys)
            SetKeyState(key, true);
        game = std::make_unique<Game>();
        game->Init(mode);
        ResetKeyStates();
        return *game;
    }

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

    void Updates(int count)
    {
        for (int i = 0; i < count; ++i) {
            game->Update();
            AdvanceManualClock(1000.0 / 60.0);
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

    std::unique_ptr<Game> game;
    std::filesystem::path home;
    std::filesystem::path folder;
};
