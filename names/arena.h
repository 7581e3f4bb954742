// Arena allocator: memory handed out by pointer bump from per-pool block
// chains and given back a whole pool at a time. Shared by the assembler, the
// linker and the librarian.
#pragma once
#include <cstddef>
#include <cstdint>

// Four pools serve the assembler and the librarian; the linker uses three.
constexpr int kArenaPoolCount = 4;

// Bytes a fresh heap block offers beyond the request on a 32-bit build, where
// the header takes 16 bytes.
constexpr std::size_t kArenaBlockSlack = 10240;
// A fresh heap block is the request plus this many bytes, header included.
constexpr std::size_t kArenaFreshExtra = 10256;

struct ArenaBlock {
    ArenaBlock* next;
    std::uint32_t inUse;  // bit 0: the pool handed out memory since its last release
    char* limit;          // first byte past the block
    char* cursor;         // next free byte
};

// Called when the heap refuses a block; each tool installs its own report
// (the assembler's fatal 4, the librarian's plain message). It must not return;
// when none is installed, std::bad_alloc is thrown.
using ArenaFailHandler = void (*)(const char* what);
void arenaSetFailHandler(ArenaFailHandler handler);

void* allocate(std::size_t size, int pool);
void* allocateZero(std::size_t size, int pool);
void* allocateArray(std::size_t count, std::size_t size, int pool);
void releasePool(int pool);

// Introspection for tests and diagnostics. An empty pool's current block is
// its anchor, which offers no space.
const ArenaBlock* arenaCurrentBlock(int pool);
const ArenaBlock* arenaFreeList();

// Releases every pool and hands all blocks back to the system heap. The runs
// never do this themselves; it is for the end of a process and for tests that
// need a known starting state.
void arenaReturnToHeap();
