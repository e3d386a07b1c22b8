#include <algorithm>
#include <cmath>

#include "common/settings/settings.h"
#include "game/match/game.h"
#include "game/match/rule_draws.h"

namespace {

// The world of the match ends here; a block wholly beyond it is frozen.
constexpr float WORLD_BOUND = 100.0f;

// Body user data of a block: 1 while it is in Game::blocks.
constexpr std::uintptr_t IN_PLAY = 1;

void AddBox(b2Body* body, float halfX, float halfY, b2Vec2 centre)
{
    b2PolygonShape box;
    box.SetAsBox(halfX, halfY, centre, 0.0f);
    body->CreateFixture(&box, 0.0f);
}

void AddTriangle(b2Body* body, b2Vec2 a, b2Vec2 b, b2Vec2 c)
{
    const b2Vec2 vertices[3] = {a, b, c};
    b2PolygonShape triangle;
    triangle.Set(vertices, 3);
    body->CreateFixture(&triangle, 0.0f);
}

b2Body* CreateFixedBody(b2World* world, b2Vec2 position)
{
    b2BodyDef def;
    def.position = position;
    return world->CreateBody(&def);
}

bool OutsideWorld(const b2AABB& box)
{
    return box.lowerBound.x >= WORLD_BOUND || box.upperBound.x <= -WORLD_BOUND ||
           box.lowerBound.y >= WORLD_BOUND || box.upperBound.y <= -WORLD_BOUND;
}

}  // namespace

std::int64_t KindOf(const b2Body* body)
{
    // Box2D offers the user data only through a non-const body.
    return static_cast<std::uint32_t>(const_cast<b2Body*>(body)->GetFixtureList()->GetUserData().pointer);
}

void SetKind(b2Body* body, std::int64_t kind)
{
    body->GetFixtureList()->GetUserData().pointer = static_cast<std::uint32_t>(kind);
}

bool IsBigBlock(const b2Body* body)
{
    const auto* shape = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
    const b2Vec2 centre = body->GetLocalCenter();
    float reach = 0.0f;
    for (int i = 0; i < shape->m_count; ++i)
        reach = std::max(reach, (shape->m_vertices[i] - centre).LengthSquared());
    return reach > 2.0f * 2.0f;
}

bool IsInPlay(const b2Body* body)
{
    return const_cast<b2Body*>(body)->GetUserData().pointer == IN_PLAY;
}

void Game::BuildWorld()
{
    CurrentArena current(arena);
    const b2Vec2 gravity(0.0f, -40.0f);
    world = arena.CreateWorld(gravity);
    if (!world)
        world = new b2World(gravity);  // the match still plays; it cannot be saved
    world->SetAllowSleeping(false);

    floorBody = CreateFixedBody(world, b2Vec2(0.0f, -20.0f));
    if (mode == SinglePlayer)
        AddBox(floorBody, 50.0f, 50.0f, b2Vec2(-50.0f, -40.0f));  // under the left half only
    else
        AddBox(floorBody, 50.0f, 10.0f, b2Vec2(0.0f, 0.0f));

    wellBody = CreateFixedBody(world, b2Vec2(0.0f, 0.0f));
    AddBox(wellBody, 1.0f, 110.0f, b2Vec2(-21.0f, 27.5f));
    AddBox(wellBody, 1.0f, 110.0f, b2Vec2(21.0f, 27.5f));
    AddBox(wellBody, 40.0f, 1.0f, b2Vec2(0.0f, 30.0f));
    if (mode == SinglePlayer)
        AddBox(wellBody, 50.0f, 10.0f, b2Vec2(0.0f, -20.0f));
    AddTriangle(wellBody, b2Vec2(-20.0f, 29.0f), b2Vec2(-20.0f, 24.0f), b2Vec2(-10.0f, 29.0f));
    AddTriangle(wellBody, b2Vec2(10.0f, 29.0f), b2Vec2(20.0f, 24.0f), b2Vec2(20.0f, 29.0f));

    dividerBody = CreateFixedBody(world, b2Vec2(0.0f, -9.5f));
    AddBox(dividerBody, 3.5f, 19.5f, b2Vec2(0.0f, 9.75f));
}

