/*
 * Drives one side of a match over a Session. Each packet the session passes up is decoded against
 * the frame window in play and handled by message type. The host pings the guest until it has
 * enough round-trip samples or runs out of time, then fixes the input delay, creates its Lockstep
 * and sends Start; the guest creates its Lockstep when Start arrives. After that, SendInputs,
 * WaitForFrame and SendHash feed the Lockstep and carry its traffic. Whether lockstep_ exists
 * marks the end of measuring: later Starts and pongs are ignored, and those three calls and Steps
 * dereference it, so they need it to exist.
 */
#include "game/net/net_peer.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstdio>

namespace {

// Measuring ends at this many samples or after MEASURE_LIMIT_MS, whichever comes first; a ping
// left unanswered for PING_RESEND_MS is replaced.
constexpr int ROUND_TRIP_SAMPLES = 8;
constexpr std::uint32_t MEASURE_LIMIT_MS = 3000;
constexpr std::uint32_t PING_RESEND_MS = 500;

}  // namespace

NetPeer::NetPeer(std::unique_ptr<Session> session, Start hostStart)
    : session_(std::move(session)), start_(hostStart)
{
    session_->onPacket = [this](std::span<const std::uint8_t> bytes, Channel) {
        // Before any Lockstep exists, frames are bounded by 0..LOCKSTEP_RING; after that, by the
        // Lockstep's own window, so a packet naming a frame outside it is dropped.
        const FrameWindow window = lockstep_ ? lockstep_->Window() : FrameWindow{0, LOCKSTEP_RING};
        if (const auto message = DecodeMessage(bytes, window)) {
            OnMessage(*message);
        } else if (dropped_++ == 0) {
            std::fprintf(stderr, "tovrenix: dropping malformed packets from the other machine\n");
        }
    };
}

void NetPeer::SetHostStartKeys(std::uint8_t startKeys)
{
    // Once the Lockstep exists the start is fixed (sent or received), so later calls change
    // nothing; the mask keeps five bits, one for each of keys '1' to '5'.
    if (!lockstep_)
        start_.startKeys = startKeys & 0x1F;
}

void NetPeer::Service(std::uint32_t waitMs)
{
    session_->Service(waitMs);
    // A handshaking or ended session is only pumped; measuring and beginning wait for Connected.
    if (session_->State() != SessionState::Connected)
        return;
    if (session_->IsHost() && !lockstep_)
        MeasureRoundTrip();
    // The comparison follows ENet's wrapping clock; the guest never sets waitingToBegin_, so it is
    // Started as soon as its Start arrives.
    if (waitingToBegin_ && ENET_TIME_GREATER_EQUAL(enet_time_get(), beginMs_))
        waitingToBegin_ = false;
}

void NetPeer::MeasureRoundTrip()
{
    const std::uint32_t now = enet_time_get();
    if (measureStartMs_ == 0)
        measureStartMs_ = now;
    const bool enough = samples_ >= ROUND_TRIP_SAMPLES;
    const bool outOfTime = ENET_TIME_DIFFERENCE(now, measureStartMs_) >= MEASURE_LIMIT_MS;
    if (!enough && !outOfTime) {
        // Only one ping is out at a time, and a resend takes a fresh stamp, so a late pong for the
        // old one no longer matches.
        if (!pingOut_ || ENET_TIME_DIFFERENCE(now, pingSentMs_) >= PING_RESEND_MS)
            SendPing();
        return;
    }
    // The largest sample: jitter must not make the delay too short. With no
    // answer at all the longest delay is the safe one.
    roundTripMs_ = samples_ > 0 ? sampleMaxMs_ : 1000.0;
    // Rollback goes by the usual round trip and its spread: a late input
    // costs it a deeper correction, not a held frame.
    const double mean = samples_ > 0 ? sampleSumMs_ / samples_ : 0.0;
    const double jitter = samples_ > 0 ? (sampleMaxMs_ - sampleMinMs_) / 2.0 : 0.0;
    // Example: samples of 40, 60 and 50 ms give mean 50, jitter (60 - 40) / 2 = 10 and
    // roundTripMs_ 60; lockstep passes the 60 to InputDelayFor, rollback the mean and jitter to
    // RollbackDelayFor.
    const std::uint32_t delay = samples_ == 0 ? ROLLBACK_DELAY_MAX : RollbackDelayFor(mean, jitter);
    start_.inputDelay = static_cast<std::uint8_t>(rollback_ ? delay : InputDelayFor(roundTripMs_));
    // From here on Service stops measuring and pongs are ignored.
    lockstep_.emplace(0, start_.inputDelay);
    session_->Send(start_, Channel::Reliable);
    session_->Flush();
    // The start reaches the guest about half a round trip from now.
    beginMs_ = now + static_cast<std::uint32_t>(mean / 2.0);
    waitingToBegin_ = true;
}

