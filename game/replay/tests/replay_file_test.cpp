/*
 * Round-trips recorded matches through the replay format: ReplayWriter encodes a start and frames,
 * ParseReplay validates the bytes into a Replay, ReplayReader yields frames with their
 * checkpoints, and ReplayPlayer replays and compares hashes. Further tests cover the cursor being
 * kept only while the mouse button is held, the checkpoint where a differing replay is reported,
 * out-of-range start fields, and cut, flipped or foreign bytes, each refused with a reason.
 */
#include "game/replay/replay_file.h"

#include "game/replay/replay_player.h"
#include "game/replay/tests/replay_fixture.h"

namespace {

// The file of a recorded match, with the hashes the live match had; frames
// may be swapped for others to act out a replay that goes its own way.
std::vector<std::uint8_t> Encode(const RecordedMatch& match, const std::vector<FrameInput>& frames)
{
    ReplayWriter writer(match.start, false);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        writer.Frame(frames[k]);
        // Frame k is update k + 1, so the live hash after that update is stored whenever k + 1 is
        // a multiple of HASH_INTERVAL. The reader hands it back with the next frame, which is why
        // the check below expects a checkpoint at frame k where k % HASH_INTERVAL == 0.
        if ((k + 1) % HASH_INTERVAL == 0)
            writer.Checkpoint(match.hashes[k]);
    }
    // The trailing input reuses the last frame's held keys and carries only one keydown, which is
    // played after the final update.
    FrameInput trailing = frames.back();
    trailing.messages = {{WM_KEYDOWN, 'M', 1}};
    return writer.Finish(trailing, match.hashes.back());
}

struct Played {
    // Stays -1 when every checkpoint agreed, as the first test expects.
    std::int64_t divergedAfter;
    std::uint32_t lastAgreed;
    std::uint32_t updates;
    std::int32_t quitFrame;
};

Played Play(const Replay& replay)
{
    ReplayPlayer player(replay);
    // Step returns false once playback ends or stops on a mismatch.
    while (player.Step()) {
    }
    return {player.DivergedAfter(), player.LastAgreed(), player.UpdatesDone(), player.Match().quitFrame};
}

TEST_F(ReplayTest, WrittenReplayReadsBackAndPlaysToEveryHash)
{
    const RecordedMatch match = RecordScriptedMatch(900);
    const std::vector<std::uint8_t> bytes = Encode(match, match.frames);

    std::string error;
    const std::optional<Replay> replay = ParseReplay(bytes, &error);
    ASSERT_TRUE(replay) << error;
    EXPECT_TRUE(replay->start == match.start);
    EXPECT_EQ(replay->updates, 900u);
    ReplayReader reader(*replay);
    std::optional<std::uint32_t> checkpoint;
    for (std::size_t k = 0; k < match.frames.size(); ++k) {
        ASSERT_TRUE(reader.NextFrame(checkpoint));
        const FrameInput& read = reader.Input();
        const FrameInput& recorded = match.frames[k];
        ASSERT_EQ(read.messages, recorded.messages) << "frame " << k;
        ASSERT_EQ(read.keys, recorded.keys) << "frame " << k;
        ASSERT_EQ(read.clock, recorded.clock) << "frame " << k;
        ASSERT_EQ(read.joysticksRead, recorded.joysticksRead) << "frame " << k;
        for (int j = 0; j < 2; ++j) {
            // A joystick reading is compared only when its bit is set in joysticksRead; otherwise
            // nothing was read and nothing is kept.
            if (recorded.joysticksRead >> j & 1)
                ASSERT_TRUE(read.joysticks[j] == recorded.joysticks[j]) << "frame " << k;
        }
        EXPECT_EQ(checkpoint.has_value(), k > 0 && k % HASH_INTERVAL == 0) << "frame " << k;
    }
    // After 900 frames, NextFrame reports no further update and leaves the trailing input.
    EXPECT_FALSE(reader.NextFrame(checkpoint)) << "then the input after the last update";

    const Played played = Play(*replay);
    EXPECT_EQ(played.divergedAfter, -1);
    EXPECT_EQ(played.lastAgreed, 900u);
    EXPECT_EQ(played.updates, 900u);
    // A non-zero quitFrame shows that the trailing keydown was handled after the last update.
    EXPECT_NE(played.quitFrame, 0) << "the message after the last update reaches the match";
}