b2Body* Game::CreateBlock(std::int64_t kind, float density, float halfSize, float angle, float x, float y)
{
    CurrentArena current(arena);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x, y);
    def.linearDamping = 0.9f;
    def.angularDamping = 0.9f;
    def.userData.pointer = IN_PLAY;
    b2Body* body = world->CreateBody(&def);

    b2PolygonShape shape;
    if (triangleBlocks) {
        // Equilateral, with the area of the square of the same half size.
        const float f = std::sqrt(1.0f / std::sqrt(3.0f));
        const float h = halfSize * f * std::sqrt(3.0f);
        const b2Vec2 vertices[3] = {
            b2Vec2(0.0f, h + halfSize / 3.0f),
            b2Vec2(-2.0f * halfSize * f, halfSize / 3.0f - h),
            b2Vec2(2.0f * halfSize * f, halfSize / 3.0f - h),
        };
        shape.Set(vertices, 3);
    } else {
        // The rotation sits in the shape; the body itself starts at angle 0.
        shape.SetAsBox(halfSize, halfSize, b2Vec2(0.0f, 0.0f), angle);
    }

    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.density = density;
    fixture.friction = 0.3f;
    fixture.restitution = 0.3f;
    fixture.userData.pointer = static_cast<std::uint32_t>(kind);
    body->CreateFixture(&fixture);

    blocks.push_back(body);
    return body;
}

void Game::DropPiece(int player)
{
    CurrentArena current(arena);
    // Unsigned difference: frame counts wrap safely.
    if (frame - lastDropFrame[player] < 30 && held[player])
        return;
    lastDropFrame[player] = frame;

    // A held piece already out of play is destroyed with the doomed blocks:
    // it is not turned into a block, erased or destroyed here.
    if (b2Body* piece = held[player]; piece && std::find(blocks.begin(), blocks.end(), piece) != blocks.end()) {
        const b2Vec2 position = piece->GetPosition();
        CreateBlock(KindOf(piece), 2.0f, 1.0f, piece->GetAngle(), position.x, position.y);
        blocks.erase(std::find(blocks.begin(), blocks.end(), piece));
        world->DestroyBody(piece);
        SettleChain(player);
        DeliverAttacks(player);
    }

    const float dividerX = dividerBody->GetPosition().x;
    const float x = player == 0 ? (dividerX - 20.0f) / 2.0f : (dividerX + 20.0f) / 2.0f;
    held[player] = CreateBlock(nextKinds[player][0], 0.1f, 1.0f, 0.0f, x, 25.0f);

    std::int64_t* queue = nextKinds[player];
    queue[0] = queue[1];
    queue[1] = queue[2];
    queue[2] = queue[3];
    std::deque<std::uint8_t>& feed = kindFeed[player];
    if (!feed.empty()) {
        queue[3] = feed.front();
        feed.pop_front();
    } else {
        queue[3] = DrawKind(context.random);
        // The opponent takes the same kind later: both get one sequence.
        if (mode != SinglePlayer)
            kindFeed[1 - player].push_back(static_cast<std::uint8_t>(queue[3]));
    }
}

void Game::RaiseFloor()
{
    CurrentArena current(arena);
    b2Vec2 position = floorBody->GetPosition();
    if (mode == SinglePlayer)
        position.y += static_cast<float>(std::sqrt(static_cast<double>(level)) * 39.0 / 14400.0);
    else if (frame > 3900)
        position.y += 0.010833333f;
    else
        return;
    floorBody->SetTransform(position, 0.0f);
}

void Game::DestroyDoomed()
{
    CurrentArena current(arena);
    while (!doomed.empty()) {
        b2Body* body = doomed.back();
        for (b2Body*& piece : held) {
            if (piece == body)
                piece = nullptr;
        }
        auto bomb = std::find_if(bombs.begin(), bombs.end(), [body](const BombRecord& r) { return r.body == body; });
        if (bomb != bombs.end())
            bombs.erase(bomb);
        world->DestroyBody(body);
        doomed.pop_back();
    }
}

int Game::SideOf(const b2Body* body) const
{
    return body->GetPosition().x <= dividerBody->GetPosition().x ? 0 : 1;
}

void Game::TakeOutOfPlay(b2Body* body)
{
    // Only a block still in play may be doomed: no body is destroyed twice.
    auto it = std::find(blocks.begin(), blocks.end(), body);
    if (it == blocks.end())
        return;
    blocks.erase(it);
    body->GetUserData().pointer = 0;
    doomed.push_back(body);
}

void Game::StepWorld()
{
    CurrentArena current(arena);
    const int iterations = context.settings.iterations;
    world->Step(static_cast<float>(speed) * 0.016666668f, iterations, iterations);

    // The swept box of the last step, as the bounded world judged it.
    for (b2Body* body : blocks) {
        if (body->IsEnabled() && OutsideWorld(body->GetFixtureList()->GetAABB(0))) {
            body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            body->SetAngularVelocity(0.0f);
            body->SetEnabled(false);
        }
    }
}
