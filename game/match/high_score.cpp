/*
 * Opens score.dat, reads its leading number through ReadHighScore and closes the file again; a
 * missing file gives 0.
 */
#include "game/match/high_score.h"

std::uint32_t ReadHighScore(std::FILE* file)
{
    long long stored = 0;
    if (std::fscanf(file, "%lld", &stored) != 1)
        return 0;
    return static_cast<std::uint32_t>(stored);
}

std::uint32_t ReadBestScore()
{
    std::uint32_t best = 0;
    if (std::FILE* file = std::fopen(HIGH_SCORE_FILE, "r")) {
        best = ReadHighScore(file);
        std::fclose(file);
    }
    return best;
}
