/*
 * Checks FillNetFrameInput, which turns the two sides' NetInput masks into one FrameInput. It also
 * checks that a match built from NetStartState depends only on Start and the inputs. Held sets an
 * action's bit at its index; Pressed sets the bit PRESSED_SHIFT higher.
 */
#include <gtest/gtest.h>

#include <random>

#include "common/input/virtual_keys.h"
#include "game/match/game.h"
#include "game/online/net_record.h"

namespace {

NetInput Held(Action action)
{
    return static_cast<NetInput>(1u << action);
}
NetInput Pressed(Action action)
{
    return static_cast<NetInput>(1u << (PRESSED_SHIFT + action));
}

TEST(NetRecord, AFrameHoldsBothSidesKeysAndTheirPressesInOrder)
{
    Start start;
    start.clock = 5000;
    FrameInput record;
    // A stale message that is missing from the expected list shows that the messages are replaced
    // each frame, not appended to.
    record.messages.push_back({WM_KEYUP, 1, 2});  // left from an earlier frame
    FillNetFrameInput(record, start, 6, Held(LEFT) | Held(NEXT) | Pressed(NEXT) | PRESSED_F2,
                      Held(DOWN) | Pressed(UP) | PRESSED_M);
    // Side one's held LEFT and NEXT become keys 'A' and ' ', and side two's DOWN becomes VK_DOWN:
    // exactly three keys are down.
    EXPECT_TRUE(record.keys['A']);
    EXPECT_TRUE(record.keys[' ']);
    EXPECT_TRUE(record.keys[VK_DOWN]);
    EXPECT_EQ(record.keys.count(), 3u);
    // Presses become WM_KEYDOWN messages in a fixed order: side one's NEXT, then its F2, then side
    // two's UP, then its M.
    const std::vector<InputMessage> expected = {
        {WM_KEYDOWN, ' ', 0}, {WM_KEYDOWN, VK_F2, 0}, {WM_KEYDOWN, VK_UP, 0}, {WM_KEYDOWN, 'M', 0}};
    EXPECT_EQ(record.messages, expected);
    // The clock is derived from start.clock and the frame number.
    EXPECT_EQ(record.clock, 5100u);
    EXPECT_EQ(record.joysticksRead, 0);
}

// Plays frames of a network match from the start with seeded inputs for
// both sides; the world's hash at the end.
std::uint64_t PlayNetMatch(const Start& start, int frames)
{
    const StartState state = NetStartState(start);
    MatchContext context = state.context;
    Game game(context);
    game.Init(state);
    // A fixed seed, so both calls feed identical inputs.
    std::mt19937 random(3);
    NetInput held[2] = {};
    FrameInput input;
    for (int f = 0; f < frames; ++f) {
        NetInput inputs[2];
        for (int side = 0; side < 2; ++side) {
            // On about one frame in ten, a side's held keys change to a random value below 16;
            // about one frame in 25 also adds a NEXT press.
            if (random() % 10 == 0)
                held[side] = static_cast<NetInput>(random() % 16);
            inputs[side] = held[side] | (random() % 25 == 0 ? Held(NEXT) | Pressed(NEXT) : 0);
        }
        FillNetFrameInput(input, start, static_cast<std::uint32_t>(f), inputs[0], inputs[1]);
        game.Update(input);
    }
    return HashBodies(*game.world);
}

// Nothing of this machine's settings comes into the match: both machines
// play the same one whatever each player set up.
TEST(NetRecord, AMatchIsTheSameWhateverThisMachinesSettings)
{
    Start start;
    start.seed = 77;
    start.clock = 123456;
    start.effectNum = 12;
    // Default settings give the baseline hash.
    g_settings = Settings{};
    const std::uint64_t clean = PlayNetMatch(start, 900);

    g_settings.iterations = 3;
    g_settings.effectNum = 50;
    g_settings.keyCode[0][LEFT] = 'J';
    g_settings.controlerMode[1] = Mouse;
    // Changing iterations, effects, key codes and a control mode leaves the hash unchanged.
    EXPECT_EQ(PlayNetMatch(start, 900), clean);
    // Restored so later tests start from defaults.
    g_settings = Settings{};

    Start otherSeed = start;
    otherSeed.seed = 78;
    // A different seed must change the hash, which shows the hash does notice a different match.
    EXPECT_NE(PlayNetMatch(otherSeed, 900), clean);
}

}  // namespace
