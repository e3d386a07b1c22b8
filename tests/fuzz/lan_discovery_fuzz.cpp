// Fuzz target: any datagram that reaches the discovery port or a browser.
// An answer read must survive re-encoding unchanged, and whatever is read
// must stay within the bounds the list on screen relies on.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/net/lan_discovery_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (IsLanQuery(data, size)) {
        const LanDatagram query = EncodeLanQuery();
        if (size != query.size || std::memcmp(data, query.bytes.data(), size) != 0)
            std::abort();
    }
    const auto answer = DecodeLanAnswer(data, size);
    if (!answer)
        return 0;
    if (answer->port == 0 || answer->name.empty() || answer->name.size() > LAN_NAME_MAX ||
        answer->buildId.empty() || answer->buildId.size() > BUILD_ID_MAX)
        std::abort();
    const auto encoded = EncodeLanAnswer(*answer);
    if (!encoded || encoded->size != size || std::memcmp(encoded->bytes.data(), data, size) != 0)
        std::abort();
    return 0;
}
