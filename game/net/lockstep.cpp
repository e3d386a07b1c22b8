#include "game/net/lockstep.h"

#include <algorithm>
#include <cmath>

std::uint32_t InputDelayFor(double roundTripMs)
{
    const double frames = std::ceil(std::max(roundTripMs, 0.0) / 2.0 / FRAME_MS) + 1.0;
    return static_cast<std::uint32_t>(std::clamp(frames, double(INPUT_DELAY_MIN), double(INPUT_DELAY_MAX)));
}

std::uint32_t RollbackDelayFor(double meanRoundTripMs, double jitterMs)
{
    // The other side guesses this player's input for about the one-way trip,
    // late by the jitter at worst, plus the tick a message waits to be sent.
    // Guesses up to GUESSED_EASY frames deep cost only updates played again
    // and leave room in the window of 10 for a lost packet (resent a tick
    // later); beyond, each frame of local delay (17 ms, felt) saves a frame
    // of guess. So a player feels no delay up to a round trip of about 200 ms.
    constexpr double GUESSED_EASY = 8.0;
    const double oneWay = std::max(meanRoundTripMs, 0.0) / 2.0 + std::max(jitterMs, 0.0);
    const double guessed = std::ceil(oneWay / FRAME_MS) + 1.0;
    return static_cast<std::uint32_t>(std::clamp(guessed - GUESSED_EASY, 0.0, double(ROLLBACK_DELAY_MAX)));
}

Lockstep::Lockstep(int side, std::uint32_t inputDelay)
    : side_(side),
      delay_(std::min(inputDelay, INPUT_DELAY_MAX)),
      localNext_(delay_),
      remoteNext_(delay_),
      peerAck_(delay_)
{
    for (std::uint32_t f = 0; f < delay_; ++f) {
        local_[f] = {f, 0};
        remote_[f] = {f, 0};
    }
}

bool Lockstep::NeedsLocalInput() const
{
    return localNext_ <= frame_ + delay_;
}

void Lockstep::AddLocalInput(NetInput input)
{
    local_[localNext_ % LOCKSTEP_RING] = {localNext_, static_cast<NetInput>(input & NET_INPUT_BITS)};
    ++localNext_;
}

bool Lockstep::Ready() const
{
    return localNext_ > frame_ && remoteNext_ > frame_;
}

NetInput Lockstep::InputOf(int side) const
{
    const auto& slots = side == side_ ? local_ : remote_;
    return slots[frame_ % LOCKSTEP_RING].input;
}

bool Lockstep::Advance()
{
    ++frame_;
    return frame_ % HASH_INTERVAL == 0;
}

FrameWindow Lockstep::Window() const
{
    return {frame_ > LOCKSTEP_RING ? frame_ - LOCKSTEP_RING : 0, frame_ + LOCKSTEP_RING};
}

Inputs Lockstep::Outgoing() const
{
    Inputs message;
    message.ack = remoteNext_;
    const std::uint32_t oldestKept = localNext_ > INPUTS_PER_MESSAGE_MAX ? localNext_ - INPUTS_PER_MESSAGE_MAX : 0;
    message.first = std::max(peerAck_, oldestKept);
    message.count = static_cast<std::uint8_t>(localNext_ - message.first);
    for (std::uint32_t i = 0; i < message.count; ++i)
        message.inputs[i] = local_[(message.first + i) % LOCKSTEP_RING].input;
    return message;
}

void Lockstep::Receive(const Inputs& message)
{
    // An acknowledgement past what was sent would make Outgoing skip frames.
    peerAck_ = std::max(peerAck_, std::min(message.ack, localNext_));
    for (std::uint32_t i = 0; i < message.count && i < INPUTS_PER_MESSAGE_MAX; ++i) {
        const std::uint32_t f = message.first + i;
        // A slot may be reused once its frame has run.
        if (f < remoteNext_ || f >= frame_ + LOCKSTEP_RING)
            continue;
        remote_[f % LOCKSTEP_RING] = {f, static_cast<NetInput>(message.inputs[i] & NET_INPUT_BITS)};
    }
    while (remote_[remoteNext_ % LOCKSTEP_RING].frame == remoteNext_)
        ++remoteNext_;
}

void Lockstep::SetLocalHash(std::uint64_t hash)
{
    HashPair& pair = hashes_[(frame_ / HASH_INTERVAL) % hashes_.size()];
    if (pair.frame != frame_)
        pair = {frame_, false, false, 0, 0};
    pair.haveLocal = true;
    pair.local = hash;
    CompareHashes(pair);
}

void Lockstep::ReceiveHash(const WorldHash& message)
{
    // Only the interval in play and the next one: the other side is never
    // further apart than that.
    if (message.frame % HASH_INTERVAL != 0 || message.frame == 0 || message.frame + HASH_INTERVAL < frame_ ||
        message.frame > frame_ + HASH_INTERVAL)
        return;
    HashPair& pair = hashes_[(message.frame / HASH_INTERVAL) % hashes_.size()];
    if (pair.frame != message.frame)
        pair = {message.frame, false, false, 0, 0};
    pair.haveRemote = true;
    pair.remote = message.hash;
    CompareHashes(pair);
}

void Lockstep::CompareHashes(HashPair& pair)
{
    if (pair.haveLocal && pair.haveRemote && pair.local != pair.remote)
        outOfSync_ = true;
}
