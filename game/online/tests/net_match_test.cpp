#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/net/net_peer.h"
#include "game/online/net_match.h"
#include "game/online/net_record.h"
#include "game/platform/messages.h"
#include "game/platform/sound.h"
#include "game/platform/tests/wave_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every wait ends on an event well before this; a loaded machine under the
// sanitizers may be slow.
constexpr auto WAIT_LIMIT = std::chrono::seconds(30);

NetInput Press(Action action)
{
    return static_cast<NetInput>(1u << action | 1u << (PRESSED_SHIFT + action));
}

// A player's keys by the frame they are for.
using Script = std::map<std::uint32_t, NetInput>;

// Two rollback peers of one process, host and guest, on 127.0.0.1. Neither
// moves but when a test ticks it, so a test decides who runs ahead.
class NetMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        folder = fs::temp_directory_path() / ("tovrenix_net_match_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        for (const char* name : {"bomb.wav", "selSnd.wav", "entSnd.wav"})
            WriteTone(name, TEST_WAVE_RATE / 10);
        ASSERT_EQ(InitSound(nullptr), 0);

        auto hostSession = Session::Host(0, ThisBuild());
        const std::uint16_t port = hostSession->Port();
        host = std::make_unique<NetPeer>(std::move(hostSession), HostStart(7, 0, 0));
        host->SetRollback(true);
        guest = std::make_unique<NetPeer>(Session::Join("127.0.0.1", port, ThisBuild()), Start{});
        ASSERT_TRUE(ServiceUntil([&] { return host->Started() && guest->Started(); }));
        // On one machine the round trip is all but nothing.
        ASSERT_EQ(host->MatchStart().inputDelay, 0);
        hostMatch = std::make_unique<NetMatch>(*host, false, NetStep::Rollback);
        guestMatch = std::make_unique<NetMatch>(*guest, false, NetStep::Rollback);
    }

    void TearDown() override
    {
        hostMatch.reset();
        guestMatch.reset();
        host.reset();
        guest.reset();
        ReleaseSounds();
        fs::current_path(home);
        fs::remove_all(folder);
        MSG msg;
        while (PeekMessage(&msg)) {
        }
    }

    // Services both sides until done() holds. Once started, both send again
    // what the other lacks: inputs travel unreliably, and only a tick resends.
    bool ServiceUntil(const std::function<bool()>& done)
    {
        const auto limit = Clock::now() + WAIT_LIMIT;
        while (!done()) {
            if (Clock::now() > limit)
                return false;
            for (NetPeer* peer : {host.get(), guest.get()}) {
                // Not SendInputs: it would give an input the script has not.
                if (peer->Started()) {
                    peer->GetSession().Send(peer->Steps().Outgoing(), Channel::Unreliable);
                    peer->GetSession().Flush();
                }
                peer->Service(1);
            }
        }
        return true;
    }

    // One tick of a side playing its script; what it played is added to heard.
    static NetFrame Tick(NetMatch& match, NetPeer& peer, const Script& script, std::vector<int>& heard)
    {
        SoundCapture capture(heard);
        return match.Tick([&] {
            const auto key = script.find(peer.Steps().NextLocalFrame());
            return key == script.end() ? NetInput{0} : key->second;
        });
    }

    // Ticks a side until it has run `frame` frames; false if it never gets there.
    static bool TickTo(NetMatch& match, NetPeer& peer, const Script& script, std::vector<int>& heard,
                       std::uint32_t frame)
    {
        for (int tick = 0; tick < 100 && match.Present() < frame; ++tick)
            Tick(match, peer, script, heard);
        return match.Present() == frame;
    }

    fs::path home;
    fs::path folder;
    std::unique_ptr<NetPeer> host;
    std::unique_ptr<NetPeer> guest;
    std::unique_ptr<NetMatch> hostMatch;
    std::unique_ptr<NetMatch> guestMatch;
};

