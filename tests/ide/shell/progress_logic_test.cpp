/*
 * Checks the arithmetic behind a progress display: the percentage for a position in a range, the
 * bar's own position with its stepping and changed-text flag, and the shortening of long status
 * texts. The percentage is worked out from the position asked for, while the bar holds or wraps
 * its own, so the two can differ.
 */
#include <gtest/gtest.h>

#include "ide/shell/progress_logic.h"

namespace {

using nwb::ProgressLogic;

TEST(ProgressPercent, Table) {
    struct Case {
        int pos, lower, upper, percent;
    };
    // Fractions are cut off: 3 of 7 is 42.8 and gives 42. The upper limit itself gives 100, but
    // beyond it the figure starts over, so 150 gives 50 and 200 gives 0. An empty range gives 0.
    const Case cases[] = {
        {0, 0, 100, 0},     {50, 0, 100, 50},   {100, 0, 100, 100}, {150, 0, 100, 50}, {200, 0, 100, 0},
        {99, 0, 100, 99},   {30, 10, 30, 100},  {20, 10, 30, 50},   {3, 0, 7, 42},     {5, 5, 5, 0},
        {700, 0, 65535, 1}, {1000000, 0, 2000000, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + " in " + std::to_string(c.lower) + ".." + std::to_string(c.upper));
        EXPECT_EQ(ProgressLogic::Percent(c.pos, c.lower, c.upper), c.percent);
    }
}

TEST(ProgressPercent, PositionCallsAnswerThePreviousPositionAndWriteChangedTextOnly) {
    ProgressLogic p;
    EXPECT_EQ(p.PercentText(), " 0 %");
    EXPECT_EQ(p.SetPos(0), 0);
    EXPECT_TRUE(p.Changed());  // " 0 %" becomes "0%"
    EXPECT_EQ(p.PercentText(), "0%");
    EXPECT_EQ(p.SetPos(0), 0);
    EXPECT_FALSE(p.Changed());
    EXPECT_EQ(p.StepIt(), 0);
    EXPECT_EQ(p.PercentText(), "10%");
    EXPECT_EQ(p.OffsetPos(25), 10);
    EXPECT_EQ(p.GetPos(), 35);
    EXPECT_EQ(p.PercentText(), "35%");
    EXPECT_EQ(p.SetPos(150), 35);
    EXPECT_EQ(p.GetPos(), 100);  // the bar stays within its range
    EXPECT_EQ(p.PercentText(), "50%");
    EXPECT_EQ(p.SetPos(100), 100);
    EXPECT_EQ(p.PercentText(), "100%");
    // Stepping past the end starts the bar over; the text wraps the same way.
    p.SetPos(95);
    // The default step is 10: 95 + 10 = 105, which wraps to 5.
    EXPECT_EQ(p.StepIt(), 95);
    EXPECT_EQ(p.GetPos(), 5);
    EXPECT_EQ(p.PercentText(), "5%");
}

TEST(ProgressPercent, RangeAndStep) {
    ProgressLogic p;
    p.SetRange(1000, 3000);
    p.SetStep(500);
    // Setting the range also moved the position to its lower limit. Two steps of 500 then reach
    // 2000, half of the width 2000.
    EXPECT_EQ(p.GetPos(), 1000);
    p.StepIt();
    p.StepIt();
    EXPECT_EQ(p.GetPos(), 2000);
    EXPECT_EQ(p.PercentText(), "50%");
    p.SetRange(0, 0);  // width 0: no division
    p.SetPos(7);
    EXPECT_EQ(p.PercentText(), "0%");
}

TEST(ProgressStatus, ShortenedAroundFolders) {
    struct Case {
        std::string text, shown;
    };
    // A shortened text keeps its start up to the first slash and the name after the last one. The
    // name is never cut, so the last row grows from 47 to 51 characters.
    const Case cases[] = {
        {"/home/user/Projects/Board/Output/firmware.hex", "/.../firmware.hex"},
        {"work/Projects/Board/Output/Release/firmware.hex", "work/.../firmware.hex"},
        {"Downloading work/firmware.hex", "Downloading work/firmware.hex"},  // 29 characters: as it is
        {std::string(40, 'a'), std::string(40, 'a')},
        {std::string(41, 'a'), std::string(41, 'a')},  // no folder to cut at
        {"a/" + std::string(45, 'b'), "a/.../" + std::string(45, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProgressLogic::ShortenStatus(c.text), c.shown);
    }
}

}  // namespace
