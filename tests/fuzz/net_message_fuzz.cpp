// Fuzz target: any bytes from a peer, decoded against windows in play at the
// start and far into a match. A decoded message must survive re-encoding
// unchanged, and the lockstep must take whatever the decoder lets through.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

#include "game/net/lockstep.h"
#include "game/net/net_message.h"

namespace {

bool SameMessage(const Message& a, const Message& b)
{
    const EncodedMessage x = EncodeMessage(a);
    const EncodedMessage y = EncodeMessage(b);
    return x.size == y.size && std::equal(x.bytes.begin(), x.bytes.begin() + x.size, y.bytes.begin());
}

void Check(std::span<const std::uint8_t> bytes, Lockstep& steps)
{
    const FrameWindow window = steps.Window();
    const auto message = DecodeMessage(bytes, window);
    if (!message)
        return;
    const EncodedMessage encoded = EncodeMessage(*message);
    const auto again = DecodeMessage({encoded.bytes.data(), encoded.size}, window);
    if (!again || !SameMessage(*message, *again))
        std::abort();
    if (const auto* inputs = std::get_if<Inputs>(&*message))
        steps.Receive(*inputs);
    if (const auto* hash = std::get_if<WorldHash>(&*message))
        steps.ReceiveHash(*hash);
    // Whatever arrived, the engine still answers within its bounds.
    if (steps.Outgoing().count > INPUTS_PER_MESSAGE_MAX)
        std::abort();
}

// Past frame 65536, where the 16-bit frame numbers on the wire wrap.
Lockstep FarIntoAMatch()
{
    static const Lockstep played = [] {
        Lockstep steps(0, 12);
        for (std::uint32_t f = 0; f < 70000; ++f) {
            if (steps.NeedsLocalInput())
                steps.AddLocalInput(0);
            Inputs other;
            other.ack = steps.Frame() + 12;
            other.first = steps.Frame() + 12;
            other.count = 1;
            steps.Receive(other);
            if (!steps.Ready())
                std::abort();
            steps.Advance();
        }
        return steps;
    }();
    return played;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Lockstep early(1, 4);
    Check({data, size}, early);
    Lockstep late = FarIntoAMatch();
    Check({data, size}, late);
    return 0;
}
