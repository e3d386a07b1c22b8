#pragma once
// Reading score.dat, the best SURVIVAL score as decimal digits.
#include <cstdint>
#include <cstdio>

constexpr const char* HIGH_SCORE_FILE = "score.dat";

// The number at the start of the file (white space, a sign and digits, as
// "%lld" reads them), read wide and cut to 32 bits so that an unsigned score
// above 2^31 - 1 comes back whole. 0 when the file starts with no number.
std::uint32_t ReadHighScore(std::FILE* file);

// The best score kept in score.dat in the working folder; 0 without the file.
std::uint32_t ReadBestScore();
