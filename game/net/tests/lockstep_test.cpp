/*
 * Tests a two-peer lockstep scheme: the input and rollback delays chosen from a round trip, that
 * both peers play identical input pairs over a lossy line, that a frame waits for the other side's
 * input, that known inputs cannot be rewritten, and that world hashes are compared once per
 * interval. PlayThrough drives two Lockstep objects tick by tick. On each tick it first delivers
 * the due messages, decoded against the receiver's window. Then, for each side, it adds a local
 * input when one is asked for, sends the outgoing inputs, and advances only once the frame is
 * ready.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "game/net/lockstep.h"

namespace {

// The floor of 2 holds from -5 up to 16 ms and the ceiling of 12 from 360 ms up, so a negative or
// huge round trip is clamped, not rejected.
TEST(Lockstep, InputDelayFollowsTheRoundTrip)
{
    const struct {
        double roundTripMs;
        std::uint32_t delay;
    } cases[] = {{-5, 2}, {0, 2}, {16, 2}, {40, 3}, {100, 4}, {120, 5}, {200, 7}, {360, 12}, {5000, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(InputDelayFor(c.roundTripMs), c.delay) << c.roundTripMs;
}

// {200, 0, 0} against {200, 20, 1} shows that jitter adds to the round trip, and {60, 150, 2} and
// {5000, 0, 2} show the cap of two.
TEST(Lockstep, RollbackDelayGrowsWithTheRoundTripAndJitterUpToTwo)
{
    const struct {
        double roundTripMs;
        double jitterMs;
        std::uint32_t delay;
    } cases[] = {{-5, -1, 0}, {0, 0, 0}, {40, 10, 0}, {100, 10, 0}, {200, 0, 0}, {200, 20, 1},
                 {250, 15, 2}, {300, 10, 2}, {60, 150, 2}, {5000, 0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(RollbackDelayFor(c.roundTripMs, c.jitterMs), c.delay) << c.roundTripMs << " +-" << c.jitterMs;
}

// A message on its way through a seeded, lossy, duplicating, reordering line.
struct InFlight {
    // The message is delivered on the first tick whose delivery pass finds arrives <= tick, which
    // is never the tick it was sent on, because that pass has already run.
    int arrives;  // tick
    // Index of the receiving peer, always 1 - side of the sender.
    int to;
    EncodedMessage message;
};

// Base delay, a uniform spread of +-jitterTicks around it, the chance that a send is lost, and the
// chance that a send that is not lost goes out twice.
struct Line {
    int delayTicks;
    int jitterTicks;
    double loss;
    double duplication;
};

// Two peers, each pressing its own seeded keys, tick by tick through a line
// that carries the wire form of their messages. Both must run every frame on
// the very same pair of inputs, the ones each side gave.
void PlayThrough(const Line& line, std::uint32_t seed, int frames, int* stalledTicks)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    // Both use input delay 4, which is why frames 0 to 3 play empty inputs in the check below.
    Lockstep peers[2] = {Lockstep(0, 4), Lockstep(1, 4)};
    std::vector<NetInput> given[2];
    std::vector<std::pair<NetInput, NetInput>> played[2];
    std::vector<InFlight> line_;
    *stalledTicks = 0;
    // The frames * 20 bound ends a run that never finishes instead of hanging. A side that has
    // reached frames keeps sending, so the other side can still finish.
    for (int tick = 0; tick < frames * 20 && (peers[0].Frame() < frames || peers[1].Frame() < frames); ++tick) {
        for (auto it = line_.begin(); it != line_.end();) {
            if (it->arrives <= tick) {
                // Decoding against the receiver's own window widens the 16-bit frames. A message
                // that fails to decode is dropped, just as a lost one is.
                const auto message = DecodeMessage({it->message.bytes.data(), it->message.size}, peers[it->to].Window());
                if (message)
                    peers[it->to].Receive(std::get<Inputs>(*message));
                it = line_.erase(it);
            } else {
                ++it;
            }
        }
        for (int side = 0; side < 2; ++side) {
            Lockstep& steps = peers[side];
            if (steps.NeedsLocalInput()) {
                // Masking with NET_INPUT_BITS keeps every random input valid for the encoder.
                const NetInput input = static_cast<NetInput>(random() & NET_INPUT_BITS);
                given[side].push_back(input);
                steps.AddLocalInput(input);
            }
            // Each side resends its outgoing inputs on every tick, so a lost copy is made up for
            // by a later one. The duplication draw happens only when the loss draw keeps the
            // message: with loss 0.33, a first draw of 0.2 sends nothing.
            const int copies = share(random) < line.loss ? 0 : share(random) < line.duplication ? 2 : 1;
            for (int c = 0; c < copies; ++c) {
                // With jitterTicks 2, random() % 5 - 2 gives an offset from -2 to 2.
                const int jitter = line.jitterTicks ? static_cast<int>(random() % (2 * line.jitterTicks + 1)) - line.jitterTicks : 0;
                // The max clamps a negative delay, such as delay 2 with jitter -2, to zero, so the
                // message is delivered on the next tick.
                line_.push_back({tick + std::max(0, line.delayTicks + jitter), 1 - side, EncodeMessage(steps.Outgoing())});
            }
            // A stall counts only while this side still has frames to play.
            if (!steps.Ready() || steps.Frame() >= static_cast<std::uint32_t>(frames)) {
                *stalledTicks += steps.Frame() < static_cast<std::uint32_t>(frames);
                continue;
            }
            // The pair is recorded before Advance, while InputOf still refers to the frame being
            // played.
            played[side].push_back({steps.InputOf(0), steps.InputOf(1)});
            steps.Advance();
        }
    }
    ASSERT_EQ(played[0].size(), static_cast<std::size_t>(frames));
    ASSERT_EQ(played[1].size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(played[0], played[1]);
    for (int f = 0; f < frames; ++f) {
        // The first four frames run on empty inputs; then each side's own, in order.
        const NetInput left = f < 4 ? 0 : given[0][f - 4];
        // Index f - 4 undoes the input delay: the side's first given input is played on frame 4.
        const NetInput right = f < 4 ? 0 : given[1][f - 4];
        ASSERT_EQ(played[0][f], std::make_pair(left, right)) << "frame " << f;
    }
}

// The seed is fixed at 7, so each case is repeatable. Only the lines whose delay stays under the
// input delay of 4 are required never to stall.
TEST(Lockstep, BothSidesRunTheSameInputsOverABadLine)
{
    const struct {
        const char* what;
        Line line;
        bool stallFree;
    } cases[] = {
        {"perfect line", {0, 0, 0.0, 0.0}, true},
        {"delay within the input delay", {3, 0, 0.0, 0.0}, true},
        {"jitter reorders", {2, 2, 0.0, 0.0}, false},
        {"a third lost", {1, 0, 0.33, 0.0}, false},
        {"duplicates", {1, 1, 0.0, 0.5}, false},
        {"longer than the input delay", {9, 3, 0.1, 0.1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int stalled = 0;
        PlayThrough(c.line, 7, 600, &stalled);
        if (c.stallFree)
            EXPECT_EQ(stalled, 0);
    }
}

TEST(Lockstep, AFrameIsHeldUntilTheOtherInputArrives)
{
    // Side 0 with delay 2. Frames 0 and 1 need nothing from the other side, so local input alone
    // makes them ready.
    Lockstep steps(0, 2);
    for (int f = 0; f < 2; ++f) {
        steps.AddLocalInput(1);
        ASSERT_TRUE(steps.Ready());
        steps.Advance();
    }
    steps.AddLocalInput(1);
    // Frame 2 lacks the other side's input. The local input is already queued ahead, so none more
    // is asked for.
    EXPECT_FALSE(steps.Ready());
    EXPECT_FALSE(steps.NeedsLocalInput());
    // An input for a later frame does not fill the gap.
    Inputs later;
    later.first = 3;
    later.count = 1;
    later.inputs[0] = 5;
    // Frame 3 is stored, as the final check shows, but frame 2 is still missing.
    steps.Receive(later);
    EXPECT_FALSE(steps.Ready());
    Inputs gap = later;
    gap.first = 2;
    gap.inputs[0] = 6;
    steps.Receive(gap);
    ASSERT_TRUE(steps.Ready());
    EXPECT_EQ(steps.InputOf(1), 6);
    steps.Advance();
    EXPECT_EQ(steps.InputOf(1), 5);
}

TEST(Lockstep, APeerCannotRewriteKnownInputsOrSkipUnsentOnes)
{
    // Side 1 with delay 3.
    Lockstep steps(1, 3);
    for (int f = 0; f < 5; ++f)
        steps.AddLocalInput(static_cast<NetInput>(f + 1));  // frames 3..7
    Inputs other;
    other.first = 3;
    other.count = 2;
    other.inputs[0] = 9;
    other.inputs[1] = 9;
    // Acknowledging frames never sent must not make this side stop sending.
    other.ack = 60;
    steps.Receive(other);
    // The ack is held to the last frame actually sent, 7. The next send therefore starts at 8 and
    // carries nothing yet.
    EXPECT_EQ(steps.Outgoing().count, 0);
    EXPECT_EQ(steps.Outgoing().first, 8u);
    // A second version of a known input is ignored.
    other.inputs[0] = 1;
    steps.Receive(other);
    for (int f = 0; f < 3; ++f)
        steps.Advance();
    ASSERT_TRUE(steps.Ready());
    // The first value for frame 3, 9, is kept, and the later 1 is not.
    EXPECT_EQ(steps.InputOf(0), 9);
    // Inputs beyond the kept frames are ignored rather than stored.
    Inputs far;
    far.first = steps.Frame() + LOCKSTEP_RING;
    far.count = 1;
    steps.Receive(far);
    // The count of 5 was reached by the three empty frames and the two received frames 3 and 4.
    // The far input leaves it unchanged.
    EXPECT_EQ(steps.KnownFromOther(), 5u);
}

TEST(Lockstep, WorldHashesAreComparedPerInterval)
{
    // Builds a side-0 Lockstep with delay 2 at the given frame. The other side's input for f + 2
    // is fed before each Advance, so every frame is ready.
    auto at = [](std::uint32_t frame) {
        Lockstep steps(0, 2);
        for (std::uint32_t f = 0; f < frame; ++f) {
            steps.AddLocalInput(0);
            Inputs other;
            other.first = f + 2;
            other.count = 1;
            steps.Receive(other);
            steps.Advance();
        }
        return steps;
    };
    Lockstep equal = at(60);
    equal.SetLocalHash(42);
    // Matching hashes for frame 60 keep the two sides in sync.
    equal.ReceiveHash({60, 42});
    EXPECT_FALSE(equal.OutOfSync());

    // The other side's hash may come first.
    Lockstep differ = at(60);
    differ.ReceiveHash({60, 41});
    EXPECT_FALSE(differ.OutOfSync());
    differ.SetLocalHash(42);
    EXPECT_TRUE(differ.OutOfSync());

    // Hashes for frames that end no interval, or far off, are ignored.
    Lockstep stray = at(120);
    stray.SetLocalHash(42);
    stray.ReceiveHash({121, 1});
    stray.ReceiveHash({240, 1});
    // Frame 121 ends no interval, and frames 240 and 0 are rejected as well, so only frame 120 is
    // compared.
    stray.ReceiveHash({0, 1});
    EXPECT_FALSE(stray.OutOfSync());
    stray.ReceiveHash({120, 1});
    EXPECT_TRUE(stray.OutOfSync());
}

}  // namespace
