// Snapshots of whole matches, taken from the recorded replays: a match put
// back must go on exactly as it went on from the save.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/match/match_snapshot.h"
#include "game/replay/replay_file.h"
#include "game/replay/tests/replay_fixture.h"

namespace {

const char* const FIXTURES[] = {"two-players.tvr", "versus-computer.tvr", "survival.tvr", "survival-levels.tvr"};

// A replay decoded into its frames, so that any stretch of it can run twice.
struct FixtureFrames {
    Replay replay;
    std::vector<FrameInput> frames;
    // checkpoints[i]: the low 32 bits of the hash after i updates, when stored.
    std::vector<std::optional<std::uint32_t>> checkpoints;
    FrameInput trailing;
};

FixtureFrames Decode(const char* name)
{
    std::string error;
    std::optional<Replay> replay = LoadReplay((std::filesystem::path(REPLAY_FIXTURES) / name).string(), &error);
    EXPECT_TRUE(replay) << error;
    FixtureFrames fixture{replay ? std::move(*replay) : Replay{}, {}, {}, {}};
    if (!replay)
        return fixture;
    ReplayReader reader(fixture.replay);
    for (;;) {
        std::optional<std::uint32_t> checkpoint;
        const bool update = reader.NextFrame(checkpoint);
        fixture.checkpoints.push_back(checkpoint);
        if (!update)
            break;
        fixture.frames.push_back(reader.Input());
    }
    fixture.trailing = reader.Input();
    EXPECT_EQ(fixture.frames.size(), fixture.replay.updates);
    return fixture;
}

// The fixture's match in a Game of its own, as the replay viewer plays it.
struct FixtureMatch {
    explicit FixtureMatch(const FixtureFrames& fixture) : context(fixture.replay.start.context), game(context)
    {
        game.Init(fixture.replay.start);
        game.writesHighScore = false;
    }

    std::uint64_t Hash() const { return HashBodies(*game.world); }

    std::uint64_t Run(const FrameInput& input)
    {
        game.Update(input);
        return Hash();
    }

    // The hashes after each of frames [from, from + count).
    std::vector<std::uint64_t> Run(const FixtureFrames& fixture, std::size_t from, std::size_t count)
    {
        std::vector<std::uint64_t> hashes;
        for (std::size_t i = from; i < from + count && i < fixture.frames.size(); ++i)
            hashes.push_back(Run(fixture.frames[i]));
        return hashes;
    }

    MatchSnapshot Save() const
    {
        MatchSnapshot snapshot;
        EXPECT_TRUE(SaveMatch(game, snapshot));
        return snapshot;
    }

    void Restore(const MatchSnapshot& snapshot) { ASSERT_TRUE(RestoreMatch(game, snapshot)); }

    MatchContext context;
    Game game;
};

// Every fact of a world the next step reads, bit for bit: each body's
// motion, mass and flags, each fixture's material, kind and swept box, each
// contact's manifold with the impulses kept for warm starting, and the shape
// of the broad-phase tree. (The arena's bytes themselves may differ where they
// hold no state: free slots, padding and the step's timings.)
class WorldDigest {
public:
    explicit WorldDigest(const b2World& world)
    {
        Add(world.GetBodyCount());
        Add(world.GetContactCount());
        Add(world.GetProxyCount());
        Add(world.GetTreeHeight());
        Add(world.GetTreeBalance());
        Add(world.GetTreeQuality());
        for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
            Add(body->GetType());
            Add(body->IsAwake() | body->IsEnabled() << 1 | body->IsBullet() << 2 | body->IsFixedRotation() << 3);
            Add(body->GetTransform().p);
            Add(body->GetTransform().q.s);
            Add(body->GetTransform().q.c);
            Add(body->GetAngle());
            Add(body->GetWorldCenter());
            Add(body->GetLinearVelocity());
            Add(body->GetAngularVelocity());
            Add(body->GetMass());
            Add(body->GetInertia());
            Add(body->GetLinearDamping());
            Add(body->GetAngularDamping());
            Add(const_cast<b2Body*>(body)->GetUserData().pointer);
            for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
                Add(fixture->GetDensity());
                Add(fixture->GetFriction());
                Add(fixture->GetRestitution());
                Add(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
                const b2AABB& box = fixture->GetAABB(0);
                Add(box.lowerBound);
                Add(box.upperBound);
            }
        }
        for (const b2Contact* contact = world.GetContactList(); contact; contact = contact->GetNext()) {
            Add(reinterpret_cast<std::uintptr_t>(contact->GetFixtureA()));
            Add(reinterpret_cast<std::uintptr_t>(contact->GetFixtureB()));
            Add(contact->IsTouching() | contact->IsEnabled() << 1);
            Add(contact->GetFriction());
            Add(contact->GetRestitution());
            const b2Manifold& manifold = *contact->GetManifold();
            Add(manifold.pointCount);
            if (manifold.pointCount == 0)
                continue;  // the rest of an empty manifold is left unset
            Add(manifold.type);
            Add(manifold.localNormal);
            Add(manifold.localPoint);
            for (int i = 0; i < manifold.pointCount; ++i) {
                Add(manifold.points[i].localPoint);
                Add(manifold.points[i].normalImpulse);
                Add(manifold.points[i].tangentImpulse);
                Add(std::uint64_t{manifold.points[i].id.key});
            }
        }
    }

