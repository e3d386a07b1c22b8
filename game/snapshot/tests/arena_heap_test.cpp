/*
 * Tests ArenaHeap against a simple model: every live block is filled with its own byte, so any
 * overlap or stray bookkeeping write shows when the blocks are read back. Churn drives random
 * allocate and free steps and calls Valid after each one. The later tests check first-fit reuse,
 * the full heap, and that a restore brings back both the contents and the allocator's choices.
 * Each test lays a fresh heap over the one shared buffer with Create.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "game/snapshot/arena_heap.h"

namespace {

// One MiB, aligned as Create requires. Tests that pass a smaller capacity use only its prefix.
alignas(ArenaHeap::ALIGNMENT) std::byte g_memory[1 << 20];

// Live blocks and the byte each was filled with, to see any overlap.
using Model = std::map<std::byte*, std::pair<std::size_t, std::byte>>;

// ASSERT_EQ returns from this function alone on the first mismatch, so one bad block reports once
// instead of once per byte.
void ExpectFilled(const Model& live)
{
    for (const auto& [p, block] : live) {
        for (std::size_t i = 0; i < block.first; ++i)
            ASSERT_EQ(p[i], block.second) << "block of " << block.first << " overwritten at " << i;
    }
}

std::size_t RandomSize(std::mt19937& random)
{
    // One step in eight asks for 16 KiB, one asks for up to 20000 bytes, and six ask for up to
    // 700. The result is never 0, so p + size - 1 below is always inside the block.
    switch (random() % 8) {
    case 0:
        return 16 * 1024;  // Box2D's chunk
    case 1:
        return 1 + random() % 20000;
    default:
        return 1 + random() % 700;
    }
}

// Allocates or frees at random, and writes each block whole.
void Churn(ArenaHeap& heap, Model& live, std::mt19937& random, int steps)
{
    for (int i = 0; i < steps; ++i) {
        // Frees on two of the five residues, about 40% of steps, but only when something is live.
        if (!live.empty() && random() % 5 < 2) {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            heap.Free(it->first);
            live.erase(it);
        } else {
            const std::size_t size = RandomSize(random);
            auto* p = static_cast<std::byte*>(heap.Allocate(size));
            // A full heap is allowed here; the step also skips the Valid check.
            if (!p)
                continue;
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % ArenaHeap::ALIGNMENT, 0u);
            ASSERT_TRUE(heap.Contains(p) && heap.Contains(p + size - 1));
            const auto fill = static_cast<std::byte>(random());
            std::memset(p, static_cast<int>(fill), size);
            live[p] = {size, fill};
        }
        ASSERT_TRUE(heap.Valid()) << "after step " << i;
    }
}

TEST(ArenaHeap, BlocksNeverOverlapAndAllComeBack)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        ArenaHeap* heap = ArenaHeap::Create(g_memory, sizeof g_memory);
        ASSERT_NE(heap, nullptr);
        // The header-only prefix, which must come back once every block is freed.
        const std::size_t empty = heap->UsedBytes();
        std::mt19937 random(seed);
        Model live;
        Churn(*heap, live, random, 3000);
        ExpectFilled(live);
        EXPECT_EQ(heap->LiveBlocks(), live.size());
        for (const auto& [p, block] : live)
            heap->Free(p);
        EXPECT_TRUE(heap->Valid());
        EXPECT_EQ(heap->LiveBlocks(), 0u);
        EXPECT_EQ(heap->UsedBytes(), empty) << "freeing everything gives back the whole prefix";
    }
}

TEST(ArenaHeap, FreedSpaceIsReusedBeforeTheTopGrows)
{
    ArenaHeap* heap = ArenaHeap::Create(g_memory, sizeof g_memory);
    void* first = heap->Allocate(1000);
    void* keep = heap->Allocate(100);
    const std::size_t used = heap->UsedBytes();
    heap->Free(first);
    // first is not the last block, since keep lies past it, so freeing it leaves top where it was.
    EXPECT_EQ(heap->UsedBytes(), used);
    void* small = heap->Allocate(400);
    void* smaller = heap->Allocate(400);
    EXPECT_EQ(small, first);
    // The 1000-byte hole holds both 400-byte blocks: the second comes from what is left after the
    // first is split off.
    EXPECT_LT(smaller, keep);
    EXPECT_EQ(heap->UsedBytes(), used);
    heap->Free(keep);
    EXPECT_LT(heap->UsedBytes(), used) << "the last block freed shrinks the prefix";
    EXPECT_TRUE(heap->Valid());
}

TEST(ArenaHeap, FullHeapSaysSoAndRecovers)
{
    // 64 KiB has room for well over 50 blocks of 1000 bytes.
    constexpr std::size_t CAPACITY = 64 * 1024;
    ArenaHeap* heap = ArenaHeap::Create(g_memory, CAPACITY);
    const std::size_t empty = heap->UsedBytes();
    std::vector<void*> blocks;
    while (void* p = heap->Allocate(1000))
        blocks.push_back(p);
    EXPECT_GT(blocks.size(), 50u);
    EXPECT_LE(heap->UsedBytes(), CAPACITY);
    EXPECT_EQ(heap->Allocate(CAPACITY * 2), nullptr);
    for (void* p : blocks)
        heap->Free(p);
    EXPECT_EQ(heap->UsedBytes(), empty);
    EXPECT_EQ(ArenaHeap::Create(g_memory, 40), nullptr) << "too small for the heap itself";
    // Offset by 8, so the base is off the 16-byte alignment.
    EXPECT_EQ(ArenaHeap::Create(g_memory + 8, CAPACITY), nullptr) << "misaligned";
}

// After a restore the heap holds the saved bytes and hands out exactly the
// blocks it handed out after the save.
TEST(ArenaHeap, RestorePutsBackContentsAndBookkeeping)
{
    ArenaHeap* heap = ArenaHeap::Create(g_memory, sizeof g_memory);
    std::mt19937 random(9);
    Model live;
    Churn(*heap, live, random, 400);
    std::vector<std::byte> image;
    heap->SaveTo(image);
    EXPECT_EQ(image.size(), heap->UsedBytes());

    // The same seed is used after the save and after the restore. If the restore brought back the
    // free list and top, the same sizes land at the same addresses, and the two models compare
    // equal.
    std::mt19937 afterSave(77);
    Model first = live;
    Churn(*heap, first, afterSave, 400);

    ASSERT_TRUE(heap->RestoreFrom(image));
    EXPECT_TRUE(heap->Valid());
    EXPECT_EQ(heap->UsedBytes(), image.size());
    // Checked against live rather than first, because the churn after the save overwrote blocks.
    ExpectFilled(live);

    std::mt19937 again(77);
    Model second = live;
    Churn(*heap, second, again, 400);
    EXPECT_EQ(first, second);
}

TEST(ArenaHeap, RestoreRefusesWhatCannotBeASaveOfThisHeap)
{
    // Heaps of 256 KiB and 128 KiB that make the same single allocation have the same top. The
    // foreign image then differs from good only in its recorded capacity.
    ArenaHeap* heap = ArenaHeap::Create(g_memory, 256 * 1024);
    heap->Allocate(5000);
    std::vector<std::byte> good;
    heap->SaveTo(good);
    std::vector<std::byte> longer = good;
    longer.resize(good.size() + 16);
    std::vector<std::byte> shorter(good.begin(), good.end() - 16);

    // A heap of another size makes an image of the same length.
    alignas(ArenaHeap::ALIGNMENT) static std::byte other[128 * 1024];
    ArenaHeap* otherHeap = ArenaHeap::Create(other, sizeof other);
    otherHeap->Allocate(5000);
    std::vector<std::byte> foreign;
    otherHeap->SaveTo(foreign);
    ASSERT_EQ(foreign.size(), good.size());

    const std::vector<std::byte> empty;
    const struct {
        const char* name;
        const std::vector<std::byte>& image;
    } cases[] = {
        {"empty", empty}, {"longer than its top", longer}, {"shorter than its top", shorter}, {"another heap's", foreign}};
    // Grows top past good's length, so a refused restore shows as UsedBytes unchanged.
    heap->Allocate(700);
    const std::size_t used = heap->UsedBytes();
    for (const auto& c : cases) {
        EXPECT_EQ(heap->RestoreFrom(c.image), 0) << c.name;
        EXPECT_EQ(heap->UsedBytes(), used) << c.name;
        EXPECT_TRUE(heap->Valid()) << c.name;
    }
    EXPECT_EQ(heap->RestoreFrom(good), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// Blocks that are free, whether freed or left behind by a restore, stay out of
// reach of instrumented code, as malloc's would.
TEST(ArenaHeapDeathTest, FreeSpaceIsPoisoned)
{
    ArenaHeap* heap = ArenaHeap::Create(g_memory, sizeof g_memory);
    // volatile keeps each store a real memory access that ASan checks.
    auto* freed = static_cast<volatile char*>(heap->Allocate(300));
    heap->Allocate(300);
    std::vector<std::byte> image;
    heap->SaveTo(image);
    auto* later = static_cast<volatile char*>(heap->Allocate(300));
    later[299] = 1;
    heap->Free(const_cast<char*>(freed));
    EXPECT_DEATH(freed[100] = 1, "use-after-poison");
    ASSERT_TRUE(heap->RestoreFrom(image));
    // freed was live when the image was saved, so the restore makes it writable again. later lies
    // past the saved top and is poisoned again.
    freed[299] = 1;  // live at the save, so live again
    EXPECT_DEATH(later[0] = 1, "use-after-poison");
}
#endif

}  // namespace
