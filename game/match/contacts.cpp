/*
 * Applies the match's clearing rules to new contact points and runs what follows from them.
 * HandleContact takes a fast pair of one colour out of play, adds it to its side's chain and fires
 * the pair's specials. ApplyBlast pushes bodies away from a centre and destroys nearby grey
 * garbage. A big grey piece only leaves split points, since a contact callback must not create
 * bodies; SplitGreyBlocks turns them into pieces later.
 */
#include <algorithm>
#include <cmath>

#include "game/match/game.h"
#include "game/match/rule_draws.h"
#include "game/platform/sound.h"

namespace {

constexpr float CLEARING_SPEED = 40.0f;
constexpr float BLAST_FALLOFF = 8.0f;
constexpr float HIT_BLAST = 20000.0f;
constexpr float COLOUR_BLAST = 10000.0f;
constexpr float BOMB_BLAST = 30000.0f;
// Garbage nearer than this to a blast's centre is destroyed.
constexpr float GARBAGE_REACH = 6.0f;
constexpr std::int32_t BOMB_FUSE = 1140;

// Zero-extends the low 32 bits of the user data, so a kind never comes out negative.
std::int64_t KindOf(const b2Fixture* fixture)
{
    // Box2D offers the user data only through a non-const fixture.
    return static_cast<std::uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

}  // namespace

void Game::HandleContact(const ContactPoint* point)
{
    const std::int64_t k1 = KindOf(point->shape1);
    const std::int64_t k2 = KindOf(point->shape2);
    const int colour = ColourOf(k1);
    // Only a pair of one colour, neither colourless (0) nor grey garbage, can clear: red on red
    // passes, red on green does not.
    if (colour != ColourOf(k2) || colour == 0 || colour == Grey)
        return;
    b2Body* b1 = point->shape1->GetBody();
    b2Body* b2 = point->shape2->GetBody();
    // A slow touch, both bodies under 40, is a resting pair and clears nothing.
    if (b1->GetLinearVelocity().Length() < CLEARING_SPEED && b2->GetLinearVelocity().Length() < CLEARING_SPEED)
        return;

    PlaySound(false, bombSound);

    const b2Vec2 where = point->position;
    const int contactSide = where.x <= dividerBody->GetPosition().x ? 0 : 1;

    // The scan of blocks meets the pair in list order; a block that the first
    // one's colour blast took out is not met again.
    auto first = std::find(blocks.begin(), blocks.end(), b1);
    auto second = std::find(blocks.begin(), blocks.end(), b2);
    b2Body* order[2] = {b1, b2};
    if (second < first)
        std::swap(order[0], order[1]);
    for (b2Body* block : order) {
        if (!IsInPlay(block))
            continue;
        const int side = SideOf(block);
        clearedCount[side] += 1;
        lastClearFrame[side] = frame;
        clearedKinds[side] |= 1u << colour;
        TakeOutOfPlay(block);

        // Tested once per block taken out, so a pair cleared together paints its side's grey
        // twice, both times with the same colour.
        if ((k1 | k2) & PaintSpecial) {
            for (b2Body* other : blocks) {
                if (SideOf(other) == contactSide && ColourOf(KindOf(other)) == Grey)
                    SetKind(other, colour);
            }
        }
        if ((k1 | k2) & ColourBlastSpecial) {
            // The blasts below take blocks out as they go; walk a copy.
            const std::vector<b2Body*> scan = blocks;
            for (b2Body* other : scan) {
                if (!IsInPlay(other) || SideOf(other) != contactSide || ColourOf(KindOf(other)) != colour)
                    continue;
                clearedCount[contactSide] += 1;
                TakeOutOfPlay(other);
                const b2Vec2 centre = other->GetPosition();
                BlastEveryBlock(centre.x, centre.y, COLOUR_BLAST, BLAST_FALLOFF, colour);
            }
        }
        SpawnEffect(ColourOf(k2), where.x, where.y);
    }

    // A held piece's hit sets off a blast, once per reported point.
    for (int p = 0; p < 2; ++p) {
        if (held[p] != b1 && held[p] != b2)
            continue;
        // The hit counts toward the player's chain only on his own side of the divider, but the
        // blast goes off on either side.
        if (contactSide == p)
            hitCount[p] += 1;
        // k2 has the pair's colour, which is never grey here, so this blast also destroys garbage
        // within reach.
        BlastEveryBlock(where.x, where.y, HIT_BLAST, BLAST_FALLOFF, k2);
    }
}

void Game::BlastEveryBlock(float x, float y, float strength, float falloff, std::int64_t blastKind)
{
    for (std::size_t i = 0; i < blocks.size();) {
        b2Body* body = blocks[i];
        ApplyBlast(x, y, strength, falloff, body, blastKind);
        // A block destroyed by its own blast leaves its place to the next one.
        if (i < blocks.size() && blocks[i] == body)
            ++i;
    }
}

void Game::ApplyBlast(float x, float y, float strength, float falloff, b2Body* body, std::int64_t blastKind)
{
    // Impulse size is 2s/(falloff*d*d+1): at blastPower 1, strength 20000, falloff 8 and distance
    // 1 that is 40000/9, about 4444, pointing away from the centre.
    const float s = static_cast<float>(blastPower) * strength;
    const b2Vec2 q = body->GetPosition();
    const float dx = q.x - x;
    const float dy = q.y - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // A blast centred exactly on the body has no direction: no push.
    if (d > 0.0f) {
        const float scale = falloff * d * d + 1.0f;
        const b2Vec2 impulse(2.0f * s * dx / d / scale, 2.0f * s * dy / d / scale);
        body->ApplyLinearImpulse(impulse, q, true);
    }

    // Only grey bodies fall, only to a non-grey blast (a bomb's kind 0 counts), and only nearer
    // than 6; the negated test also turns away a NaN distance.
    if (ColourOf(KindOf(body)) != Grey || ColourOf(blastKind) == Grey || !(d < GARBAGE_REACH))
        return;
    const int side = SideOf(body);
    if (IsBigBlock(body))
        splitPoints[side].insert(splitPoints[side].end(), 4, q);
    clearedCount[side] += 1;
    lastClearFrame[side] = frame;
    TakeOutOfPlay(body);
    SpawnEffect(Grey, q.x, q.y);
}

void Game::SplitGreyBlocks()
{
    for (std::vector<b2Vec2>& points : splitPoints) {
        while (!points.empty()) {
            const b2Vec2 at = points.back();
            // One grey block per stored point, of density 2 and half size 1 at a random angle,
            // emptying each list from the back.
            CreateBlock(Grey, 2.0f, 1.0f, DrawAngle(context.random), at.x, at.y);
            points.pop_back();
        }
    }
}

void Game::SpawnSpecialBlock()
{
    if (!specialsEnabled)
        return;
    // On average once every 600 frames.
    if (!(context.random.Next() / 32767.0f < 0.0016666667f))
        return;
    // Turns the draw into 0, 1 or 2: paint, colour blast or timed bomb; the first two take a
    // random colour, the bomb none.
    const int type = static_cast<int>(context.random.Next() / 32767.0f * 3.0f);
    const std::int64_t colour = type <= 1 ? DrawKind(context.random) : 0;
    std::int64_t kind = 0;
    if (type == 0)
        kind = colour + PaintSpecial;
    else if (type == 1)
        kind = colour + ColourBlastSpecial;
    else if (type == 2)
        kind = TimedBomb;
    b2Body* body = CreateBlock(kind, 2.0f, 1.0f, 0.0f, 0.0f, 28.0f);
    if (type == 2)
        bombs.push_back({BOMB_FUSE, body});
}

void Game::TickBombs()
{
    for (BombRecord& bomb : bombs) {
        // A fuse of 1140 dropping by 1 or 2 passes exactly through 0 and then runs on below it, so
        // each bomb goes off at most once; spent records stay in the list.
        bomb.fuse -= speed;
        if (bomb.fuse != 0 || !IsInPlay(bomb.body))
            continue;
        const b2Vec2 q = bomb.body->GetPosition();
        const int side = SideOf(bomb.body);
        clearedCount[side] += 1;
        TakeOutOfPlay(bomb.body);
        lastClearFrame[side] = frame;
        BlastEveryBlock(q.x, q.y, BOMB_BLAST, BLAST_FALLOFF, 0);
        // Index 6 of the colour table: the half-transparent white bomb flash.
        SpawnEffect(6, q.x, q.y);
        PlaySound(false, bombSound);
    }
}
