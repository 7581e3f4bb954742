/*
 * Checks a pool allocator from the inside: each test allocates from numbered pools and compares
 * the returned pointers with the cursor, limit and next link in the block headers. A pool's blocks
 * form a chain in the order they were taken. Releasing a pool puts that chain at the head of one
 * free list shared by the pools, and later requests draw on it before the heap. Pools, free list
 * and fail handler are shared by the tests, so the fixture resets them before and after each one.
 */
#include "names/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

// Heap refusal is part of what is tested: let the sanitizer's allocator answer
// an impossible request with null, as the plain heap does.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

const char* fullOf(const ArenaBlock* b) {
    return reinterpret_cast<const char*>(b);
}
// The size counts the header too, because the header lies at the very start of its block.
std::size_t blockSize(const ArenaBlock* b) {
    return static_cast<std::size_t>(b->limit - fullOf(b));
}
const char* firstUsable(const ArenaBlock* b) {
    return fullOf(b) + sizeof(ArenaBlock);
}
// An empty pool's current block is its anchor: a header without space.
bool isAnchor(const ArenaBlock* b) {
    // A block filled to its limit with no successor looks the same, so this identifies an anchor
    // only where the pool is known to be empty.
    return b->limit == b->cursor && b->next == nullptr;
}

// Carries the handler's text out of the allocator as an exception, so that the test regains
// control after a refusal.
struct HeapRefused {
    std::string what;
};
void throwingHandler(const char* what) {
    throw HeapRefused{what};
}

class ArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        arenaReturnToHeap();
        arenaSetFailHandler(nullptr);
    }
    // Repeats the reset because a failed ASSERT leaves a test early, with its blocks and handler
    // still in place.
    void TearDown() override {
        arenaReturnToHeap();
        arenaSetFailHandler(nullptr);
    }
};

TEST_F(ArenaTest, RequestsAreRoundedToEightAndPacked) {
    struct Case {
        std::size_t size;
        std::size_t consumed;
    };
    // Size 0 still takes eight bytes. Together the cases take 88 bytes, which must fit in the
    // current block: a move to a new one would break the cursor comparison.
    const Case cases[] = {{1, 8}, {8, 8}, {7, 8}, {9, 16}, {16, 16}, {17, 24}, {0, 8}};
    allocate(1, 1);  // the pool now has a current block
    for (const Case& c : cases) {
        const char* before = arenaCurrentBlock(1)->cursor;
        auto* p = static_cast<char*>(allocate(c.size, 1));
        EXPECT_EQ(p, before) << "size " << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << "size " << c.size;
        EXPECT_EQ(static_cast<std::size_t>(arenaCurrentBlock(1)->cursor - before), c.consumed)
            << "size " << c.size;
    }
}

TEST_F(ArenaTest, FreshBlockIsRequestPlusExtraAndFillsToTheLastByte) {
    EXPECT_TRUE(isAnchor(arenaCurrentBlock(0)));
    auto* first = static_cast<char*>(allocate(1, 0));
    const ArenaBlock* block = arenaCurrentBlock(0);
    // The request of 1 counts as 8. The header comes out of the extra, not on top of it.
    EXPECT_EQ(blockSize(block), 8 + kArenaFreshExtra);
    EXPECT_EQ(first, firstUsable(block));

    // The rest of the block is usable exactly up to its limit.
    std::size_t rest = static_cast<std::size_t>(block->limit - block->cursor);
    // This fits only if the rest is a multiple of eight, since rounding up would otherwise ask for
    // more than is left.
    allocate(rest, 0);
    EXPECT_EQ(arenaCurrentBlock(0), block);
    EXPECT_EQ(block->cursor, block->limit);

    allocate(8, 0);
    EXPECT_NE(arenaCurrentBlock(0), block);
    EXPECT_EQ(block->next, arenaCurrentBlock(0));
}