    bool operator==(const WorldDigest&) const = default;

private:
    void Add(std::uint64_t value) { words.push_back(value); }
    void Add(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        words.push_back(bits);
    }
    void Add(const b2Vec2& v)
    {
        Add(v.x);
        Add(v.y);
    }
    void Add(int value) { words.push_back(static_cast<std::uint64_t>(value)); }
    void Add(bool value) { words.push_back(value); }

    std::vector<std::uint64_t> words;
};

// A match at one moment: its world, every value of the Game and its context.
struct MatchFacts {
    explicit MatchFacts(const Game& game) : world(*game.world), state(game), context(game.context) {}
    WorldDigest world;
    MatchState state;
    MatchContext context;
};

void ExpectSameMatch(const MatchFacts& a, const MatchFacts& b, const std::string& where)
{
    EXPECT_TRUE(a.world == b.world) << where << ": the worlds differ";
    EXPECT_TRUE(a.state == b.state) << where << ": the Game's values differ";
    EXPECT_TRUE(a.context == b.context) << where << ": the contexts differ";
}

// The rest of the match from frame `from`: every stored checkpoint agrees and
// the final hash, after the trailing input, is the recorded one.
void ExpectEndsAsRecorded(FixtureMatch& match, const FixtureFrames& fixture, std::size_t from)
{
    for (std::size_t i = from; i < fixture.frames.size(); ++i) {
        match.Run(fixture.frames[i]);
        if (const auto& checkpoint = fixture.checkpoints[i + 1]; checkpoint) {
            ASSERT_EQ(static_cast<std::uint32_t>(match.Hash()), *checkpoint) << "after update " << i + 1;
        }
    }
    match.game.HandleMessages(fixture.trailing);
    EXPECT_EQ(match.Hash(), fixture.replay.finalHash);
}

// At many frames of every fixture: save, run k frames, restore, run the same k
// frames again. Both runs agree frame by frame and end in the same match, and
// the match still ends as recorded.
TEST_F(ReplayTest, FramesAfterARestoreRepeatTheFramesAfterTheSave)
{
    constexpr std::size_t SAVE_EVERY = 97;
    constexpr std::size_t RUNS[] = {1, 4, 13, 40};
    for (const char* name : FIXTURES) {
        SCOPED_TRACE(name);
        const FixtureFrames fixture = Decode(name);
        ASSERT_FALSE(fixture.frames.empty());
        FixtureMatch match(fixture);
        std::size_t saves = 0;
        for (std::size_t save = 0; save < fixture.frames.size(); ++save) {
            if (save % SAVE_EVERY != 0) {
                match.Run(fixture.frames[save]);
                continue;
            }
            const std::size_t k = RUNS[save / SAVE_EVERY % std::size(RUNS)];
            const MatchSnapshot saved = match.Save();
            const std::vector<std::uint64_t> first = match.Run(fixture, save, k);
            const MatchFacts afterFirst(match.game);
            match.Restore(saved);
            const std::vector<std::uint64_t> again = match.Run(fixture, save, k);
            ASSERT_EQ(again.size(), first.size());
            for (std::size_t i = 0; i < first.size(); ++i)
                ASSERT_EQ(again[i], first[i]) << "saved before frame " << save << ", differs " << i + 1 << " frames on";
            ExpectSameMatch(MatchFacts(match.game), afterFirst, "saved before frame " + std::to_string(save));
            save += again.size() - 1;
            ++saves;
        }
        EXPECT_GT(saves, 20u);
        match.game.HandleMessages(fixture.trailing);
        EXPECT_EQ(match.Hash(), fixture.replay.finalHash);
    }
}

