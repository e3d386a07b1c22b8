#include "game/snapshot/world_arena.h"

#include <box2d/b2_settings.h>
#include <box2d/b2_world.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sanitizer/asan_interface.h>

#include "game/snapshot/arena_heap.h"

static_assert(alignof(b2World) <= ArenaHeap::ALIGNMENT);

namespace {

// Every live arena, so that b2Free finds the owner of a block whichever arena
// is current. Slots are claimed and released atomically; a block is only ever
// freed while its arena lives.
std::atomic<WorldArena*> g_arenas[WorldArena::MAX_ARENAS];
std::atomic<std::uint64_t> g_lastArenaSerial{0};
thread_local WorldArena* g_currentArena = nullptr;

WorldArena* OwnerOf(const void* p)
{
    for (auto& slot : g_arenas) {
        WorldArena* arena = slot.load(std::memory_order_acquire);
        if (arena && arena->Owns(p))
            return arena;
    }
    return nullptr;
}

}  // namespace

WorldArena::WorldArena(std::size_t capacity_)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    capacity = (capacity_ + page - 1) / page * page;
    void* memory = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) {
        std::fprintf(stderr, "world arena: cannot map %zu bytes: %s\n", capacity, std::strerror(errno));
        capacity = 0;
        return;
    }
    base = static_cast<std::byte*>(memory);
    heap = ArenaHeap::Create(base, capacity);
    bool registered = false;
    for (auto& slot : g_arenas) {
        WorldArena* empty = nullptr;
        if (heap && slot.compare_exchange_strong(empty, this, std::memory_order_acq_rel)) {
            registered = true;
            break;
        }
    }
    if (!registered) {
        std::fprintf(stderr, "world arena: %d arenas alive already, or %zu bytes are too few\n", MAX_ARENAS, capacity);
        ASAN_UNPOISON_MEMORY_REGION(base, capacity);
        munmap(base, capacity);
        heap = nullptr;
        base = nullptr;
        capacity = 0;
        return;
    }
    serial = ++g_lastArenaSerial;
}

WorldArena::~WorldArena()
{
    if (!heap)
        return;
    DestroyWorld();
    for (auto& slot : g_arenas) {
        WorldArena* self = this;
        slot.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    if (g_currentArena == this)
        g_currentArena = nullptr;
    // The next mapping at this address must not inherit our poisoning.
    ASAN_UNPOISON_MEMORY_REGION(base, capacity);
    munmap(base, capacity);
}

b2World* WorldArena::CreateWorld(const b2Vec2& gravity)
{
    if (!heap || heap->root)
        return nullptr;
    CurrentArena current(*this);
    void* memory = Allocate(sizeof(b2World));
    if (!memory)
        return nullptr;
    auto* world = new (memory) b2World(gravity);
    heap->root = world;
    return world;
}

void WorldArena::DestroyWorld()
{
    b2World* world = World();
    if (!world)
        return;
    world->~b2World();
    Free(world);
    heap->root = nullptr;
}

b2World* WorldArena::World() const
{
    return heap ? static_cast<b2World*>(heap->root) : nullptr;
}

int WorldArena::Save(WorldSnapshot& snapshot) const
{
    if (!heap || overflowed || (World() && World()->IsLocked()))
        return 0;
    heap->SaveTo(snapshot.bytes);
    snapshot.arena = serial;
    return 1;
}

int WorldArena::Restore(const WorldSnapshot& snapshot)
{
    if (!heap || snapshot.arena != serial || (World() && World()->IsLocked()))
        return 0;
    return heap->RestoreFrom(snapshot.bytes);
}

std::size_t WorldArena::UsedBytes() const
{
    return heap ? heap->UsedBytes() : 0;
}

std::size_t WorldArena::LiveBlocks() const
{
    return heap ? heap->LiveBlocks() : 0;
}

bool WorldArena::Owns(const void* p) const
{
    const auto* byte = static_cast<const std::byte*>(p);
    return base && byte >= base && byte < base + capacity;
}

void* WorldArena::Allocate(std::size_t size)
{
    // An arena that never got its memory said so when it was made.
    if (!heap)
        return nullptr;
    void* p = heap->Allocate(size);
    if (!p && !overflowed) {
        std::fprintf(stderr, "world arena: %zu bytes are full; this world can no longer be saved\n", capacity);
        overflowed = 1;
    }
    return p;
}

void WorldArena::Free(void* p)
{
    heap->Free(p);
}

CurrentArena::CurrentArena(WorldArena& arena) : previous(g_currentArena)
{
    g_currentArena = &arena;
}

CurrentArena::~CurrentArena()
{
    g_currentArena = previous;
}

// Box2D's allocation functions, replacing the library's own. They live in this
// file, not one of their own, because a static library's object is linked only
// when something in it is used: they must come with every arena.
void* b2Alloc_Default(int32 size)
{
    const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 1;
    if (WorldArena* arena = g_currentArena) {
        if (void* p = arena->Allocate(bytes))
            return p;
    }
    return std::malloc(bytes);
}

void b2Free_Default(void* mem)
{
    if (!mem)
        return;
    WorldArena* owner = g_currentArena;
    if (!owner || !owner->Owns(mem))
        owner = OwnerOf(mem);
    if (owner)
        owner->Free(mem);
    else
        std::free(mem);
}
