// Arena pools: pointer-bump allocation from block chains, released a whole
// pool at a time onto one free list that every pool draws from first.
#include "names/arena.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/pages.h"

// Under AddressSanitizer the space of a block is poisoned until it is handed
// out and again when its pool is released, so that a pointer kept past a
// release (into a later pass or a later run in the same process) is reported
// instead of silently reading or overwriting memory that serves someone else.
#if defined(__SANITIZE_ADDRESS__)
#define NV_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NV_ARENA_POISON 1
#endif
#endif
#ifdef NV_ARENA_POISON
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

void poison([[maybe_unused]] const void* from, [[maybe_unused]] std::size_t size) {
#ifdef NV_ARENA_POISON
    ASAN_POISON_MEMORY_REGION(from, size);
#endif
}

void unpoison([[maybe_unused]] const void* from, [[maybe_unused]] std::size_t size) {
#ifdef NV_ARENA_POISON
    ASAN_UNPOISON_MEMORY_REGION(from, size);
#endif
}

struct Pool {
    // Header without space; the chain starts at its `next`.
    ArenaBlock anchor{nullptr, 0, nullptr, nullptr};
    ArenaBlock* current = &anchor;
};

Pool g_pools[kArenaPoolCount];
ArenaBlock* g_freeList = nullptr;
ArenaFailHandler g_failHandler = nullptr;

constexpr std::uint32_t kInUse = 1;

// Fresh blocks up to kCarveMax bytes are carved one after another from
// regions of kRegionBytes taken from the system with large pages: a long run
// keeps tens of megabytes in its pools, and touching them a small page at a
// time cost more than the work done in them. Larger blocks, and every block
// when the system gives no region, come from the heap.
constexpr std::size_t kRegionBytes = std::size_t{2} << 20;
constexpr std::size_t kCarveMax = kRegionBytes / 8;
char* g_regionCursor = nullptr;
char* g_regionEnd = nullptr;
std::vector<void*> g_regions;

bool carved(const ArenaBlock* block) {
    const auto* at = reinterpret_cast<const char*>(block);
    for (void* r : g_regions)
        if (at >= static_cast<const char*>(r) && at < static_cast<const char*>(r) + kRegionBytes) return true;
    return false;
}

// A block of `total` bytes from a region, or null (the heap serves it).
ArenaBlock* carve(std::size_t total) {
    if (total > kCarveMax) return nullptr;
    const std::size_t step = (total + 15) & ~std::size_t{15};  // keeps the heap's alignment
    if (g_regionCursor == nullptr || static_cast<std::size_t>(g_regionEnd - g_regionCursor) < step) {
        g_regions.reserve(g_regions.size() + 1);
        void* region = platform::pagesMap(kRegionBytes);
        if (region == nullptr) return nullptr;
        // A region mapped where an earlier run's region was may inherit its
        // poisoning: the block headers written here must be writable.
        unpoison(region, kRegionBytes);
#ifdef NV_ARENA_POISON
        // Heap blocks are chained from carved ones: the leak checker must
        // look for pointers in the region too.
        __lsan_register_root_region(region, kRegionBytes);
#endif
        g_regions.push_back(region);
        g_regionCursor = static_cast<char*>(region);
        g_regionEnd = g_regionCursor + kRegionBytes;
    }
    auto* block = reinterpret_cast<ArenaBlock*>(g_regionCursor);
    g_regionCursor += step;
    return block;
}

// Largest size whose rounded request plus the fresh-block extra still fits a
// size_t; anything above is as hopeless as a heap refusal.
constexpr std::size_t kMaxSize = SIZE_MAX - kArenaFreshExtra - 7;

[[noreturn]] void heapRefused() {
    if (g_failHandler != nullptr) {
        g_failHandler("allocate");
    }
    // The handler must not return; if it does, the caller still gets no memory.
    throw std::bad_alloc();
}

Pool& poolAt(int pool) {
    assert(pool >= 0 && pool < kArenaPoolCount);
    return g_pools[pool];
}

char* firstUsable(ArenaBlock* block) {
    return reinterpret_cast<char*>(block) + sizeof(ArenaBlock);
}

}  // namespace

void arenaSetFailHandler(ArenaFailHandler handler) {
    g_failHandler = handler;
}

void* allocate(std::size_t size, int pool) {
    Pool& p = poolAt(pool);
    if (size > kMaxSize) {
        heapRefused();
    }
    // A zero-byte request still takes a slot, so every call yields a usable,
    // distinct pointer.
    std::size_t request = size == 0 ? 8 : (size + 7) & ~std::size_t{7};
    p.anchor.inUse |= kInUse;

    while (static_cast<std::size_t>(p.current->limit - p.current->cursor) < request) {
        ArenaBlock* block;
        if (g_freeList != nullptr) {
            // Taken whatever its size; one too small stays in the chain unused.
            block = g_freeList;
            g_freeList = block->next;
        } else {
            std::size_t total = request + kArenaFreshExtra;
            block = carve(total);
            if (block == nullptr) block = static_cast<ArenaBlock*>(std::malloc(total));
            if (block == nullptr) {
                heapRefused();
            }
            block->inUse = 0;
            block->limit = reinterpret_cast<char*>(block) + total;
        }
        p.current->next = block;
        p.current = block;
        block->next = nullptr;
        block->cursor = firstUsable(block);
        poison(block->cursor, static_cast<std::size_t>(block->limit - block->cursor));
    }

    char* result = p.current->cursor;
    p.current->cursor += request;
    unpoison(result, size);
    return result;
}

void* allocateZero(std::size_t size, int pool) {
    void* memory = allocate(size, pool);
    std::memset(memory, 0, size);
    return memory;
}

void* allocateArray(std::size_t count, std::size_t size, int pool) {
    if (size != 0 && count > SIZE_MAX / size) {
        heapRefused();
    }
    return allocate(count * size, pool);
}

void releasePool(int pool) {
    Pool& p = poolAt(pool);
    if ((p.anchor.inUse & kInUse) == 0) {
        return;
    }
    p.anchor.inUse &= ~kInUse;
    for (ArenaBlock* b = p.anchor.next; b != nullptr; b = b->next)
        poison(firstUsable(b), static_cast<std::size_t>(b->limit - firstUsable(b)));
    // The whole chain goes in front of the free list in one step.
    p.current->next = g_freeList;
    g_freeList = p.anchor.next;
    p.anchor.next = nullptr;
    p.current = &p.anchor;
}

const ArenaBlock* arenaCurrentBlock(int pool) {
    return poolAt(pool).current;
}

const ArenaBlock* arenaFreeList() {
    return g_freeList;
}

void arenaReturnToHeap() {
    for (int pool = 0; pool < kArenaPoolCount; ++pool) {
        releasePool(pool);
    }
    while (g_freeList != nullptr) {
        ArenaBlock* block = g_freeList;
        g_freeList = block->next;
        if (!carved(block)) std::free(block);
    }
    for (void* r : g_regions) {
#ifdef NV_ARENA_POISON
        __lsan_unregister_root_region(r, kRegionBytes);
#endif
        // The address space goes back to the system: whoever maps it next
        // (the heap, a later region) must not find it poisoned.
        unpoison(r, kRegionBytes);
        platform::pagesUnmap(r, kRegionBytes);
    }
    g_regions.clear();
    g_regionCursor = g_regionEnd = nullptr;
}
