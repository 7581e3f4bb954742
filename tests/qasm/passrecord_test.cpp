// The byte-a-statement record of the machine statements' units: counts that
// fit a byte and those that do not, across its blocks, replaced, and
// forgotten for the next run.
#include <gtest/gtest.h>

#include <cstdint>

#include "names/arena.h"
#include "qasm/core/state/passrecord.h"

namespace {

class StatementUnitsTest : public ::testing::Test {
protected:
    void TearDown() override {
        units.clear();
        releasePool(0);
    }
    StatementUnits units;
};

TEST_F(StatementUnitsTest, CountsOfEverySizeAcrossTheBlocks) {
    struct Case {
        std::int32_t statement;
        std::uint32_t units;
    };
    // Around the byte's last value (254 fits, 255 and more go beside) and
    // around the blocks' boundaries, with statements left out between.
    const Case cases[] = {{1, 3},          {2, 254},          {3, 255},     {4, 256},       {7, 0xFFFFFFFFu},
                          {65535, 6},      {65536, 100000},   {65537, 1},   {200000, 255},  {200001, 2}};
    for (const Case& c : cases) units.set(c.statement, c.units);
    for (const Case& c : cases) EXPECT_EQ(units.get(c.statement), c.units) << "statement " << c.statement;
    // Never recorded: inside a block, past the last one, negative.
    for (std::int32_t n : {0, 5, 6, 65534, 199999, 200002, 1 << 30, -1}) EXPECT_EQ(units.get(n), 0u) << "statement " << n;
}

TEST_F(StatementUnitsTest, ReplacedCountsAndANewRun) {
    units.set(10, 4);
    units.set(10, 300);  // a byte's count becomes a wide one
    EXPECT_EQ(units.get(10), 300u);
    units.set(10, 5);  // and a wide one a byte's again
    EXPECT_EQ(units.get(10), 5u);
    units.set(11, 255);
    units.set(11, 256);
    EXPECT_EQ(units.get(11), 256u);

    // The next run starts with nothing, though its pool was given back.
    units.clear();
    releasePool(0);
    EXPECT_EQ(units.get(10), 0u);
    EXPECT_EQ(units.get(11), 0u);
    units.set(12, 1);
    EXPECT_EQ(units.get(12), 1u);
    EXPECT_EQ(units.get(10), 0u);
}

}  // namespace
