#pragma once
// A first-fit heap whose every piece of bookkeeping lives inside the memory it
// manages: the heap object itself sits at the start of that memory and the
// blocks follow it. Copying the used prefix [this, this + UsedBytes()) captures
// the whole heap; copying it back to the same address restores it, and every
// pointer into it stays valid.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ArenaHeap {
public:
    static constexpr std::size_t ALIGNMENT = 16;

    // Lays an empty heap over [base, base + capacity). base must be aligned to
    // ALIGNMENT and stay at that address for the heap's life. Returns nullptr
    // when the memory is too small to hold the heap itself.
    static ArenaHeap* Create(void* base, std::size_t capacity);

    // A block of at least size bytes aligned to ALIGNMENT, or nullptr when the
    // heap is full.
    void* Allocate(std::size_t size);
    // p must be a live block of this heap.
    void Free(void* p);

    // The prefix a copy must take: the heap's header and every block up to the
    // last one in use. Freeing the last block shrinks it.
    std::size_t UsedBytes() const { return static_cast<std::size_t>(top); }
    std::size_t LiveBlocks() const { return static_cast<std::size_t>(liveBlocks); }
    bool Contains(const void* p) const;

    // Copies the used prefix into image, reusing its capacity.
    void SaveTo(std::vector<std::byte>& image) const;
    // Puts back a prefix saved from this heap. Returns 0, changing nothing, when
    // image cannot be one (too short, too long, or of a heap of another size).
    int RestoreFrom(std::span<const std::byte> image);

    // Walks every block and the free list. Returns 0 when they disagree.
    int Valid() const;

    // One pointer the owner may keep inside the heap, so that it is saved and
    // restored with everything else.
    void* root;

private:
    struct Block;
    struct FreeLinks;

    ArenaHeap() = default;

    std::byte* Base() { return reinterpret_cast<std::byte*>(this); }
    const std::byte* Base() const { return reinterpret_cast<const std::byte*>(this); }
    Block& BlockAt(std::uint64_t offset);
    const Block& BlockAt(std::uint64_t offset) const;
    FreeLinks& LinksAt(std::uint64_t offset);
    const FreeLinks& LinksAt(std::uint64_t offset) const;
    void Link(std::uint64_t offset);
    void Unlink(std::uint64_t offset);
    void Poison(std::uint64_t from, std::uint64_t to) const;
    void Unpoison(std::uint64_t from, std::uint64_t to) const;
    void PoisonFreeSpace() const;

    // Offsets from this; 0 stands for none, since the header sits there.
    std::uint64_t capacity;
    std::uint64_t top;        // first byte past the last block
    std::uint64_t lastSize;   // size of the block that ends at top, 0 when none
    std::uint64_t freeHead;
    std::uint64_t liveBlocks;
};
