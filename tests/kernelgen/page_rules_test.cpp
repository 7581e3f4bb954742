// The pages' rules: ranges, the driver dialog, entries against the list,
// libraries added, the live state.
#include <gtest/gtest.h>

#include "kernelgen/page_rules.h"

namespace {

using namespace kernelgen;

// Tests the decisions behind the pages on plain values, with no window open. The checks answer
// with nothing when the input is accepted and otherwise with the message to show, to which the
// driver dialog's check adds the field that gets the focus. AddLibraries differs in that it
// changes the list as it goes and reports success separately from the message. MakeLiveState
// refuses nothing: it derives which kinds and switches are in force from the boxes.
TEST(PageRules, RangeMessageNamesTheBounds) {
    EXPECT_FALSE(CheckRange(2, 2, 999));
    EXPECT_FALSE(CheckRange(999, 2, 999));
    EXPECT_EQ(CheckRange(1, 2, 999), std::string("Please enter an integer between 2 and 999."));
    EXPECT_EQ(CheckRange(1000, 1, 999), std::string("Please enter an integer between 1 and 999."));
}

TEST(PageRules, DriverDialogChecksNameThenHandler) {
    struct Case {
        const char* name;
        const char* handler;
        const char* message;  // null: the dialog closes
        int focus;
    };
    // With both fields empty the name's fault is the one told. The handler must be a C name once
    // the blanks around it are trimmed, so _Uart9 passes and 9lives does not, while a device name
    // may hold blanks and quotes.
    const Case cases[] = {
        {"  ", "h", kEnterDeviceName, kDriverNameEdit},
        {"", "", kEnterDeviceName, kDriverNameEdit},
        {"uart", " \t", kEnterHandlerName, kDriverHandlerEdit},
        {"uart", "two words", kEnterHandlerName, kDriverHandlerEdit},
        {"uart", "a,b", kEnterHandlerName, kDriverHandlerEdit},
        {"uart", "9lives", kEnterHandlerName, kDriverHandlerEdit},
        {"uart", "  _Uart9  ", nullptr, 0},
        {" name with \"quote\" ", "h", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto fault = CheckDriverDialog(c.name, c.handler);
        if (!c.message) {
            EXPECT_FALSE(fault) << c.name << "/" << c.handler;
            continue;
        }
        ASSERT_TRUE(fault) << c.name << "/" << c.handler;
        EXPECT_EQ(fault->message, c.message);
        EXPECT_EQ(fault->focusId, c.focus);
    }
}

TEST(PageRules, DriverEntryAgainstRowsAboveAndBelow) {
    const std::vector<std::string> names{"a", "b", "c"};
    struct Case {
        size_t position;
        const char* name;
        const char* handler;
        std::optional<std::string> message;
    };
    // Position 3 is one past the three rows, as for a new driver. A match above the position is
    // told with the name, a match below it with the general text, and the row at the position is
    // not compared with itself.
    const Case cases[] = {
        {3, "b", "h", "The device driver name \"b\" is already present in the list."},
        {3, " B ", "h", std::nullopt},  // case matters
        {0, "c", "h", "This entry is already present in the List"},
        {2, "a", "h", "The device driver name \"a\" is already present in the list."},
        {1, "b", "h", std::nullopt},  // the row itself
        {1, " ", "h", "This device driver name should not be empty."},
        {1, "x", "", "Device handler should not be empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidateDriverEntry(names, c.position, c.name, c.handler), c.message) << c.name;
}

TEST(PageRules, LibrariesGoOnTopAndADuplicateEndsTheAdding) {
    std::vector<std::string> list{"old.lib", "two.lib"};
    std::optional<std::string> message;
    // The first name is trimmed and goes on top. The second is listed already, so the adding stops
    // there: three.lib is not tried, and one.lib stays although the call returns false.
    EXPECT_FALSE(AddLibraries(list, {" one.lib ", "two.lib", "three.lib"}, message));
    EXPECT_EQ(message, std::string(kLibraryListed));
    EXPECT_EQ(list, (std::vector<std::string>{"one.lib", "old.lib", "two.lib"}));
    message.reset();
    EXPECT_TRUE(AddLibraries(list, {"x.lib", "y.lib"}, message));
    EXPECT_FALSE(message);
    // Each library goes above the one before it, so the last one given ends up first.
    EXPECT_EQ(list.front(), "y.lib");
}

TEST(PageRules, LiveStateTablesFollowRegionsAndPriorityNeedsSemaphores) {
    std::array<bool, kKindCount> boxes{};
    boxes[kRegions] = true;
    LiveState s = MakeLiveState(boxes, true);
    // Threads is on although its box was left off.
    EXPECT_TRUE(s.enabled[kThreads]);
    EXPECT_TRUE(s.enabled[kTables]);
    // Priority inheritance was asked for, but it does not hold while Semaphores is off.
    EXPECT_FALSE(s.priorityInheritance);
    boxes[kSemaphores] = true;
    boxes[kRegions] = false;
    s = MakeLiveState(boxes, true);
    EXPECT_FALSE(s.enabled[kTables]);
    EXPECT_TRUE(s.priorityInheritance);
}

}  // namespace
