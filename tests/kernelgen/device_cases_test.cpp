// The device file's parser and rewriter over one table of texts, and the
// handler numbering.
#include <gtest/gtest.h>

#include <functional>

#include "kernelgen/device_file.h"
#include "kernelgen_fixture.h"

namespace {

using kernelgen::DriverList;
using kgtest::Replace;

// Runs each text in a table through the device file's parser and then its rewriter, since the two
// can disagree on the same input. Every text is built from one valid file by small edits, and a
// rewrite that succeeds is parsed again to prove the new drivers replaced the old. Two further
// tests cover the escaping of driver names and the numbering of handlers. The base drivers share
// handler "a" between the first and third entries, so a repeated handler is part of the table's
// ordinary input.
const DriverList kDrivers{{"uart 0", "timer", "uart1"}, {"a", "b", "a"}};
std::string DeviceBase() { return kernelgen::DeviceText(kDrivers); }

// The two outcomes are independent: a text can parse but not rewrite, or the reverse. The text is
// a function, so it is built when the test runs.
struct DeviceCase {
    const char* name;
    std::function<std::string()> text;
    bool parses;
    bool rewrites;
    size_t drivers;  // read when it parses
};

// Damage between the driver delimiters stops the parse but not the rewrite, which replaces that
// section whole. Damage to a delimiter stops the rewrite, even where the table itself still
// parses.
const DeviceCase kDeviceCases[] = {
    {"written", [] { return DeviceBase(); }, true, true, 3},
    {"written_empty", [] { return kernelgen::DeviceText({}); }, true, true, 0},
    {"handler_with_blanks", [] { return Replace(DeviceBase(), ", \ta, \t0, 0,", ",   a  , \t0, 0,"); }, true, true, 3},
    {"comment_between_entries", [] { return Replace(DeviceBase(), "\t\t\t\t\t\t{ \"timer\"", "/* b */\r\n\t\t\t\t\t\t{ \"timer\""); }, false, true, 0},
    {"empty_line_between_entries", [] { return Replace(DeviceBase(), "\t\t\t\t\t\t{ \"timer\"", "\r\n\t\t\t\t\t\t{ \"timer\""); }, false, true, 0},
    {"entry_without_third_comma", [] { return Replace(DeviceBase(), "{ \"timer\", \t0, b, \t1, 0, NULL,0xFFFF },", "{ \"timer\", \t0, b"); }, false, true, 0},
    {"unterminated_name", [] { return Replace(DeviceBase(), "{ \"timer\",", "{ \"timer,"); }, false, true, 0},
    {"no_closing_after_table", [] { return Replace(DeviceBase(), "                    };\r\n/*}}DEVICE_DRIVERS*/", "                    };\r\n"); }, false, false, 0},
    {"no_handlers_section", [] { return Replace(Replace(DeviceBase(), "/*{{DEVICE_HANDLERS*/", "/* h */"), "/*}}DEVICE_HANDLERS*/", "/* h */"); }, true, false, 3},
    {"no_drivers_opening", [] { return Replace(DeviceBase(), "/*{{DEVICE_DRIVERS*/", "/*{{DEVICE_DRIVERS*/ "); }, false, false, 0},
    {"end_inside_table", [] { std::string t = DeviceBase(); return t.substr(0, t.find("                    };")); }, false, false, 0},
    {"null_table_then_anything", [] { return Replace(kernelgen::DeviceText({}), "/*}}DEVICE_DRIVERS*/", "junk"); }, true, false, 0},
    {"empty", [] { return std::string(); }, false, false, 0},
};

class DeviceCases : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceCases, ParseAndRewrite) {
    const DeviceCase& c = GetParam();
    const std::string text = c.text();
    DriverList got;
    ASSERT_EQ(kernelgen::ParseDeviceText(text, got), c.parses);
    if (c.parses) {
        // The sizes are asserted first because the loop below indexes both lists up to the
        // expected count.
        ASSERT_EQ(got.names.size(), c.drivers);
        ASSERT_EQ(got.handlers.size(), c.drivers);
        for (size_t i = 0; i < c.drivers; ++i) {
            EXPECT_EQ(got.names[i], kDrivers.names[i]);
            EXPECT_EQ(got.handlers[i], kDrivers.handlers[i]);
        }
    }
    // One driver with new names, so an old entry left behind would break the comparisons below.
    const DriverList fresh{{"net"}, {"eth"}};
    std::string out;
    ASSERT_EQ(kernelgen::RewriteDeviceText(text, fresh, out), c.rewrites);
    if (!c.rewrites) return;
    DriverList again;
    ASSERT_TRUE(kernelgen::ParseDeviceText(out, again));
    EXPECT_EQ(again.names, fresh.names);
    EXPECT_EQ(again.handlers, fresh.handlers);
    EXPECT_NE(out.find("/*{{DEVICE_HANDLERS*/\r\nextern\tvoid\teth(KIVO_REQPACKET_t *);\r\n/*}}DEVICE_HANDLERS*/"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Texts, DeviceCases, testing::ValuesIn(kDeviceCases),
                         [](const testing::TestParamInfo<DeviceCase>& i) { return std::string(i.param.name); });

TEST(DeviceParse, NamesWithQuotesCommasAndBackslashesComeBack) {
    // Handler "h1" serves the first and third names, so the handlers must come back one per
    // driver, not merged.
    const DriverList d{{"say \"hi\"", "a,b", "back\\slash", "  blanks  "}, {"h1", "h2", "h1", "h3"}};
    DriverList got;
    ASSERT_TRUE(kernelgen::ParseDeviceText(kernelgen::DeviceText(d), got));
    EXPECT_EQ(got.names, d.names);
    EXPECT_EQ(got.handlers, d.handlers);
}

TEST(NumberHandlers, DistinctHandlersInOrderOfFirstUse) {
    std::vector<unsigned> number, occurrence;
    kernelgen::NumberHandlers({"a", "b", "a", "c", "b", "a"}, number, occurrence);
    EXPECT_EQ(number, (std::vector<unsigned>{0, 1, 0, 2, 1, 0}));
    // Occurrence counts the earlier uses of the same handler: the last "a" is number 0 with two
    // before it, so it gets 2.
    EXPECT_EQ(occurrence, (std::vector<unsigned>{0, 0, 1, 0, 1, 2}));
    // The vectors still hold six entries from the call above, so each call must replace their
    // contents, not append.
    kernelgen::NumberHandlers({"A", "a"}, number, occurrence);  // case matters
    EXPECT_EQ(number, (std::vector<unsigned>{0, 1}));
    kernelgen::NumberHandlers({}, number, occurrence);
    EXPECT_TRUE(number.empty());
}

}  // namespace
