/*
 * Hands out memory from five arenas of chained blocks and interns names on top of them. A released
 * arena's blocks go to one free list shared by all arenas, and memory returns to the system only
 * in the destructor. The name table keeps its buckets, entries and text in one arena and frees
 * nothing itself. Releasing that arena leaves the table's pointers stale, so Init must run again
 * before its next use.
 */
#include "ide/debug/debug_pools.h"

#include <cstdlib>
#include <cstring>

#include "names/nametable.h"

namespace nwb {

DebugPools::DebugPools() {
    for (int i = 0; i < kArenaCount; ++i) {
        // The head is a member, not a malloc'd block. Its null bounds give zero room, so the first
        // request moves on to a real block.
        heads_[i] = Block{nullptr, 0, nullptr, nullptr};
        current_[i] = &heads_[i];
    }
}

DebugPools::~DebugPools() {
    for (int i = 0; i < kArenaCount; ++i)
        for (Block* b = heads_[i].next; b;) {
            Block* next = b->next;
            std::free(b);
            b = next;
        }
    for (Block* b = freeList_; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
}

void* DebugPools::Allocate(std::size_t n, int arena) {
    // The bound keeps the rounding and the block total below from wrapping around.
    if (arena < 0 || arena >= kArenaCount || n > (SIZE_MAX - kBlockExtra) / 2) return nullptr;
    const std::size_t request = n == 0 ? 8 : (n + 7) & ~std::size_t{7};
    heads_[arena].inUse = 1;
    Block*& current = current_[arena];
    // A block from the free list may be too small; it still joins the chain and the loop goes on.
    // A fresh block fits the request, which ends the loop.
    while (static_cast<std::size_t>(current->end - current->free) < request) {
        Block* block = freeList_;
        if (block) {
            freeList_ = block->next;
        } else {
            const std::size_t total = request + kBlockExtra;
            block = static_cast<Block*>(std::malloc(total));
            if (!block) return nullptr;
            block->end = reinterpret_cast<char*>(block) + total;
            held_ += total;
        }
        block->next = nullptr;
        block->inUse = 1;
        block->free = reinterpret_cast<char*>(block) + sizeof(Block);
        current->next = block;
        current = block;
    }
    void* result = current->free;
    current->free += request;
    return result;
}

void DebugPools::Release(int arena) {
    if (arena < 0 || arena >= kArenaCount || !heads_[arena].inUse) return;
    Block* first = heads_[arena].next;
    if (first) {
        // The current block is the chain's last, so one link puts the whole chain in front of the
        // free list.
        current_[arena]->next = freeList_;
        freeList_ = first;
    }
    heads_[arena] = Block{nullptr, 0, nullptr, nullptr};
    current_[arena] = &heads_[arena];
}

namespace {
constexpr std::size_t kChunkExtra = 4096;
std::size_t bucketOf(const char* bytes, std::size_t length) {
    return nameHash(bytes, length) & (NrCoffStringTable::kBuckets - 1);
}
}  // namespace

NrCoffStringTable::NrCoffStringTable(DebugPools& pools, int arena) : pools_(pools), arena_(arena) {}
NrCoffStringTable::~NrCoffStringTable() = default;

bool NrCoffStringTable::Init() {
    buckets_ = static_cast<Entry**>(pools_.Allocate(kBuckets * sizeof(Entry*), arena_));
    if (!buckets_) return false;
    std::memset(buckets_, 0, kBuckets * sizeof(Entry*));
    chunk_ = chunkEnd_ = nullptr;
    return true;
}

const char* NrCoffStringTable::Intern(const char* text) { return Intern(text, std::strlen(text)); }

const char* NrCoffStringTable::Find(const char* bytes, std::size_t length) const {
    if (!buckets_) return nullptr;
    for (Entry* e = buckets_[bucketOf(bytes, length)]; e; e = e->next)
        if (e->length == length && std::memcmp(e->text, bytes, length) == 0) return e->text;
    return nullptr;
}

const char* NrCoffStringTable::Intern(const char* bytes, std::size_t length) {
    if (!buckets_ && !Init()) return nullptr;
    if (const char* found = Find(bytes, length)) return found;
    if (static_cast<std::size_t>(chunkEnd_ - chunk_) < length + 1) {
        const std::size_t size = length + kChunkExtra;
        chunk_ = static_cast<char*>(pools_.Allocate(size, arena_));
        if (!chunk_) {
            // With both pointers null the room reads as zero, and the next call tries for a new
            // chunk.
            chunkEnd_ = nullptr;
            return nullptr;
        }
        chunkEnd_ = chunk_ + size;
    }
    // Allocated before chunk_ moves, so a failure here uses up no string space.
    auto* entry = static_cast<Entry*>(pools_.Allocate(sizeof(Entry), arena_));
    if (!entry) return nullptr;
    char* copy = chunk_;
    std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    chunk_ += length + 1;
    Entry*& head = buckets_[bucketOf(bytes, length)];
    *entry = Entry{copy, length, head};
    head = entry;
    return copy;
}

}  // namespace nwb
