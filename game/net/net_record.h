#pragma once
// The input record of an online match, made from what travels: the start
// state from the host's Start, and each frame's FrameInput from both
// players' inputs. Both machines play with the same fixed key codes, the
// default left keys for the host's side and the default right keys for the
// guest's, on the keyboard; the clock runs from the host's start clock by
// 1000/60 ms a frame.
#include <cstdint>

#include "game/net/net_input.h"
#include "game/net/net_message.h"
#include "game/replay/frame_input.h"
#include "game/replay/start_state.h"

class Game;

// The host's start from its settings (clamped to what may travel), the seed,
// the start options held (bit k: key '1' + k) and its clock. The input delay
// is set once measured.
Start HostStart(std::uint32_t seed, std::uint8_t startKeys, std::uint32_t clock);

// The start state both machines restore before the match's Init: nothing of
// either machine's earlier matches or own settings carries in.
StartState NetStartState(const Start& start);
// Restores the start state and starts the two-player match on game.
void BeginNetMatch(Game& game, const Start& start);

// The record of frame `frame`: the side keys held per both inputs, their key
// presses as messages (the host's side first) and the frame's clock. Reuses
// input's storage.
void FillNetFrameInput(FrameInput& input, const Start& start, std::uint32_t frame, NetInput left,
                       NetInput right);
