// Two peers agreeing on a match's start through a slow relay that loses
// datagrams: the handshake, the round trip measured and the start must all
// survive the loss of any one datagram.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "game/net/net_peer.h"
#include "game/net/tests/session_waits.h"
#include "tools/relay/relay.h"

namespace {

// Each way: a round trip of 300 ms, the longest we promise to join over.
constexpr double LONG_WAY_MS = 150.0;
constexpr std::uint32_t HOST_SEED = 1234;

struct Outcome {
    bool agreed = false;  // both sides began on the host's start
    std::string host;     // each side's end message, if it ended
    std::string guest;
    std::uint64_t taken = 0;  // datagrams through the relay until then
    std::uint64_t dropped = 0;
};

bool Ended(const NetPeer& peer)
{
    return peer.GetSession().State() == SessionState::Ended;
}

// A host, the relay in front of it and a guest joining through it, serviced
// until both sides have begun or either has ended. Shares nothing, so that
// many can run at once.
Outcome AgreeOnAStart(const RelayConditions& conditions)
{
    Start offered;
    offered.seed = HOST_SEED;
    NetPeer host(Session::Host(0, SAME), offered);
    UdpRelay relay(0, host.GetSession().Port(), conditions);
    Outcome outcome;
    if (!relay.Ready()) {
        outcome.host = "no relay";
        return outcome;
    }
    std::atomic<bool> stop{false};
    std::thread forwarding([&] { relay.Run(stop); });
    NetPeer guest(Session::Join("127.0.0.1", relay.Port(), SAME), Start{});
    const auto limit = Clock::now() + WAIT_LIMIT;
    while (!(host.Started() && guest.Started()) && !Ended(host) && !Ended(guest) && Clock::now() < limit) {
        host.Service(1);
        guest.Service(1);
    }
    outcome.taken = relay.Taken();
    outcome.dropped = relay.Dropped();
    stop = true;
    forwarding.join();
    outcome.agreed = host.Started() && guest.Started() && guest.MatchStart().seed == HOST_SEED &&
                     guest.MatchStart().inputDelay == host.MatchStart().inputDelay;
    outcome.host = host.GetSession().EndMessage();
    outcome.guest = guest.GetSession().EndMessage();
    return outcome;
}

// Runs every case at once: each waits mostly on the relay's delay.
std::vector<Outcome> AgreeOnStarts(const std::vector<RelayConditions>& cases)
{
    std::vector<std::future<Outcome>> running;
    for (const RelayConditions& conditions : cases)
        running.push_back(std::async(std::launch::async, AgreeOnAStart, conditions));
    std::vector<Outcome> outcomes;
    for (auto& future : running)
        outcomes.push_back(future.get());
    return outcomes;
}

TEST(Start, IsAgreedDespiteTheLossOfAnyOneDatagramAtALongRoundTrip)
{
    RelayConditions slow;
    slow.delayMs = LONG_WAY_MS;
    // How many datagrams a start takes on this line when none is lost.
    const Outcome whole = AgreeOnAStart(slow);
    ASSERT_TRUE(whole.agreed) << whole.host << " / " << whole.guest;
    ASSERT_GE(whole.taken, 8u);
    std::vector<RelayConditions> cases;
    for (std::uint64_t lost = 1; lost <= whole.taken; ++lost) {
        cases.push_back(slow);
        cases.back().drop = {lost};
    }
    const std::vector<Outcome> outcomes = AgreeOnStarts(cases);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE("datagram " + std::to_string(i + 1) + " of " + std::to_string(whole.taken) + " lost");
        EXPECT_TRUE(outcomes[i].agreed) << "host: " << outcomes[i].host << ", guest: " << outcomes[i].guest;
        // Each case lost its datagram, unless its start came sooner: the
        // last few may be ENet's own pings, which go by the clock.
        EXPECT_TRUE(outcomes[i].dropped == 1 || outcomes[i].taken < i + 1) << outcomes[i].taken << " taken";
    }
}

// The guest's hello travels with its answer to the connection. When that
// datagram is lost, ENet resends the hello after 0.5 s, but the host's ENet
// refuses it while it still lacks the answer, which its own resend of the
// connection fetches at about the same moment: here that resend is held back
// so that the hello comes first. The next copies come 1 and 2 s later; any
// one more loss must still leave the hello in time.
TEST(Start, IsAgreedWhenTheGuestsHelloIsRefusedOnceAndAnyOneMoreDatagramLost)
{
    RelayConditions refused;
    refused.delayMs = LONG_WAY_MS;
    refused.drop = {3};  // the guest's answer to the connection and its hello
    refused.hold = {4};  // the host's resend of the connection
    const Outcome once = AgreeOnAStart(refused);
    ASSERT_TRUE(once.agreed) << once.host << " / " << once.guest;
    std::vector<RelayConditions> cases;
    for (std::uint64_t lost = 5; lost <= once.taken; ++lost) {
        cases.push_back(refused);
        cases.back().drop.push_back(lost);
    }
    const std::vector<Outcome> outcomes = AgreeOnStarts(cases);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE("datagrams 3 and " + std::to_string(cases[i].drop[1]) + " lost");
        EXPECT_TRUE(outcomes[i].agreed) << "host: " << outcomes[i].host << ", guest: " << outcomes[i].guest;
    }
}

TEST(Start, IsAgreedThroughALossyLongLine)
{
    std::vector<RelayConditions> cases;
    for (const double loss : {0.02, 0.05}) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            RelayConditions line;
            line.delayMs = LONG_WAY_MS;
            line.jitterMs = 10.0;
            line.loss = loss;
            line.seed = seed;
            cases.push_back(line);
        }
    }
    const std::vector<Outcome> outcomes = AgreeOnStarts(cases);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE("loss " + std::to_string(cases[i].loss) + ", seed " + std::to_string(cases[i].seed));
        EXPECT_TRUE(outcomes[i].agreed) << "host: " << outcomes[i].host << ", guest: " << outcomes[i].guest;
    }
}

}  // namespace
