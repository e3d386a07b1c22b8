#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "game/match/game.h"
#include "game/match/high_score.h"
#include "game/match/rule_draws.h"
#include "game/platform/sound.h"

namespace {

constexpr float LOSING_FILL = 80.0f;
// Per side, the area the fill is measured against: 16.5 wide, 39 high, less
// a margin of 25.
constexpr float HALF_WIDTH = 33.0f * 0.5f;
constexpr float WELL_HEIGHT = 39.0f;
constexpr float FILL_MARGIN = 25.0f;
constexpr float TARGET_AREA = 618.5f;
constexpr const char* HIGH_SCORE_TEMP = "score.dat.tmp";

}  // namespace

ChainScore ChainValue(std::int32_t cleared, std::int32_t hits, std::uint32_t kinds)
{
    // A chain of one or two blocks scores nothing.
    if (cleared < 3)
        return {0, 0};
    const int n = std::bit_width(kinds);
    const std::uint32_t bonus = n == 0 ? 3u : n == 1 ? 0u : 3u << (n - 1);
    const std::uint32_t d = 16u * static_cast<std::uint32_t>(hits) + bonus;
    // Wraps as 32-bit arithmetic does.
    const auto points = static_cast<std::int32_t>(static_cast<std::uint32_t>(cleared) * d * 10u);
    return {points, points / 350};
}

void Game::SettleChain(int side)
{
    if (clearedCount[side] != 0)
        lastChain[side] = clearedCount[side];
    const ChainScore value = ChainValue(clearedCount[side], hitCount[side], clearedKinds[side]);
    score += static_cast<std::uint32_t>(value.points);
    attack[side] += value.attack;
    clearedCount[side] = 0;
    hitCount[side] = 0;
    clearedKinds[side] = 0;
}

void Game::CancelAttacks()
{
    if (attack[0] < attack[1]) {
        attack[1] -= attack[0];
        attack[0] = 0;
    } else {
        attack[0] -= attack[1];
        attack[1] = 0;
    }
}

void Game::DeliverAttacks(int player)
{
    CancelAttacks();
    // A big block has the area of four small ones: a quarter of the count keeps the area.
    int owed = attack[1 - player];
    if (owed > 0) {
        float size = 1.0f;
        if (owed > 32) {
            owed = std::min(owed / 4, 30);
            size = 2.0f;
        }
        DropGarbage(owed, 1 - player, size);
        attack[1 - player] = 0;
    }
    if (mode == SinglePlayer) {
        int own = attack[player];
        float size = 1.0f;
        if (own > 32) {
            own = std::min(own / 4, 40);
            size = 2.0f;
        }
        DropGarbage(own, player, size);
        attack[player] = 0;
    }
}

void Game::DropGarbage(int count, int attacker, float size)
{
    const float dividerX = dividerBody->GetPosition().x;
    const float x = attacker == 0 ? (dividerX + 20.0f) / 2.0f : (dividerX - 20.0f) / 2.0f;
    for (int i = 0; i < count; ++i)
        CreateBlock(Grey, 2.0f, size, DrawAngle(context.random), x, 25.0f);
}

void Game::MeasureFill()
{
    float area;
    if (mode == SinglePlayer) {
        const auto rise = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::sqrt(static_cast<double>(level)) * frame));
        area = (WELL_HEIGHT - static_cast<float>(rise) * WELL_HEIGHT / 14400.0f) * HALF_WIDTH;
    } else if (frame <= 3780) {
        area = WELL_HEIGHT * HALF_WIDTH;
    } else {
        area = (WELL_HEIGHT - static_cast<float>(frame - 3780) * WELL_HEIGHT / 3600.0f) * HALF_WIDTH;
    }

    int units[2] = {0, 0};
    for (const b2Body* body : blocks)
        units[SideOf(body)] += IsBigBlock(body) ? 4 : 1;

    for (int side = 0; side < 2; ++side) {
        const float available = mode == SinglePlayer && side == 1 ? TARGET_AREA : area - FILL_MARGIN;
        // No room left at all: the half is full.
        fill[side] = available > 0.0f ? static_cast<float>(units[side] * 4) / available * 100.0f : 100.0f;
    }
}

void Game::RunEndSequence()
{
    if (gameOverFrame == 0) {
        gameOverFrame = frame;
        // Saved the moment the loss is found: leaving during the end animation
        // must not lose a new best. The shown best changes only with the result.
        if (writesHighScore && mode == SinglePlayer && fill[0] >= LOSING_FILL && highScore < score)
            SaveHighScore();
    }
    // The field keeps moving for 30 frames first.
    if (frame - gameOverFrame < 30)
        return;

    bool changed = false;
    for (int side = 0; side < 2; ++side) {
        const bool lost = fill[side] >= LOSING_FILL;
        b2Body* top = nullptr;
        float topY = -100.0f;
        for (b2Body* body : blocks) {
            if (SideOf(body) != side || (lost && KindOf(body) == Grey))
                continue;
            if (body->GetPosition().y > topY) {
                top = body;
                topY = body->GetPosition().y;
            }
        }
        if (!top)
            continue;
        changed = true;
        const b2Vec2 at = top->GetPosition();
        // The loser's stack turns to garbage, the winner's is cleared away.
        if (lost) {
            SetKind(top, Grey);
            SpawnEffect(Grey, at.x, at.y);
        } else {
            const std::int64_t colour = ColourOf(KindOf(top));
            TakeOutOfPlay(top);
            SpawnEffect(colour, at.x, at.y);
        }
    }
    if (changed) {
        PlaySound(false, bombSound);
    } else if (!resultShown) {
        resultShown = true;
        menuItem = Retry;
    }

    if (mode == SinglePlayer) {
        if (fill[0] < LOSING_FILL) {
            if (resultShown) {
                // Level cleared: play resumes at once, without intro or countdown.
                ResetMatch();
                level += 1;
                frame = 299;
            }
        } else if (resultShown && highScore < score) {
            // Again: a chain may have settled while the field still moved.
            if (writesHighScore)
                SaveHighScore();
            highScore = score;
        }
    }
    if (mode == Demo && resultShown)
        ResetMatch();
}

void Game::SaveHighScore()
{
    const bool saved = WriteHighScore();
    if (!saved && !highScoreNotSaved)
        std::fprintf(stderr, "TOVRENIX: the best score could not be saved in %s: %s\n", HIGH_SCORE_FILE,
                     std::strerror(errno));
    highScoreNotSaved = !saved;
}

bool Game::WriteHighScore() const
{
    // Written aside and renamed over the old file: a crash never leaves it half-written.
    std::FILE* file = std::fopen(HIGH_SCORE_TEMP, "w");
    if (!file)
        return false;
    const bool written = std::fprintf(file, "%u", score) > 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written || std::rename(HIGH_SCORE_TEMP, HIGH_SCORE_FILE) != 0) {
        std::remove(HIGH_SCORE_TEMP);
        return false;
    }
    return true;
}
