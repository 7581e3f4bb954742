// The memory cache over a fake target memory: whole aligned lines read once,
// refilled after Invalidate, the last line replaced when all are valid,
// writes through to the target and into the copy, failed reads.
#include "ide/views/cache_mem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nwb::NrCacheMem;

class CacheTarget final : public nwb::TargetMemory {
public:
    explicit CacheTarget(uint32_t size) : units(size) {
        for (uint32_t i = 0; i < size; ++i) units[i] = static_cast<uint16_t>(i * 3);
    }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
        reads.push_back({address, count, code});
        if (!session || static_cast<uint64_t>(address) + count > units.size()) return false;
        std::copy_n(units.begin() + address, count, out);
        return true;
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int code) override {
        writes.push_back({address, count, code});
        if (!session) return false;
        std::copy_n(in, count, units.begin() + address);
        return true;
    }
    struct Call {
        uint32_t address, count;
        int code;
        bool operator==(const Call&) const = default;
    };
    std::vector<uint16_t> units;
    std::vector<Call> reads, writes;
    bool session = true;
};

TEST(CacheMem, ReadsWholeAlignedLinesOnceUntilInvalidated) {
    CacheTarget memory(0x10000);
    NrCacheMem cache(memory);
    std::vector<uint16_t> out(10);
    ASSERT_TRUE(cache.Read(out.data(), 60, 10));
    EXPECT_EQ(memory.reads, (std::vector<CacheTarget::Call>{{0, 64, 65}, {64, 64, 65}}));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], static_cast<uint16_t>((60 + i) * 3));
    memory.reads.clear();
    ASSERT_TRUE(cache.Read(out.data(), 60, 10));
    EXPECT_TRUE(memory.reads.empty());
    cache.Invalidate();
    EXPECT_EQ(cache.LineState(0), NrCacheMem::kInvalidated);
    EXPECT_EQ(cache.LineState(2), NrCacheMem::kNeverFilled);
    memory.units[61] = 0xBEEF;
    ASSERT_TRUE(cache.Read(out.data(), 60, 10));
    EXPECT_EQ(memory.reads.size(), 2u);
    EXPECT_EQ(out[1], 0xBEEF);
    // Codes go to the target.
    cache.SetReadCode(84);
    cache.Invalidate();
    memory.reads.clear();
    cache.Read(out.data(), 0, 1);
    EXPECT_EQ(memory.reads.at(0).code, 84);
}

TEST(CacheMem, AFullCacheReplacesItsLastLine) {
    CacheTarget memory(0x20000);
    NrCacheMem cache(memory);
    uint16_t unit = 0;
    for (uint32_t block = 0; block < NrCacheMem::kLineCount; ++block) cache.Read(&unit, block * 64, 1);
    EXPECT_EQ(cache.LineState(NrCacheMem::kLineCount - 1), NrCacheMem::kValid);
    EXPECT_EQ(cache.FindFreeLine(), NrCacheMem::kLineCount - 1);
    memory.reads.clear();
    cache.Read(&unit, 0x10000, 1);
    cache.Read(&unit, 0x10040, 1);
    EXPECT_EQ(cache.LineTag(NrCacheMem::kLineCount - 1), 0x10040u);
    EXPECT_EQ(memory.reads.size(), 2u);
    // Lines 0 to 1022 stay; the block that line 1023 held must be read again.
    memory.reads.clear();
    cache.Read(&unit, 0, 1);
    cache.Read(&unit, 1022 * 64, 1);
    EXPECT_TRUE(memory.reads.empty());
    cache.Read(&unit, 1023 * 64, 1);
    EXPECT_EQ(memory.reads.size(), 1u);
}

TEST(CacheMem, WritesGoToTheTargetAndTheCachedCopy) {
    CacheTarget memory(0x1000);
    NrCacheMem cache(memory);
    uint16_t unit = 0;
    cache.Read(&unit, 0x100, 1);
    const uint16_t value = 0x1234;
    EXPECT_TRUE(cache.Write(&value, 0x105, 1));
    EXPECT_EQ(memory.writes, (std::vector<CacheTarget::Call>{{0x105, 1, 71}}));
    memory.units[0x105] = 0;  // the cache answers without reading
    memory.reads.clear();
    cache.Read(&unit, 0x105, 1);
    EXPECT_EQ(unit, 0x1234);
    EXPECT_TRUE(memory.reads.empty());
    // An uncached address is only written to the target.
    EXPECT_TRUE(cache.Write(&value, 0x800, 1));
    EXPECT_EQ(memory.units[0x800], 0x1234);
    memory.session = false;
    EXPECT_FALSE(cache.Write(&value, 0x105, 1));
}

TEST(CacheMem, AFailedFillStopsTheReadAndLeavesTheRest) {
    CacheTarget memory(0x1000);
    NrCacheMem cache(memory);
    std::vector<uint16_t> out(100, 0xAAAA);
    cache.Read(out.data(), 0, 1);  // block 0 cached
    memory.session = false;
    EXPECT_FALSE(cache.Read(out.data(), 0, 100));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[63], 63 * 3);
    EXPECT_EQ(out[64], 0xAAAA);
    EXPECT_EQ(out[99], 0xAAAA);
    EXPECT_EQ(cache.FindLine(64), -1);
    // The end of the memory: the line that crosses it cannot be read.
    memory.session = true;
    EXPECT_FALSE(cache.Read(out.data(), 0xFF0, 0x20));
}

}  // namespace
