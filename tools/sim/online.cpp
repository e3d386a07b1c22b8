#include "tools/sim/online.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "game/match/game.h"
#include "game/net/net_address.h"
#include "game/net/net_peer.h"
#include "game/online/net_match.h"
#include "game/online/net_record.h"
#include "game/platform/frame_clock.h"
#include "game/replay/replay_file.h"
#include "tools/sim/sim_options.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto HOST_WAIT = std::chrono::seconds(60);
// After the last frame: time for the other side to get what it still lacks.
constexpr auto FINISH_GRACE = std::chrono::seconds(3);

// The local player's keys in a seeded pattern: he steers in a direction for a
// while, then another, and drops now and then. Its own generator, so that the
// match's stays the same on both machines.
class KeyPattern {
public:
    explicit KeyPattern(std::uint32_t seed) : random_(seed) {}
    NetInput Next()
    {
        if (random_() % 12 == 0)
            held_ = static_cast<NetInput>(random_() % 16);
        NetInput input = held_;
        if (random_() % 30 == 0)
            input |= static_cast<NetInput>(1u << NEXT_BIT | 1u << (PRESSED_SHIFT + NEXT_BIT));
        return input;
    }

private:
    static constexpr int NEXT_BIT = 4;
    std::mt19937 random_;
    NetInput held_ = 0;
};

std::unique_ptr<Session> OpenSession(const Options& options)
{
    if (options.hostPort >= 0)
        return Session::Host(static_cast<std::uint16_t>(options.hostPort), ThisBuild());
    // The command line has checked it.
    std::string why;
    const NetAddress address = ParseNetAddress(options.join, &why).value();
    return Session::Join(address.host, address.port, ThisBuild());
}

// Services the network until the agreed start; false with a message when
// the session ends first.
bool WaitForStart(NetPeer& peer)
{
    const auto giveUp = Clock::now() + HOST_WAIT;
    while (!peer.Started()) {
        peer.Service(5);
        if (peer.GetSession().State() == SessionState::Ended) {
            std::fprintf(stderr, "tovrenix-sim: %s\n", peer.GetSession().EndMessage().c_str());
            return false;
        }
        if (Clock::now() > giveUp) {
            std::fprintf(stderr, "tovrenix-sim: nobody joined\n");
            return false;
        }
    }
    return true;
}

// Services the network until the given time.
void ServiceUntil(NetPeer& peer, Clock::time_point until)
{
    for (;;) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (ms <= 0)
            return;
        peer.Service(static_cast<std::uint32_t>(std::min<long long>(ms, 5)));
    }
}

}  // namespace

