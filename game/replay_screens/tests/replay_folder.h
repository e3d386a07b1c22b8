#pragma once
// A working folder of its own for each test, seeded with replays from the
// replay fixtures under the names the game gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "game/replay/replay_store.h"

class ReplayFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("tovrenix_replays_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / REPLAY_FOLDER);
    }
    void TearDown() override
    {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }

    static std::filesystem::path Fixture(const char* name) { return std::filesystem::path(REPLAY_FIXTURES) / name; }

    void Copy(const char* fixture, const std::string& name)
    {
        std::filesystem::copy_file(Fixture(fixture), folder / REPLAY_FOLDER / name);
    }

    // Five saves (one of them garbage), a file put there by hand, a file
    // that is no replay, and the best run.
    void SeedStandardFolder()
    {
        Copy("two-players.tvr", "2026-12-16_09-00-00_two-players.tvr");
        Copy("versus-computer.tvr", "2025-01-02_03-04-05_versus-computer.tvr");
        Copy("survival.tvr", "2026-12-16_16-30-05_survival.tvr");
        Copy("survival-levels.tvr", "2026-12-16_16-30-05_survival-2.tvr");
        std::ofstream(folder / REPLAY_FOLDER / "2026-12-16_16-30-05_survival-10.tvr") << "TVRX but not really";
        Copy("two-players.tvr", "by-hand.tvr");
        std::ofstream(folder / REPLAY_FOLDER / "notes.txt") << "not a replay";
        std::filesystem::copy_file(Fixture("survival.tvr"), folder / BEST_REPLAY);
    }

    std::filesystem::path home;
    std::filesystem::path folder;
};
