/*
 * A heap of blocks with boundary tags, built inside a buffer the caller supplies. Its own
 * bookkeeping sits at the buffer's start, and all links are offsets, so the used prefix up to top
 * can be copied out as a snapshot and copied back as one piece. Each block records its own size
 * and its neighbour's, so Free can merge with both sides. Free blocks form a doubly linked list
 * ending at offset 0, and freeing the block that ends at top lowers top instead. Under
 * AddressSanitizer all unused bytes are poisoned.
 */
#include "game/snapshot/arena_heap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sanitizer/asan_interface.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer with __SANITIZE_ADDRESS__; Clang reports it through __has_feature.
#define TOVRENIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRENIX_ASAN 1
#endif
#endif
#ifndef TOVRENIX_ASAN
#define TOVRENIX_ASAN 0
#endif

// Every block starts with this header. A free block keeps its free-list links
// right after it; the rest of a free block, and everything past top, is
// poisoned under AddressSanitizer so that a stray access is still caught.
struct ArenaHeap::Block {
    std::uint64_t sizeAndUsed;  // size of the whole block, header included; bit 0 set when in use
    std::uint64_t prevSize;     // size of the block just before, 0 for the first

    // Block sizes are kept multiples of ALIGNMENT, which leaves bit 0 free to carry the in-use
    // flag.
    std::uint64_t Size() const { return sizeAndUsed & ~USED; }
    bool Used() const { return (sizeAndUsed & USED) != 0; }

    static constexpr std::uint64_t USED = 1;
};

// Offsets from the heap's base; 0 ends the list, which works because no block starts before
// FIRST_BLOCK.
struct ArenaHeap::FreeLinks {
    std::uint64_t next;
    std::uint64_t prev;
};

namespace {

constexpr std::uint64_t HEADER = 16;
constexpr std::uint64_t MIN_BLOCK = 32;  // header and free-list links

constexpr std::uint64_t RoundUp(std::uint64_t n)
{
    return (n + ArenaHeap::ALIGNMENT - 1) & ~std::uint64_t{ArenaHeap::ALIGNMENT - 1};
}

// Blocks start after the heap's own fields, rounded up so every block and payload stays aligned.
constexpr std::uint64_t FIRST_BLOCK = RoundUp(sizeof(ArenaHeap));

}  // namespace

// The buffer must be aligned and hold the heap's fields plus at least one minimum block;
// everything past top starts out poisoned.
ArenaHeap* ArenaHeap::Create(void* base, std::size_t capacity)
{
    if (!base || reinterpret_cast<std::uintptr_t>(base) % ALIGNMENT != 0 || capacity < FIRST_BLOCK + MIN_BLOCK)
        return nullptr;
    ASAN_UNPOISON_MEMORY_REGION(base, capacity);
    auto* heap = new (base) ArenaHeap;
    heap->root = nullptr;
    heap->capacity = capacity;
    heap->top = FIRST_BLOCK;
    heap->lastSize = 0;
    heap->freeHead = 0;
    heap->liveBlocks = 0;
    heap->Poison(heap->top, heap->capacity);
    return heap;
}

ArenaHeap::Block& ArenaHeap::BlockAt(std::uint64_t offset)
{
    return *reinterpret_cast<Block*>(Base() + offset);
}

const ArenaHeap::Block& ArenaHeap::BlockAt(std::uint64_t offset) const
{
    return *reinterpret_cast<const Block*>(Base() + offset);
}

ArenaHeap::FreeLinks& ArenaHeap::LinksAt(std::uint64_t offset)
{
    return *reinterpret_cast<FreeLinks*>(Base() + offset + HEADER);
}

const ArenaHeap::FreeLinks& ArenaHeap::LinksAt(std::uint64_t offset) const
{
    return *reinterpret_cast<const FreeLinks*>(Base() + offset + HEADER);
}

// Pushes the block at the head; the links must already be unpoisoned, and every free block keeps
// its first MIN_BLOCK bytes readable for this.
void ArenaHeap::Link(std::uint64_t offset)
{
    LinksAt(offset) = {freeHead, 0};
    if (freeHead)
        LinksAt(freeHead).prev = offset;
    freeHead = offset;
}

// A prev of 0 marks the head, so removing the first block moves freeHead on.
void ArenaHeap::Unlink(std::uint64_t offset)
{
    const FreeLinks links = LinksAt(offset);
    if (links.prev)
        LinksAt(links.prev).next = links.next;
    else
        freeHead = links.next;
    if (links.next)
        LinksAt(links.next).prev = links.prev;
}

void ArenaHeap::Poison(std::uint64_t from, std::uint64_t to) const
{
    if (to > from)
        ASAN_POISON_MEMORY_REGION(Base() + from, to - from);
}

void ArenaHeap::Unpoison(std::uint64_t from, std::uint64_t to) const
{
    if (to > from)
        ASAN_UNPOISON_MEMORY_REGION(Base() + from, to - from);
}

// Poisons each free block past its header and links, since walking the list still has to read
// them.
void ArenaHeap::PoisonFreeSpace() const
{
    if constexpr (TOVRENIX_ASAN) {
        for (std::uint64_t at = freeHead; at; at = LinksAt(at).next)
            Poison(at + MIN_BLOCK, at + BlockAt(at).Size());
    }
}

bool ArenaHeap::Contains(const void* p) const
{
    const auto* byte = static_cast<const std::byte*>(p);
    return byte >= Base() && byte < Base() + capacity;
}

