#pragma once
// The input of an online match, made from what travels: the start state from
// the host's Start, and each frame's FrameInput from both players' inputs.
// Both machines play with the same fixed key codes, the default left keys for
// the host's side and the default right keys for the guest's, on the
// keyboard; the clock runs from the host's start clock frame by frame.
#include <cstdint>

#include "game/match/frame_input.h"
#include "game/match/start_state.h"
#include "game/net/net_input.h"
#include "game/net/net_message.h"

// The host's start from its settings (clamped to what may travel), the seed,
// the start options held (bit k: option key k) and its clock. The input delay
// is set once measured.
Start HostStart(std::uint32_t seed, std::uint8_t startKeys, std::uint32_t clock);

// The start both machines play from: nothing of either machine's earlier
// matches or own settings carries in.
StartState NetStartState(const Start& start);

// The input of frame `frame`: the side keys held per both inputs, their key
// presses as messages (the host's side first) and the frame's clock. Reuses
// input's storage.
void FillNetFrameInput(FrameInput& input, const Start& start, std::uint32_t frame, NetInput left,
                       NetInput right);
