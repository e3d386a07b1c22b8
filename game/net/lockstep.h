#pragma once
// The lockstep of one peer: frame N runs only when both players' inputs for
// it are known. This player's input is given D frames ahead (the input
// delay), so that it reaches the other machine before that frame is due;
// every outgoing message repeats all inputs the other side has not
// acknowledged, so one lost packet costs nothing. No sockets here: the caller
// carries the messages.
#include <array>
#include <cstdint>

#include "game/net/net_input.h"
#include "game/net/net_message.h"
#include "game/platform/frame_clock.h"

// Frames kept per side; far more than two input delays, the most one side
// can run ahead of the other.
constexpr std::uint32_t LOCKSTEP_RING = 64;

// D = ceil(RTT / 2 / FRAME_MS) + 1, between INPUT_DELAY_MIN and INPUT_DELAY_MAX.
std::uint32_t InputDelayFor(double roundTripMs);
// The local delay of a peer that plays on guesses (rollback), 0 to
// ROLLBACK_DELAY_MAX, from the round trip's mean and its jitter (the spread
// of one way), both in ms.
std::uint32_t RollbackDelayFor(double meanRoundTripMs, double jitterMs);

class Lockstep {
public:
    // side: 0 the host (left half), 1 the guest. The first inputDelay frames
    // run on empty inputs, since nobody could have sent them. A delay below
    // INPUT_DELAY_MIN is for a peer that plays on guesses.
    Lockstep(int side, std::uint32_t inputDelay);

    // The next frame to run, counted from 0.
    std::uint32_t Frame() const { return frame_; }
    std::uint32_t InputDelay() const { return delay_; }

    // True until this player's input for Frame() + delay is given.
    bool NeedsLocalInput() const;
    // Gives this player's input for the first frame that lacks it.
    void AddLocalInput(NetInput input);
    // The frame the next local input is for.
    std::uint32_t NextLocalFrame() const { return localNext_; }

    // For a peer that runs ahead of the confirmed frames on guesses
    // (rollback): whether this player's input for frame + delay is still to
    // be given, and either player's input of a frame the ring still holds:
    // local ones below NextLocalFrame(), the other's below KnownFromOther().
    bool NeedsLocalInputAt(std::uint32_t frame) const { return localNext_ <= frame + delay_; }
    NetInput LocalInputAt(std::uint32_t frame) const { return local_[frame % LOCKSTEP_RING].input; }
    NetInput OtherInputAt(std::uint32_t frame) const { return remote_[frame % LOCKSTEP_RING].input; }

    // Both inputs of Frame() are known.
    bool Ready() const;
    // A player's input for Frame(); only when Ready.
    NetInput InputOf(int side) const;
    // On to the next frame; only when Ready. True when the frame just run
    // is one whose world hash both sides compare.
    bool Advance();

    // The first frame of this player's inputs the other side lacks, and the
    // first frame of the other player's inputs this side lacks.
    std::uint32_t AcknowledgedByOther() const { return peerAck_; }
    std::uint32_t KnownFromOther() const { return remoteNext_; }

    // The frames a message of the other side may name.
    FrameWindow Window() const;
    // Every input of this player the other side has not acknowledged (at most
    // the last INPUTS_PER_MESSAGE_MAX), with this side's acknowledgement.
    Inputs Outgoing() const;
    // Takes the other side's inputs and acknowledgement; frames already
    // known or out of reach are ignored.
    void Receive(const Inputs& message);

    // This side's hash after frame Frame() - 1, once Advance reported it due.
    void SetLocalHash(std::uint64_t hash);
    // The other side's hash; only frames that end a hash interval count.
    void ReceiveHash(const WorldHash& message);
    // A compared pair of hashes differed.
    bool OutOfSync() const { return outOfSync_; }

private:
    struct Slot {
        std::uint32_t frame = UINT32_MAX;
        NetInput input = 0;
    };
    struct HashPair {
        std::uint32_t frame = 0;
        bool haveLocal = false;
        bool haveRemote = false;
        std::uint64_t local = 0;
        std::uint64_t remote = 0;
    };
    void CompareHashes(HashPair& pair);

    int side_;
    std::uint32_t delay_;
    std::uint32_t frame_ = 0;
    std::uint32_t localNext_;   // first frame without this player's input
    std::uint32_t remoteNext_;  // first frame whose other input is missing
    std::uint32_t peerAck_;     // first local frame the other side lacks
    std::array<Slot, LOCKSTEP_RING> local_{};
    std::array<Slot, LOCKSTEP_RING> remote_{};
    std::array<HashPair, 4> hashes_{};
    bool outOfSync_ = false;
};