// A save and a restore at every frame, with the frame in between first run on
// the input of another frame (as a rollback runs a wrong guess): the match
// passes every checkpoint and ends with the recorded hash.
TEST_F(ReplayTest, ASaveAndRestoreAtEveryFrameLeavesNoTrace)
{
    for (const char* name : FIXTURES) {
        SCOPED_TRACE(name);
        const FixtureFrames fixture = Decode(name);
        ASSERT_FALSE(fixture.frames.empty());
        FixtureMatch match(fixture);
        MatchSnapshot snapshot;
        const std::size_t n = fixture.frames.size();
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(SaveMatch(match.game, snapshot));
            match.Run(fixture.frames[(i + n / 3) % n]);
            match.Restore(snapshot);
            match.Run(fixture.frames[i]);
            if (const auto& checkpoint = fixture.checkpoints[i + 1]; checkpoint) {
                ASSERT_EQ(static_cast<std::uint32_t>(match.Hash()), *checkpoint) << "after update " << i + 1;
            }
        }
        match.game.HandleMessages(fixture.trailing);
        EXPECT_EQ(match.Hash(), fixture.replay.finalHash);
    }
}

int CountGrey(const Game& game)
{
    return static_cast<int>(std::count_if(game.blocks.begin(), game.blocks.end(),
                                          [](const b2Body* body) { return KindOf(body) == Grey; }));
}

// Between the save and the restore the match lived on: pieces dropped, blocks
// cleared and destroyed, garbage fell, a level was cleared and the well
// emptied, and more was added by hand. The restore brings back the saved
// match whole, and it goes on to its recorded end.
TEST_F(ReplayTest, RestoresOverAMatchThatMovedOn)
{
    const FixtureFrames fixture = Decode("survival-levels.tvr");
    ASSERT_FALSE(fixture.frames.empty());
    FixtureMatch match(fixture);
    // Play to just before the first level clear.
    std::size_t levelUp = 0;
    {
        FixtureMatch scout(fixture);
        while (levelUp < fixture.frames.size() && scout.game.level == 1)
            scout.Run(fixture.frames[levelUp++]);
        ASSERT_EQ(scout.game.level, 2);
    }
    constexpr std::size_t BEFORE = 400;
    ASSERT_GT(levelUp, BEFORE + 300);
    const std::size_t save = levelUp - BEFORE;
    match.Run(fixture, 0, save);
    const MatchSnapshot saved = match.Save();
    const MatchFacts savedFacts(match.game);
    const std::size_t savedBodies = static_cast<std::size_t>(match.game.world->GetBodyCount());
    const std::size_t savedArena = match.game.arena.UsedBytes();

    // Watch the match live on past the level clear.
    constexpr std::size_t AHEAD = BEFORE + 200;
    std::uint32_t mostScore = 0;
    int garbageFalls = 0;
    int grey = CountGrey(match.game);
    std::size_t fewestBlocks = match.game.blocks.size();
    std::vector<std::uint64_t> first;
    for (std::size_t i = save; i < save + AHEAD; ++i) {
        first.push_back(match.Run(fixture.frames[i]));
        mostScore = std::max(mostScore, match.game.score);
        const int nowGrey = CountGrey(match.game);
        garbageFalls += nowGrey >= grey + 8;
        grey = nowGrey;
        fewestBlocks = std::min(fewestBlocks, match.game.blocks.size());
    }
    EXPECT_GT(mostScore, saved.state.score) << "no blocks were cleared";
    EXPECT_GT(garbageFalls, 0) << "no garbage fell";
    EXPECT_LT(fewestBlocks, saved.state.blocks.size() / 2) << "the level clear emptied no well";
    EXPECT_EQ(match.game.level, 2);
    // And by hand: garbage, a new block, one taken out and destroyed.
    match.game.DropGarbage(12, 1, 1.0f);
    match.game.CreateBlock(1, 2.0f, 1.5f, 0.3f, -5.0f, 20.0f);
    match.game.TakeOutOfPlay(match.game.blocks.front());
    match.game.DestroyDoomed();
    match.Run(fixture.frames[save + AHEAD]);

    match.Restore(saved);
    b2World& world = *match.game.world;
    EXPECT_EQ(static_cast<std::size_t>(world.GetBodyCount()), savedBodies);
    EXPECT_EQ(match.game.arena.UsedBytes(), savedArena);
    std::size_t listed = 0;
    for (b2Body* body = world.GetBodyList(); body; body = body->GetNext())
        listed += std::count(match.game.blocks.begin(), match.game.blocks.end(), body);
    EXPECT_EQ(listed, match.game.blocks.size()) << "every block the Game lists is a body of the world again";
    ExpectSameMatch(MatchFacts(match.game), savedFacts, "just restored");
    EXPECT_EQ(match.game.level, 1);

    EXPECT_EQ(match.Run(fixture, save, AHEAD), first);
    ExpectEndsAsRecorded(match, fixture, save + AHEAD);
}

