/*
 * Checks that a recorded match can be played back from its start state and frames alone, matching
 * the live hashes frame by frame, and that each part of the record is needed, since removing any
 * one part makes the played-back hashes differ.
 */
#include "game/replay/tests/replay_fixture.h"

namespace {

TEST_F(ReplayTest, RecordedMatchPlaysBackFrameByFrameFromTheRecordAlone)
{
    const RecordedMatch match = RecordScriptedMatch(900);
    // RecordScriptedMatch sets joysticksRead to 1 on every frame, so frame 5 must carry one
    // reading.
    EXPECT_TRUE(match.start.cpu[0] == false && match.start.cpu[1] == false);
    EXPECT_TRUE(match.start.keys['2']);
    ASSERT_EQ(match.frames[5].joysticksRead, 1);

    // PlayBack builds a new Game from a copy of the recorded context, so nothing from the
    // recording run leaks in.
    const std::vector<std::uint64_t> played = PlayBack(match.start, match.frames);
    ASSERT_EQ(played.size(), match.hashes.size());
    for (std::size_t k = 0; k < played.size(); ++k)
        ASSERT_EQ(played[k], match.hashes[k]) << "diverged at frame " << k;
}

// Each part of the record is needed: without it the match goes elsewhere.
TEST_F(ReplayTest, EveryPartOfTheRecordSteersTheMatch)
{
    const RecordedMatch match = RecordScriptedMatch(700);
    struct Case {
        const char* part;
        void (*strip)(RecordedMatch&);
    };
    // The "generator" case moves the random state by one, and the "stick setting" case turns the
    // right player's axis off.
    const Case cases[] = {
        {"messages", [](RecordedMatch& m) { for (FrameInput& f : m.frames) f.messages.clear(); }},
        {"keys", [](RecordedMatch& m) { for (FrameInput& f : m.frames) f.keys.reset(); }},
        {"joysticks", [](RecordedMatch& m) { for (FrameInput& f : m.frames) f.joysticksRead = 0; }},
        {"generator", [](RecordedMatch& m) { m.start.context.random.state += 1; }},
        {"start keys", [](RecordedMatch& m) { m.start.keys.reset(); }},
        {"stick setting", [](RecordedMatch& m) { m.start.context.settings.useAxis[1] = false; }},
    };
    for (const Case& c : cases) {
        // A fresh copy each time, so each case strips exactly one part.
        RecordedMatch stripped = match;
        c.strip(stripped);
        EXPECT_NE(PlayBack(stripped.start, stripped.frames), match.hashes) << c.part;
    }
}

}  // namespace
