// score.dat as the match reads it: any content reads without fault, and the
// digits the match writes for the score read back as that score.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/match/high_score.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    file.Fill(data, size);
    std::FILE* in = std::fopen(file.Path().c_str(), "r");
    const std::uint32_t score = ReadHighScore(in);
    std::fclose(in);

    char written[16];
    std::snprintf(written, sizeof written, "%u", score);  // as WriteHighScore formats it
    file.Fill(reinterpret_cast<const std::uint8_t*>(written), std::strlen(written));
    in = std::fopen(file.Path().c_str(), "r");
    const std::uint32_t again = ReadHighScore(in);
    std::fclose(in);
    if (again != score)
        std::abort();
    return 0;
}
