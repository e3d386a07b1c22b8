#pragma once
// One side of an online match on top of a connected session: the host
// measures the round trip, picks the input delay and sends the start; then
// both exchange inputs and world hashes through their Lockstep.
#include <cstdint>
#include <memory>
#include <optional>

#include "game/net/lockstep.h"
#include "game/net/session.h"

class NetPeer {
public:
    // hostStart: the host's seed and start options (the input delay is
    // measured); a guest takes the host's instead.
    NetPeer(std::unique_ptr<Session> session, Start hostStart);

    Session& GetSession() { return *session_; }
    const Session& GetSession() const { return *session_; }

    // The host's start options (bit k: key '1' + k) as held now; they count
    // until the start is sent.
    void SetHostStartKeys(std::uint8_t startKeys);
    // On the host, before the start is sent: both sides play ahead on
    // guesses of the other's input, so the input delay is 0 to
    // ROLLBACK_DELAY_MAX, from the round trip's mean and spread.
    void SetRollback(bool on) { rollback_ = on; }

    // Handles the network, waiting at most waitMs for the first event.
    void Service(std::uint32_t waitMs);

    // The match may begin: the start is agreed and, on the host, the guest has
    // had it for about half a round trip, so that both begin together.
    bool Started() const { return lockstep_.has_value() && !waitingToBegin_; }
    // The agreed start; only once Started.
    const Start& MatchStart() const { return start_; }
    Lockstep& Steps() { return *lockstep_; }
    const Lockstep& Steps() const { return *lockstep_; }
    // The round trip the host measured, in ms (0 on the guest).
    double RoundTripMs() const { return roundTripMs_; }

    // Once per frame tick while Started: gives this player's input when one
    // is due and sends every input the other side still lacks.
    void SendInputs(NetInput local);
    // Services the network until both inputs of the frame are known, for at
    // most maxMs: an input a few ms late then costs no held frame. True when
    // the frame may run.
    bool WaitForFrame(std::uint32_t maxMs);
    // After Steps().Advance() reported a hash due: records and sends it.
    void SendHash(std::uint64_t hash);

    // Packets of the other side that were dropped as malformed or out of the
    // window; the first is reported on stderr.
    std::uint64_t DroppedPackets() const { return dropped_; }

private:
    void OnMessage(const Message& message);
    void MeasureRoundTrip();
    void SendPing();

    std::unique_ptr<Session> session_;
    Start start_;
    std::optional<Lockstep> lockstep_;
    bool waitingToBegin_ = false;
    std::uint32_t beginMs_ = 0;
    std::uint32_t measureStartMs_ = 0;
    std::uint32_t pingSentMs_ = 0;
    std::uint32_t pingStamp_ = 0;
    bool pingOut_ = false;
    int samples_ = 0;
    double sampleSumMs_ = 0.0;
    double sampleMaxMs_ = 0.0;
    double sampleMinMs_ = 0.0;
    double roundTripMs_ = 0.0;
    std::uint64_t dropped_ = 0;
    bool rollback_ = false;
};