// The host pauses and both walk the pause menu. The host always runs ten
// frames ahead on guesses of the guest's keys, so the guest's menu moves
// reach it late, in frames played again: each sound must be heard once, as
// on the guest, who never guesses wrong (the host's keys reach it first).
TEST_F(NetMatchTest, SoundsOfFramesPlayedAgainAreHeardOnceAndNoneIsLost)
{
    constexpr std::uint32_t FRAMES = 90;
    const Script hostKeys = {{5, PRESSED_F2}, {47, Press(UP)}};
    // The guest's held LEFT from frame 43 proves the guess wrong before the
    // host's UP of frame 47, which is played again: its sound must not repeat.
    Script guestKeys = {{25, Press(DOWN)}, {43, Press(LEFT)}, {70, Press(NEXT)}};
    for (std::uint32_t f = 44; f < 48; ++f)
        guestKeys[f] = 1u << LEFT;
    hostMatch->StopAt(FRAMES);
    guestMatch->StopAt(FRAMES);

    std::vector<int> hostHeard;
    std::vector<int> guestHeard;
    for (std::uint32_t end = ROLLBACK_WINDOW; end <= FRAMES; end += ROLLBACK_WINDOW) {
        ASSERT_TRUE(TickTo(*hostMatch, *host, hostKeys, hostHeard, end)) << end;
        ASSERT_TRUE(ServiceUntil([&] { return guest->Steps().KnownFromOther() >= end; })) << end;
        ASSERT_TRUE(TickTo(*guestMatch, *guest, guestKeys, guestHeard, end)) << end;
        ASSERT_TRUE(ServiceUntil([&] { return host->Steps().KnownFromOther() >= end; })) << end;
    }
    Tick(*hostMatch, *host, hostKeys, hostHeard);
    ASSERT_EQ(hostMatch->Confirmed(), FRAMES);
    EXPECT_GE(hostMatch->Stats().rollbacks, 3u);
    EXPECT_EQ(guestMatch->Stats().rollbacks, 0u);

    const Game& game = guestMatch->Match();
    const std::vector<int> expected = {game.selectSound, game.selectSound, game.enterSound};
    ASSERT_NE(game.selectSound, game.enterSound);
    EXPECT_EQ(guestHeard, expected);
    std::ranges::sort(hostHeard);
    std::vector<int> sorted = expected;
    std::ranges::sort(sorted);
    EXPECT_EQ(hostHeard, sorted);
    EXPECT_EQ(HashBodies(*hostMatch->Match().world), HashBodies(*guestMatch->Match().world));
}

// The guest plays ahead on guesses; the host's M of frame 2 reaches it
// later, and the frames from it are played again: the quit must name the
// frame that began it, not the newest one.
TEST_F(NetMatchTest, AQuitLearntLateKeepsTheInputsOfTheFrameThatBeganIt)
{
    std::vector<int> heard;
    ASSERT_TRUE(TickTo(*guestMatch, *guest, {}, heard, 8));
    ASSERT_TRUE(ServiceUntil([&] { return host->Steps().KnownFromOther() >= 8; }));
    ASSERT_TRUE(TickTo(*hostMatch, *host, {{2, PRESSED_M}}, heard, 8));
    ASSERT_TRUE(ServiceUntil([&] { return guest->Steps().KnownFromOther() >= 8; }));
    ASSERT_EQ(guestMatch->Match().quitFrame, 0);
    Tick(*guestMatch, *guest, {}, heard);
    ASSERT_NE(guestMatch->Match().quitFrame, 0);
    EXPECT_GE(guestMatch->Stats().rollbacks, 1u);
    EXPECT_EQ(guestMatch->QuitInputs()[0], PRESSED_M);
    EXPECT_EQ(guestMatch->QuitInputs()[1], 0);
    EXPECT_EQ(hostMatch->QuitInputs()[0], PRESSED_M);
}

// The host starts six frames early; then both tick in turn. It must give
// way until they are in step, and the guest, behind, never.
TEST_F(NetMatchTest, TheSideAheadGivesWayUntilBothAreInStep)
{
    std::vector<int> heard;
    ASSERT_TRUE(TickTo(*hostMatch, *host, {}, heard, 6));
    const std::uint64_t early = hostMatch->Stats().slowed;
    for (int turn = 0; turn < 120; ++turn) {
        Tick(*hostMatch, *host, {}, heard);
        Tick(*guestMatch, *guest, {}, heard);
    }
    EXPECT_GT(hostMatch->Stats().slowed, early);
    EXPECT_EQ(guestMatch->Stats().slowed, 0u);
    const int gap = static_cast<int>(hostMatch->Present()) - static_cast<int>(guestMatch->Present());
    EXPECT_LE(std::abs(gap), 1) << hostMatch->Present() << " " << guestMatch->Present();
    // Giving way is a slowing, not a stop: both went on playing.
    EXPECT_GE(guestMatch->Present(), 100u);
}

// A guest that sends nothing: the host plays the window of guesses, then
// holds every tick (after a second of that the screen says it waits).
TEST_F(NetMatchTest, WithTheOtherSilentTheWindowIsPlayedThenEveryTickHolds)
{
    std::vector<int> heard;
    std::map<NetFrame, int> results;
    for (int tick = 0; tick < 60; ++tick) {
        const NetFrame result = Tick(*hostMatch, *host, {}, heard);
        if (tick >= 40)
            EXPECT_EQ(result, NetFrame::Held) << tick;
        ++results[result];
    }
    EXPECT_EQ(results[NetFrame::Played], static_cast<int>(ROLLBACK_WINDOW));
    EXPECT_EQ(hostMatch->Present(), ROLLBACK_WINDOW);
    EXPECT_EQ(hostMatch->Confirmed(), 0u);
}

}  // namespace
