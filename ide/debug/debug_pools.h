// The debug target's own memory and names: five arenas that hand out memory
// by pointer bump and give it back an arena at a time, and a name table whose
// equal names come back as one pointer. The same rules as the tools' arena and
// name table, but as objects, so several targets (and tests) live side by side.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace nwb {

class DebugPools {
public:
    static constexpr int kArenaCount = 5;
    static constexpr int kStringArena = 0;    // the string table's strings and buckets
    static constexpr int kReaderArena = 1;    // everything read from the absolute file
    static constexpr int kDownloadArena = 2;  // released after every download
    // A fresh block holds the request plus this many bytes.
    static constexpr std::size_t kBlockExtra = 10256;

    DebugPools();
    ~DebugPools();
    DebugPools(const DebugPools&) = delete;
    DebugPools& operator=(const DebugPools&) = delete;

    // n rounded up to a multiple of 8; null when memory runs out.
    void* Allocate(std::size_t n, int arena);
    // A zeroed record of a trivial type; null when memory runs out.
    template <class T>
    T* New(int arena = kReaderArena) {
        static_assert(std::is_trivially_destructible_v<T>);
        void* p = Allocate(sizeof(T), arena);
        return p ? new (p) T{} : nullptr;
    }
    // Puts the arena's blocks in front of the free list when it handed out
    // memory since its last release.
    void Release(int arena);

    // Bytes held in blocks (in use or free), for reports.
    std::size_t HeldBytes() const { return held_; }

private:
    struct Block {
        Block* next;
        uint32_t inUse;
        char* end;
        char* free;
    };
    Block heads_[kArenaCount];
    Block* current_[kArenaCount];
    Block* freeList_ = nullptr;
    std::size_t held_ = 0;
};

// Names interned in arena 0: 1024 buckets by the low 10 bits of the tools'
// 16-bit name hash, entries {string, length, next}.
class NrCoffStringTable {
public:
    static constexpr std::size_t kBuckets = 1024;
    NrCoffStringTable(DebugPools& pools, int arena = DebugPools::kStringArena);
    virtual ~NrCoffStringTable();
    // A fresh bucket array; false when it cannot be allocated.
    virtual bool Init();
    virtual const char* Intern(const char* text);
    virtual const char* Intern(const char* bytes, std::size_t length);
    // The stored copy of a name, or null when it was never interned.
    const char* Find(const char* bytes, std::size_t length) const;

private:
    struct Entry {
        const char* text;
        std::size_t length;
        Entry* next;
    };
    DebugPools& pools_;
    int arena_;
    Entry** buckets_ = nullptr;
    char* chunk_ = nullptr;
    char* chunkEnd_ = nullptr;
};

}  // namespace nwb