void NetPeer::SendPing()
{
    pingSentMs_ = enet_time_get();
    pingStamp_ += 1;
    pingOut_ = true;
    session_->Send(Ping{pingStamp_}, Channel::Unreliable);
    session_->Flush();
}

void NetPeer::OnMessage(const Message& message)
{
    if (const auto* ping = std::get_if<Ping>(&message)) {
        // Only the guest echoes, with the stamp unchanged so the host can match it against
        // pingStamp_.
        if (!session_->IsHost()) {
            session_->Send(Pong{ping->stamp}, Channel::Unreliable);
            session_->Flush();
        }
    } else if (const auto* pong = std::get_if<Pong>(&message)) {
        // Only the answer to the ping in flight; late echoes would lie.
        if (session_->IsHost() && !lockstep_ && pingOut_ && pong->stamp == pingStamp_) {
            const double sample = ENET_TIME_DIFFERENCE(enet_time_get(), pingSentMs_);
            sampleSumMs_ += sample;
            sampleMaxMs_ = std::max(sampleMaxMs_, sample);
            // Min starts from the first sample; max starts at 0, which any sample reaches.
            sampleMinMs_ = samples_ == 0 ? sample : std::min(sampleMinMs_, sample);
            ++samples_;
            pingOut_ = false;
        }
    } else if (const auto* start = std::get_if<Start>(&message)) {
        // Only the guest's first Start counts, and it replaces the hostStart the guest was built
        // with.
        if (!session_->IsHost() && !lockstep_) {
            start_ = *start;
            lockstep_.emplace(1, start_.inputDelay);
        }
    } else if (const auto* inputs = std::get_if<Inputs>(&message)) {
        if (lockstep_)
            lockstep_->Receive(*inputs);
    } else if (const auto* hash = std::get_if<WorldHash>(&message)) {
        if (lockstep_)
            lockstep_->ReceiveHash(*hash);
    }
}

void NetPeer::SendInputs(NetInput local)
{
    if (lockstep_->NeedsLocalInput())
        lockstep_->AddLocalInput(local);
    // Outgoing is sent on every tick, even when no new input was due, so the next send covers an
    // unreliable packet that was lost.
    session_->Send(lockstep_->Outgoing(), Channel::Unreliable);
    session_->Flush();
}

bool NetPeer::WaitForFrame(std::uint32_t maxMs)
{
    const std::uint32_t start = enet_time_get();
    // Pumps 1 ms at a time until the frame is ready, the session leaves Connected, or maxMs has
    // passed.
    while (!lockstep_->Ready() && session_->State() == SessionState::Connected) {
        const std::uint32_t spent = ENET_TIME_DIFFERENCE(enet_time_get(), start);
        if (spent >= maxMs)
            break;
        session_->Service(1);
    }
    // Checked again, so a frame that became ready during the last pump still counts.
    return lockstep_->Ready();
}

void NetPeer::SendHash(std::uint64_t hash)
{
    lockstep_->SetLocalHash(hash);
    // Sent reliably because each hash goes out only once; there is no Flush, so it leaves with the
    // next flush or service.
    session_->Send(WorldHash{lockstep_->Frame(), hash}, Channel::Reliable);
}
