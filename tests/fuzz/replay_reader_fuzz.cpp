// Any bytes given to the replay reader: refused with a reason or accepted,
// never a crash, and an accepted replay decodes frame by frame to its end.
// The input is taken as a replay without its checksum, which is added here,
// so that mutations reach the records rather than stop at the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    const auto crc = static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size)));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    std::string error;
    const std::optional<Replay> replay = ParseReplay(bytes, &error);
    if (!replay) {
        if (error.empty() || error.find('\n') != std::string::npos)
            __builtin_trap();  // a refusal always says why, in one line
        return 0;
    }
    // Long empty stretches decode quickly but add nothing to search.
    if (replay->updates > 200000)
        return 0;
    ReplayReader reader(*replay);
    std::optional<std::uint32_t> checkpoint;
    while (reader.NextFrame(checkpoint)) {
    }
    return 0;
}
