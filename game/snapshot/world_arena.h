#pragma once
// A Box2D world that lives wholly inside one block of memory at a fixed
// address, so that it can be saved and put back exactly by copying bytes.
//
// Box2D takes all of a world's memory through b2Alloc_Default and
// b2Free_Default, and the shared library calls them through the PLT; this
// library defines both. While an arena is current on the calling thread
// (CurrentArena), b2Alloc serves from it; otherwise from malloc, as Box2D's own
// would. b2Free hands a block back to whichever arena holds it, current or not.
// The b2World object itself is built inside the arena too, so the world, its
// block and stack allocators, its contact manager, its broad-phase tree and
// every body, fixture and contact (with the impulses kept for warm starting)
// are all in the copy.
//
// What a snapshot does not hold: whatever the world points to outside the
// arena. The contact listener, contact filter, destruction listener and debug
// draw set on the world are kept as bare addresses: those objects must not move
// or die while a snapshot that names them may be restored, and a restore puts
// back whichever were set at the save. User data that points into the arena
// (a b2Body*, say) stays valid across a restore; user data that points outside
// it is the owner's to keep alive.
//
// An arena is used from one thread at a time.
#include <box2d/b2_math.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class ArenaHeap;
class b2World;

// The used bytes of an arena at one moment, and which arena they belong to.
struct WorldSnapshot {
    std::uint64_t arena = 0;
    std::vector<std::byte> bytes;
};

class WorldArena {
public:
    // Address space only: pages are taken as the world first touches them.
    static constexpr std::size_t DEFAULT_CAPACITY = std::size_t{64} << 20;
    // Arenas alive at once in one process.
    static constexpr int MAX_ARENAS = 16;

    explicit WorldArena(std::size_t capacity = DEFAULT_CAPACITY);
    ~WorldArena();
    WorldArena(const WorldArena&) = delete;
    WorldArena& operator=(const WorldArena&) = delete;

    // 0 when the memory could not be mapped or MAX_ARENAS are alive; the
    // reason went to stderr. Such an arena makes no world.
    int Ready() const { return heap != nullptr; }

    // Builds the arena's one world, making the arena current meanwhile.
    // Returns nullptr when there is a world already or no room.
    b2World* CreateWorld(const b2Vec2& gravity);
    // Destroys the world and gives back all its memory. Not inside a step.
    void DestroyWorld();
    // The world, or nullptr; after a restore, the world as it was at the save.
    b2World* World() const;

    // Copies the arena's used bytes into snapshot, reusing its memory. Not
    // inside a step. Returns 0 when the arena once ran out of room: part of
    // the world then lives in malloc's memory, out of the copy's reach.
    int Save(WorldSnapshot& snapshot) const;
    // Puts the arena back as it was at the save: every pointer into it is
    // valid again, and pointers taken since may dangle. Not inside a step.
    // Returns 0, changing nothing, for a snapshot of another arena.
    int Restore(const WorldSnapshot& snapshot);

    std::size_t UsedBytes() const;
    std::size_t LiveBlocks() const;
    bool Owns(const void* p) const;
    int Overflowed() const { return overflowed; }

    // The seam Box2D's allocation functions use. Allocate returns nullptr when
    // the arena is full; the arena remembers it (see Save).
    void* Allocate(std::size_t size);
    void Free(void* p);

private:
    std::byte* base = nullptr;
    std::size_t capacity = 0;
    ArenaHeap* heap = nullptr;
    std::uint64_t serial = 0;
    int overflowed = 0;
};

// Makes an arena current on this thread for the guard's life: every Box2D
// call that may allocate for its world (CreateBody, CreateFixture, Step,
// DestroyBody...) must run inside one, or that memory escapes the snapshots.
// Guards nest; the previous arena (or none) is current again afterwards.
class CurrentArena {
public:
    explicit CurrentArena(WorldArena& arena);
    ~CurrentArena();
    CurrentArena(const CurrentArena&) = delete;
    CurrentArena& operator=(const CurrentArena&) = delete;

private:
    WorldArena* previous;
};