// Sizes above capacity are refused before HEADER is added, which also keeps size + HEADER from
// wrapping.
void* ArenaHeap::Allocate(std::size_t size)
{
    if (size > capacity)
        return nullptr;
    // The search is first fit over the free list in list order, with no best-fit scan.
    const std::uint64_t need = std::max(MIN_BLOCK, RoundUp(size + HEADER));
    for (std::uint64_t at = freeHead; at; at = LinksAt(at).next) {
        const std::uint64_t have = BlockAt(at).Size();
        if (have < need)
            continue;
        Unlink(at);
        // A split needs a tail of at least MIN_BLOCK: 96 free bytes with 48 needed leave a 48-byte
        // free tail, but 64 with 48 needed hand out all 64.
        if (have - need >= MIN_BLOCK) {
            // The tail stays free where it is, so top does not move.
            const std::uint64_t rest = at + need;
            Unpoison(rest, rest + MIN_BLOCK);
            BlockAt(rest) = {have - need, need};
            Link(rest);
            // A free block never ends at top, because Free lowers top instead, so the block after
            // the tail exists and takes the new prevSize.
            BlockAt(rest + (have - need)).prevSize = have - need;
            BlockAt(at).sizeAndUsed = need | Block::USED;
            Unpoison(at + HEADER, at + need);
        } else {
            BlockAt(at).sizeAndUsed = have | Block::USED;
            Unpoison(at + HEADER, at + have);
        }
        ++liveBlocks;
        return Base() + at + HEADER;
    }
    // No free block fits, so the block is carved at top; lastSize keeps the prevSize chain right
    // for the next block carved there.
    if (need > capacity - top)
        return nullptr;
    const std::uint64_t at = top;
    Unpoison(at, at + need);
    BlockAt(at) = {need | Block::USED, lastSize};
    top += need;
    lastSize = need;
    ++liveBlocks;
    return Base() + at + HEADER;
}

void ArenaHeap::Free(void* p)
{
    // The payload pointer sits HEADER bytes after its block's start; p must come from Allocate on
    // this heap.
    std::uint64_t at = static_cast<std::uint64_t>(static_cast<std::byte*>(p) - Base()) - HEADER;
    std::uint64_t size = BlockAt(at).Size();
    --liveBlocks;
    const std::uint64_t next = at + size;
    // Merges with the following block first, then with the preceding one, so at most three blocks
    // become one and no two free blocks stay adjacent.
    if (next < top && !BlockAt(next).Used()) {
        Unlink(next);
        size += BlockAt(next).Size();
    }
    const std::uint64_t prevSize = BlockAt(at).prevSize;
    if (prevSize && !BlockAt(at - prevSize).Used()) {
        at -= prevSize;
        Unlink(at);
        size += prevSize;
    }
    // The block before the merged one is in use, or it would have merged, so its size becomes
    // lastSize.
    if (at + size == top) {
        // The used prefix shrinks, and with it every later snapshot.
        top = at;
        lastSize = BlockAt(at).prevSize;
        Poison(at, at + size);
        return;
    }
    BlockAt(at).sizeAndUsed = size;
    Link(at);
    BlockAt(at + size).prevSize = size;
    Poison(at + MIN_BLOCK, at + size);
}

// Copies the heap's own fields along with the blocks, so a restore brings back top, freeHead and
// liveBlocks too; free space must be unpoisoned for the copy and is poisoned again afterwards.
void ArenaHeap::SaveTo(std::vector<std::byte>& image) const
{
    image.resize(top);
    Unpoison(0, top);
    std::memcpy(image.data(), Base(), top);
    PoisonFreeSpace();
}

// The image must come from a heap of the same capacity and be exactly as long as its saved top; on
// any mismatch it returns 0 and the heap is untouched.
int ArenaHeap::RestoreFrom(std::span<const std::byte> image)
{
    if (image.size() < FIRST_BLOCK || image.size() > capacity)
        return 0;
    ArenaHeap saved;
    std::memcpy(static_cast<void*>(&saved), image.data(), sizeof saved);
    if (saved.capacity != capacity || saved.top != image.size())
        return 0;
    const std::uint64_t oldTop = top;
    Unpoison(0, std::max<std::uint64_t>(oldTop, image.size()));
    std::memcpy(Base(), image.data(), image.size());
    // The copy has replaced top with the saved one, so only the bytes between the new top and the
    // old one, when the heap shrank, need poisoning again.
    Poison(top, std::max(oldTop, top));
    PoisonFreeSpace();
    return 1;
}

// Walks the blocks from FIRST_BLOCK to top, then the free list, and returns 0 at the first broken
// rule.
int ArenaHeap::Valid() const
{
    std::uint64_t freeBlocks = 0;
    std::uint64_t usedBlocks = 0;
    std::uint64_t prevSize = 0;
    bool prevFree = false;
    std::uint64_t at = FIRST_BLOCK;
    while (at < top) {
        const Block& block = BlockAt(at);
        if (block.prevSize != prevSize || block.Size() < MIN_BLOCK || block.Size() % ALIGNMENT || block.Size() > top - at)
            return 0;
        if (!block.Used()) {
            if (prevFree)
                return 0;  // two free neighbours should have merged
            ++freeBlocks;
        } else {
            ++usedBlocks;
        }
        prevFree = !block.Used();
        prevSize = block.Size();
        at += block.Size();
    }
    // The walk must land on top exactly, the last block must match lastSize and be in use, and the
    // used blocks must match liveBlocks.
    if (at != top || prevSize != lastSize || prevFree || usedBlocks != liveBlocks)
        return 0;
    std::uint64_t listed = 0;
    std::uint64_t prev = 0;
    for (std::uint64_t offset = freeHead; offset; offset = LinksAt(offset).next) {
        // Counting past freeBlocks stops a cycle in the list from looping forever.
        if (offset < FIRST_BLOCK || offset >= top || BlockAt(offset).Used() || LinksAt(offset).prev != prev || ++listed > freeBlocks)
            return 0;
        prev = offset;
    }
    return listed == freeBlocks;
}