// Blocks made, stepped and destroyed by calls from outside a frame, as tests
// and tools make them: every body, fixture and contact still lives in the
// match's arena, so the snapshot holds them.
TEST_F(ReplayTest, WhatIsMadeOutsideAFrameLivesInTheArenaToo)
{
    const FixtureFrames fixture = Decode("two-players.tvr");
    ASSERT_FALSE(fixture.frames.empty());
    FixtureMatch match(fixture);
    Game& game = match.game;
    for (int i = 0; i < 300; ++i) {
        const float x = (i % 2 ? 4.0f : -19.0f) + 1.05f * static_cast<float>(i / 2 % 14);
        game.CreateBlock(1 + i % 4, 2.0f, 0.5f, 0.0f, x, -9.0f + 1.05f * static_cast<float>(i / 28));
    }
    game.DropGarbage(30, 0, 1.0f);
    game.frame = 300;
    game.DropPiece(0);
    for (int i = 0; i < 60; ++i) {
        game.StepWorld();
        game.RaiseFloor();
        if (i % 10 == 9) {
            for (std::size_t j = 0; j < game.blocks.size(); j += 25)
                game.TakeOutOfPlay(game.blocks[j]);
        }
        game.DestroyDoomed();
    }
    ASSERT_GT(game.world->GetContactCount(), 100);
    EXPECT_FALSE(game.arena.Overflowed());
    for (const b2Body* body = game.world->GetBodyList(); body; body = body->GetNext()) {
        ASSERT_TRUE(game.arena.Owns(body));
        ASSERT_TRUE(game.arena.Owns(body->GetFixtureList()));
    }
    for (const b2Contact* contact = game.world->GetContactList(); contact; contact = contact->GetNext())
        ASSERT_TRUE(game.arena.Owns(contact));
    const MatchSnapshot saved = match.Save();
    const MatchFacts facts(game);
    const std::vector<std::uint64_t> first = match.Run(fixture, 0, 30);
    match.Restore(saved);
    ExpectSameMatch(MatchFacts(game), facts, "restored");
    EXPECT_EQ(match.Run(fixture, 0, 30), first);
}

// Two matches side by side: a snapshot goes back only into its own.
TEST_F(ReplayTest, ASnapshotRestoresOnlyIntoItsOwnMatch)
{
    const FixtureFrames fixture = Decode("two-players.tvr");
    ASSERT_FALSE(fixture.frames.empty());
    FixtureMatch mine(fixture);
    FixtureMatch other(fixture);
    mine.Run(fixture, 0, 400);
    other.Run(fixture, 0, 600);
    const MatchSnapshot saved = mine.Save();
    const MatchFacts otherBefore(other.game);
    EXPECT_EQ(RestoreMatch(other.game, saved), 0);
    ExpectSameMatch(MatchFacts(other.game), otherBefore, "after a refused restore");
    ExpectEndsAsRecorded(other, fixture, 600);
}

// With every arena taken, a match keeps its world on the heap: it plays as
// ever but refuses to be saved.
TEST_F(ReplayTest, AMatchWithoutAnArenaPlaysButCannotBeSaved)
{
    const FixtureFrames fixture = Decode("versus-computer.tvr");
    ASSERT_FALSE(fixture.frames.empty());
    std::vector<std::unique_ptr<WorldArena>> taken;
    for (int i = 0; i < WorldArena::MAX_ARENAS; ++i) {
        auto arena = std::make_unique<WorldArena>(1 << 20);
        if (!arena->Ready())
            break;
        taken.push_back(std::move(arena));
    }
    FixtureMatch match(fixture);
    taken.clear();
    EXPECT_FALSE(match.game.arena.Ready());
    MatchSnapshot snapshot;
    EXPECT_EQ(SaveMatch(match.game, snapshot), 0);
    ExpectEndsAsRecorded(match, fixture, 0);
}

}  // namespace