TEST_F(ArenaTest, LargeRequestGetsABlockOfItsOwn) {
    for (std::size_t size : {std::size_t{10241}, std::size_t{20000}, std::size_t{1} << 20}) {
        allocate(8, 2);
        const ArenaBlock* small = arenaCurrentBlock(2);
        auto* p = static_cast<char*>(allocate(size, 2));
        const ArenaBlock* own = arenaCurrentBlock(2);
        ASSERT_NE(own, small) << size;
        EXPECT_EQ(small->next, own) << size;
        EXPECT_EQ(p, firstUsable(own)) << size;
        // For example, 10241 rounds up to 10248 before the extra is added.
        EXPECT_EQ(blockSize(own), ((size + 7) & ~std::size_t{7}) + kArenaFreshExtra) << size;
        std::memset(p, 0x5a, size);  // the whole request is really there
        arenaReturnToHeap();
    }
}

TEST_F(ArenaTest, ReleaseMovesTheChainToTheFreeListOnce) {
    allocate(20000, 1);
    const ArenaBlock* b1 = arenaCurrentBlock(1);
    allocate(20000, 1);
    const ArenaBlock* b2 = arenaCurrentBlock(1);
    allocate(20000, 1);
    const ArenaBlock* b3 = arenaCurrentBlock(1);
    ASSERT_TRUE(b1 != b2 && b2 != b3);

    // Something already on the free list must stay behind the released chain.
    allocate(8, 3);
    const ArenaBlock* older = arenaCurrentBlock(3);
    releasePool(3);
    ASSERT_EQ(arenaFreeList(), older);

    // The whole chain goes over in its own order, and its last block is linked to the former head:
    // b1, b2, b3, older.
    releasePool(1);
    const ArenaBlock* anchor = arenaCurrentBlock(1);
    EXPECT_TRUE(isAnchor(anchor));
    EXPECT_EQ(anchor->next, nullptr);
    EXPECT_EQ(arenaFreeList(), b1);
    EXPECT_EQ(b1->next, b2);
    EXPECT_EQ(b2->next, b3);
    EXPECT_EQ(b3->next, older);
    EXPECT_EQ(older->next, nullptr);

    // Releasing an empty pool must change nothing. Linking the chain in a second time could close
    // it into a loop.
    releasePool(1);  // twice in a row
    releasePool(2);  // never used
    EXPECT_EQ(arenaCurrentBlock(1), anchor);
    EXPECT_EQ(arenaFreeList(), b1);
    EXPECT_EQ(b1->next, b2);
    EXPECT_EQ(b3->next, older);
    EXPECT_EQ(older->next, nullptr);
}

TEST_F(ArenaTest, ReleasedBlocksAreReusedBeforeTheHeap) {
    allocate(20000, 3);
    const ArenaBlock* b1 = arenaCurrentBlock(3);
    allocate(20000, 3);
    const ArenaBlock* b2 = arenaCurrentBlock(3);
    releasePool(3);

    // Any pool draws from the free list, head first.
    EXPECT_EQ(allocate(8, 0), firstUsable(b1));
    EXPECT_EQ(arenaFreeList(), b2);
    // b2 was made for a request of 20000, but its extra is usable as well, less the header, so
    // 25000 still fits.
    EXPECT_EQ(allocate(25000, 1), firstUsable(b2));
    EXPECT_EQ(arenaFreeList(), nullptr);
}

TEST_F(ArenaTest, TooSmallFreeBlockStaysInTheChainUnused) {
    allocate(8, 3);
    const ArenaBlock* small = arenaCurrentBlock(3);
    allocate(20000, 3);
    const ArenaBlock* large = arenaCurrentBlock(3);
    releasePool(3);
    ASSERT_EQ(arenaFreeList(), small);

    // The search passes the small block at the head and takes both blocks into pool 0, so the free
    // list ends up empty.
    char* p = static_cast<char*>(allocate(15000, 0));
    EXPECT_EQ(p, firstUsable(large));
    EXPECT_EQ(arenaFreeList(), nullptr);
    EXPECT_EQ(small->next, large);
    EXPECT_EQ(small->cursor, firstUsable(small));  // passed over, not used

    // The release brings the passed-over block back along with the used one, so it is not lost to
    // later requests.
    releasePool(0);
    EXPECT_EQ(arenaFreeList(), small);
    EXPECT_EQ(small->next, large);
}

