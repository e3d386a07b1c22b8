#pragma once
// One player's input for one frame as it travels: the five actions held, and
// the key presses of the frame. Each machine turns its own player's device
// into these; both sides then play with fixed key codes (see net_record.h).
#include <cstdint>

using NetInput = std::uint16_t;

// Bits 0..4: LEFT RIGHT UP DOWN NEXT held.
constexpr NetInput HELD_BITS = 0x001F;
// Bits 5..9: the same actions pressed in this frame.
constexpr int PRESSED_SHIFT = 5;
constexpr NetInput PRESSED_F1 = 1u << 10;
constexpr NetInput PRESSED_F2 = 1u << 11;
constexpr NetInput PRESSED_M = 1u << 12;
constexpr NetInput NET_INPUT_BITS = 0x1FFF;
