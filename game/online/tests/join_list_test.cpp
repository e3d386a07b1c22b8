#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/online/join_list.h"

namespace {

using Kind = JoinLine::Kind;

const LanGame ALICE{"alice", "192.168.1.20", 27461, "1.0 abc"};
const LanGame BOB{"bob", "192.168.1.30", 4000, "1.0 abc"};
const LanGame OLD{"carol", "192.168.1.40", 27461, "0.9 def"};
const std::string OURS = "1.0 abc";

std::vector<Kind> Kinds(const std::vector<JoinLine>& lines)
{
    std::vector<Kind> kinds;
    for (const JoinLine& line : lines)
        kinds.push_back(line.kind);
    return kinds;
}

TEST(JoinList, GamesThenRecentThenTheTypedLineThenBack)
{
    const std::vector<JoinLine> lines = JoinLines({ALICE, OLD}, OURS, {"10.0.0.1:4000"});
    EXPECT_EQ(Kinds(lines), (std::vector<Kind>{Kind::Heading, Kind::Game, Kind::Game, Kind::Heading, Kind::Recent,
                                               Kind::Typed, Kind::Back}));
    EXPECT_EQ(lines[1].address, "192.168.1.20:27461");
    EXPECT_NE(lines[1].text.find("alice"), std::string::npos);
    EXPECT_FALSE(lines[1].otherBuild);
    EXPECT_TRUE(lines[2].otherBuild);
    EXPECT_NE(lines[2].text.find("OTHER VERSION"), std::string::npos);
    EXPECT_EQ(lines[4].address, "10.0.0.1:4000");

    // Nothing found and nothing recent: a line says so, no empty RECENT heading.
    EXPECT_EQ(Kinds(JoinLines({}, OURS, {})),
              (std::vector<Kind>{Kind::Heading, Kind::Heading, Kind::Typed, Kind::Back}));
}

TEST(JoinList, MovesOverHeadingsAndRoundTheEnds)
{
    JoinList list(JoinLines({ALICE}, OURS, {"10.0.0.1:4000", "10.0.0.2:4000"}));
    // Heading, alice, heading, recent 1, recent 2, typed, back.
    EXPECT_EQ(list.ChosenIndex(), 3) << "starts on the newest recent address";
    const int downs[] = {4, 5, 6, 1, 3};
    for (int expected : downs) {
        list.Move(1);
        EXPECT_EQ(list.ChosenIndex(), expected);
    }
    list.Move(-1);
    EXPECT_EQ(list.ChosenIndex(), 1);
    list.Move(-1);
    EXPECT_EQ(list.Chosen().kind, Kind::Back);

    JoinList empty(JoinLines({}, OURS, {}));
    EXPECT_EQ(empty.Chosen().kind, Kind::Typed) << "nothing recent: starts on the typed line";
}

TEST(JoinList, TheChoiceStaysOnItsLineWhileGamesComeAndGo)
{
    JoinList list(JoinLines({BOB}, OURS, {"10.0.0.1:4000"}));
    list.Move(-1);
    ASSERT_EQ(list.Chosen().address, BOB.address + ":4000");
    // alice sorts before bob and appears: bob is still the one chosen.
    list.Refresh(JoinLines({ALICE, BOB}, OURS, {"10.0.0.1:4000"}));
    EXPECT_EQ(list.Chosen().address, "192.168.1.30:4000");
    EXPECT_EQ(list.ChosenIndex(), 2);
    // bob stops hosting: the choice falls on the next line that can be chosen.
    list.Refresh(JoinLines({ALICE}, OURS, {"10.0.0.1:4000"}));
    EXPECT_EQ(list.Chosen().kind, Kind::Recent);
    // The typed line is the same line whatever games there are.
    list.Move(1);
    ASSERT_EQ(list.Chosen().kind, Kind::Typed);
    list.Refresh(JoinLines({}, OURS, {"10.0.0.1:4000"}));
    EXPECT_EQ(list.Chosen().kind, Kind::Typed);
}

}  // namespace