TEST_F(ArenaTest, AllocateZeroClearsReusedMemory) {
    auto* dirty = static_cast<unsigned char*>(allocate(64, 3));
    std::memset(dirty, 0xab, 64);
    releasePool(3);
    auto* clean = static_cast<unsigned char*>(allocateZero(64, 3));
    // Without the same address the zero check would prove little, as fresh memory may be zero
    // anyway.
    ASSERT_EQ(clean, dirty);  // the same bytes came back
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(clean[i], 0) << i;
    }
}

TEST_F(ArenaTest, AllocateArrayTakesCountTimesSize) {
    allocate(8, 1);
    const char* before = arenaCurrentBlock(1)->cursor;
    // The product is rounded once: 3 times 5 is 15, which takes 16 bytes. Rounding each element
    // would take 24.
    allocateArray(3, 5, 1);
    EXPECT_EQ(arenaCurrentBlock(1)->cursor - before, 16);
    allocateArray(100, 24, 1);
    EXPECT_EQ(arenaCurrentBlock(1)->cursor - before, 16 + 2400);
}

TEST_F(ArenaTest, HeapRefusalGoesToTheInstalledHandler) {
    struct Case {
        const char* label;
        void* (*call)();
    };
    // SIZE_MAX plus 7 wraps to 6, which rounds down to 0, so an unchecked request would look tiny.
    // SIZE_MAX - 9000 survives the rounding and wraps only when the block extra is added.
    const Case cases[] = {
        {"wraps when rounded", [] { return allocate(SIZE_MAX, 1); }},
        {"wraps with the block extra", [] { return allocate(SIZE_MAX - 9000, 1); }},
        {"heap refuses", [] { return allocate(SIZE_MAX / 2, 1); }},
        {"count times size wraps", [] { return allocateArray(SIZE_MAX / 2, 4, 1); }},
        {"zeroed", [] { return allocateZero(SIZE_MAX - 8, 1); }},
    };
    arenaSetFailHandler(throwingHandler);
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.label << ": no refusal";
        } catch (const HeapRefused& refused) {
            // Array and zeroed requests are reported under the same name as plain ones.
            EXPECT_EQ(refused.what, "allocate") << c.label;
        }
    }
    // The pool is still sound afterwards.
    auto* p = static_cast<char*>(allocate(16, 1));
    std::memset(p, 1, 16);
    // A first block of the ordinary size shows that the refused requests left nothing behind in
    // the pool.
    EXPECT_EQ(blockSize(arenaCurrentBlock(1)), 16 + kArenaFreshExtra);

    // With no handler installed, the same refusals surface as std::bad_alloc.
    arenaSetFailHandler(nullptr);
    for (const Case& c : cases) {
        EXPECT_THROW(c.call(), std::bad_alloc) << c.label;
    }
}

}  // namespace

// Runs in one process (a host calling the tool library again) hand the
// regions back and map new ones, often at the same addresses: block headers
// then land where the last run's released space lay, and must be writable.
TEST_F(ArenaTest, RegionsMappedAgainAfterAReturnAreUsable) {
    const std::size_t sizes[] = {100, 3000, 17, 40000, 9000};
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 300; ++i) {
            // The round shifts the order of the sizes and scales them, up to 240000 bytes in the
            // last round, so headers fall at different offsets from one round to the next.
            const std::size_t size = sizes[(i + round) % 5] * (round + 1);
            auto* p = static_cast<char*>(allocateZero(size, i % kArenaPoolCount));
            // Touches the last byte, so a region mapped too short would show.
            p[size - 1] = 1;
        }
        // Releasing first means the regions are handed back from the free list, whereas the
        // fixture may return them from pools still in use.
        for (int pool = 0; pool < kArenaPoolCount; ++pool) releasePool(pool);
        arenaReturnToHeap();
    }
}