// The cursor steers only while the button is held: only then is it kept.
TEST_F(ReplayTest, CursorIsKeptWhileTheMouseButtonIsHeld)
{
    struct Frame {
        int x, y;
        bool button;
    };
    // The cursor is checked only on frames with the button down, including the out-of-window point
    // (-5, 700). The frames with the button up carry no cursor to compare.
    const Frame frames[] = {{10, 10, false}, {50, 60, true}, {-5, 700, true}, {300, 300, false}, {301, 300, true}};
    StartState start;
    start.context.settings.controlerMode[0] = Mouse;
    ReplayWriter writer(start, true);
    ReplayWriter keysOnly(start, false);
    FrameInput input;
    for (const Frame& f : frames) {
        input.cursor = POINT{f.x, f.y};
        input.keys[VK_LBUTTON] = f.button;
        writer.Frame(input);
        keysOnly.Frame(input);
    }
    // For the same frames, the writer built with true must produce more bytes than the one built
    // with false.
    EXPECT_LT(keysOnly.Size(), writer.Size());
    std::string error;
    const std::optional<Replay> replay = ParseReplay(writer.Finish(input, 0), &error);
    ASSERT_TRUE(replay) << error;
    ReplayReader reader(*replay);
    std::optional<std::uint32_t> checkpoint;
    for (const Frame& f : frames) {
        ASSERT_TRUE(reader.NextFrame(checkpoint));
        if (f.button) {
            EXPECT_EQ(reader.Input().cursor.x, f.x);
            EXPECT_EQ(reader.Input().cursor.y, f.y);
        }
    }
}

TEST_F(ReplayTest, OtherInputIsReportedAtTheFirstCheckpointThatDiffers)
{
    const RecordedMatch match = RecordScriptedMatch(900);
    std::vector<FrameInput> other = match.frames;
    // Frames 400 to 439 are updates 401 to 440, all after the checkpoint at 360 updates. The first
    // stored checkpoint after the change is at 420 updates, and playback halts there, so 420
    // updates are done.
    for (int k = 400; k < 440; ++k)
        other[k].keys.set('S');  // the left piece sinks
    std::string error;
    const std::optional<Replay> replay = ParseReplay(Encode(match, other), &error);
    ASSERT_TRUE(replay) << error;
    const Played played = Play(*replay);
    EXPECT_EQ(played.lastAgreed, 360u);
    EXPECT_EQ(played.divergedAfter, 420);
    EXPECT_EQ(played.updates, 420u) << "playback stops where the world first differs";
}

// A start no game could make is refused with the field named, so that no file
// can ask for endless work.
TEST_F(ReplayTest, StartValuesOutOfBoundsAreRefusedByName)
{
    struct Case {
        const char* reason;
        void (*set)(StartState&);
    };
    // Each case pushes one field just past its range. The error must equal the reason text
    // exactly, not merely contain it.
    const Case cases[] = {
        {"corrupt (iterations out of range)", [](StartState& s) { s.context.settings.iterations = 65536; }},
        {"corrupt (iterations out of range)", [](StartState& s) { s.context.settings.iterations = -1; }},
        {"corrupt (effects per burst out of range)", [](StartState& s) { s.context.settings.effectNum = 1001; }},
        {"corrupt (joystick 1 state out of range)", [](StartState& s) { s.context.joysticks.state[0].lX = 1001; }},
        {"corrupt (joystick 2 state out of range)", [](StartState& s) { s.context.joysticks.state[1].rgdwPOV[0] = 36000; }},
        {"corrupt (mode out of range)", [](StartState& s) { s.mode = 4; }},
    };
    for (const Case& c : cases) {
        StartState start;
        c.set(start);
        ReplayWriter writer(start, false);
        std::string error;
        EXPECT_FALSE(ParseReplay(writer.Finish(FrameInput{}, 0), &error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

TEST_F(ReplayTest, DamagedOrForeignFilesAreRefusedWithTheirReason)
{
    const RecordedMatch match = RecordScriptedMatch(400);
    const std::vector<std::uint8_t> good = Encode(match, match.frames);
    std::string error;

    // Every strict prefix is refused. The error left after the loop comes from the longest prefix,
    // one byte short.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(ParseReplay(cut, &error)) << "cut to " << length;
    }
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;

    for (std::size_t at = 0; at < good.size(); ++at) {
        // Flipping the lowest or highest bit of any single byte must also be refused.
        for (std::uint8_t flip : {0x01, 0x80}) {
            std::vector<std::uint8_t> bad = good;
            bad[at] ^= flip;
            ASSERT_FALSE(ParseReplay(bad, &error)) << "byte " << at << " changed";
        }
    }

    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        const char* reason;
    };
    // Each case overwrites one byte at the given offset and expects the reason to appear within
    // the error.
    const Case cases[] = {
        {"magic", 0, 'X', "not a TOVRENIX replay"},
        {"format version", 4, 2, "this program reads format 1"},
        {"build id", 6 + 6, '9', "made by another build (rules 9"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(ParseReplay(bad, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // A single extra byte after a valid file is refused too.
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(ParseReplay(longer, &error));
}

}  // namespace