int RunOnline(const Options& options)
{
    auto session = OpenSession(options);
    if (session->State() == SessionState::Ended) {
        std::fprintf(stderr, "tovrenix-sim: %s\n", session->EndMessage().c_str());
        return 1;
    }
    if (session->IsHost()) {
        std::fprintf(stderr, "tovrenix-sim: waiting for a player on port %u\n", session->Port());
        std::fflush(stderr);
    }
    std::uint8_t startKeys = 0;
    for (int k = 0; k < OPTION_KEY_COUNT; ++k)
        startKeys |= static_cast<std::uint8_t>(options.startKeys[k] << k);
    NetPeer peer(std::move(session), HostStart(options.seed, startKeys, 0));
    peer.SetRollback(!options.lockstep);
    if (!WaitForStart(peer))
        return 1;

    NetMatch match(peer, !options.record.empty(), options.lockstep ? NetStep::Lockstep : NetStep::Rollback);
    match.StopAt(static_cast<std::uint32_t>(options.updates));
    const Game& game = match.Match();
    Lockstep& steps = peer.Steps();
    const Session& net = peer.GetSession();
    KeyPattern pattern(options.inputSeed);
    const auto localInput = [&] { return options.randomInput ? pattern.Next() : NetInput{0}; };
    const auto begin = Clock::now();
    auto tick = begin;
    long stalled = 0;
    bool ended = false;
    while (steps.Frame() < static_cast<std::uint32_t>(options.updates) && !ended) {
        ServiceUntil(peer, tick);
        tick += std::chrono::microseconds(static_cast<long long>(FRAME_MS * 1000.0));
        switch (match.Tick(localInput)) {
        case NetFrame::Held:
            // Waiting at the last frame for it to be confirmed is no stall.
            stalled += match.Present() < static_cast<std::uint32_t>(options.updates);
            break;
        case NetFrame::Slowed:
            break;
        case NetFrame::Played:
            match.Match().AgeEffects();  // as the picture would
            break;
        case NetFrame::Ended:
        case NetFrame::OutOfSync:
            ended = true;
            break;
        }
    }
    const auto played = Clock::now();
    const std::uint32_t end = steps.Frame();
    const auto grace = played + FINISH_GRACE;
    while (net.State() == SessionState::Connected && Clock::now() < grace &&
           (steps.AcknowledgedByOther() < end || steps.KnownFromOther() < end)) {
        peer.SendInputs(0);
        ServiceUntil(peer, Clock::now() + std::chrono::milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(played - begin).count();
    const bool complete = end == static_cast<std::uint32_t>(options.updates);
    // Either side may find it first; the other learns it as the session ends.
    const bool outOfSync = steps.OutOfSync() || net.End() == SessionEnd::OutOfSync;
    if (outOfSync)
        std::fprintf(stderr, "tovrenix-sim: OUT OF SYNC\n");
    else if (!complete)
        std::fprintf(stderr, "tovrenix-sim: %s\n", net.EndMessage().c_str());

    // A rollback match goes back to its last confirmed frame: the line and
    // the replay tell of the match both sides played.
    const std::vector<std::uint8_t> recording = match.Finish();
    const Start& start = peer.MatchStart();
    std::printf("{\"mode\":%d,\"seed\":%u,\"updates\":%u,\"frame\":%u,\"blocks\":%zu,\"fill\":[%.3f,%.3f],"
                "\"score\":%u,\"gameOverFrame\":%u,\"resultShown\":%s,\"hash\":\"%016llx\","
                "\"side\":%d,\"inputDelay\":%u,\"roundTripMs\":%.1f,\"stalledFrames\":%ld,"
                "\"bytesSent\":%llu,\"bytesReceived\":%llu,\"seconds\":%.2f,\"outOfSync\":%s,"
                "\"rollback\":%s,\"feltDelay\":%.2f,\"rollbacks\":%llu,\"maxRollback\":%u,\"resimulated\":%llu,\"slowestTickUs\":%.0f,"
                "\"slowedFrames\":%llu}\n",
                game.mode, start.seed, end, game.frame, game.blocks.size(), game.fill[0], game.fill[1], game.score,
                game.gameOverFrame, game.resultShown ? "true" : "false",
                static_cast<unsigned long long>(HashBodies(*game.world)), net.IsHost() ? 0 : 1, steps.InputDelay(),
                peer.RoundTripMs(), stalled, static_cast<unsigned long long>(net.BytesSent()),
                static_cast<unsigned long long>(net.BytesReceived()), seconds, outOfSync ? "true" : "false",
                options.lockstep ? "false" : "true", match.Stats().FeltDelay(),
                static_cast<unsigned long long>(match.Stats().rollbacks), match.Stats().maxRollback,
                static_cast<unsigned long long>(match.Stats().resimulated), match.Stats().slowestTickUs,
                static_cast<unsigned long long>(match.Stats().slowed));
    std::fflush(stdout);
    // Whatever ended the match, what was played is kept: out of sync, it
    // shows where.
    std::string error;
    if (!options.record.empty() && !WriteReplayFile(options.record, recording, &error)) {
        std::fprintf(stderr, "tovrenix-sim: cannot write the replay %s\n", error.c_str());
        return 1;
    }
    return complete && !outOfSync ? 0 : 1;
}
