// The header's parser and rewriter over one table of texts: a written header
// and the faults and oddities a hand-edited one may have.
#include <gtest/gtest.h>

#include <functional>

#include "kernelgen/header_file.h"
#include "kernelgen/page_rules.h"
#include "kernelgen_fixture.h"

namespace {

using kernelgen::SysGenValues;
using kgtest::Replace;

// Runs one table of header texts through both ParseHeaderText and RewriteHeaderText, whose
// verdicts are expected separately because a text can fail one and pass the other. Most cases edit
// the text built here, which has every kind on, both switches on and two drivers. The edits go
// through Replace, which returns its text unchanged when the searched string is not there, so the
// search strings must match the writer's output to the byte. The single tests after the table
// check the values that were read or kept, not just the verdicts.
std::string HeaderBase() { return kernelgen::HeaderText(kgtest::AllOn(), 2); }

struct HeaderCase {
    const char* name;
    // A function, so that the generator runs inside the test and not while the table is being
    // initialised.
    std::function<std::string()> text;
    bool parses;
    bool rewrites;
};

// The three lines as written for ticks 100, 7 and 3. They must equal the writer's output, or the
// out-of-order case would replace nothing and parse after all.
const std::string kTicksBody =
    "#define\tKIVO_SYSTICKS_INSECH\t100\r\n#define\tKIVO_DEVTICKS_PERSYSTICKH\t7\r\n#define\tKIVO_TIME_SLICEH\t3\r\n";

const HeaderCase kHeaderCases[] = {
    {"written", [] { return HeaderBase(); }, true, true},
    {"lf_line_ends", [] {
         // Drops each carriage return, leaving lines that end in a line feed alone; parser and
         // rewriter both take them.
         std::string t = HeaderBase(), out;
         for (char c : t)
             if (c != '\r') out += c;
         return out;
     }, true, true},
    {"openings_with_blanks", [] { return Replace(Replace(HeaderBase(), "/*{{KERNEL_OBJECTS*/", "  \t/*{{KERNEL_OBJECTS*/ "), "/*{{DEVICE_DRIVERS*/", " /*{{DEVICE_DRIVERS*/\t"); }, true, true},
    {"empty_line_in_objects", [] { return Replace(HeaderBase(), "#define\tMAX_TIMERSH", "\r\n#define\tMAX_TIMERSH"); }, false, true},
    {"two_words_in_objects", [] { return Replace(HeaderBase(), "#define\tMAX_TIMERSH\t13", "#define\tMAX_TIMERSH"); }, false, true},
    {"not_a_define_in_objects", [] { return Replace(HeaderBase(), "#define\tMAX_TIMERSH", "#undef\tMAX_TIMERSH"); }, false, true},
    {"count_beyond_32_bits", [] { return Replace(HeaderBase(), "MAX_TIMERSH\t13", "MAX_TIMERSH\t4294967296"); }, false, true},
    {"count_not_a_number", [] { return Replace(HeaderBase(), "MAX_TIMERSH\t13", "MAX_TIMERSH\tmany"); }, false, true},
    {"unknown_define_ignored", [] { return Replace(HeaderBase(), "#define\tMAX_TIMERSH", "#define\tMAX_OTHERH\t1\r\n#define\tMAX_TIMERSH"); }, true, true},
    {"objects_closed_by_other_word", [] { return Replace(Replace(HeaderBase(), "#define\tMAX_PARTITIONSH\t19\r\n", ""), "/*}}KERNEL_OBJECTS*/", "/*}}KERNEL*/"); }, false, false},
    {"ticks_closing_with_trailing_blank", [] { return Replace(HeaderBase(), "/*}}SYSTEM_TICKS*/", "/*}}SYSTEM_TICKS*/ "); }, false, false},
    {"tick_not_a_number", [] { return Replace(HeaderBase(), "KIVO_TIME_SLICEH\t3", "KIVO_TIME_SLICEH\tx"); }, false, true},
    {"tick_name_out_of_order", [] { return Replace(HeaderBase(), kTicksBody, "#define\tKIVO_DEVTICKS_PERSYSTICKH\t7\r\n#define\tKIVO_SYSTICKS_INSECH\t100\r\n#define\tKIVO_TIME_SLICEH\t3\r\n"); }, false, true},
    {"configuration_unclosed", [] { return Replace(HeaderBase(), "/*}}SYSTEM_CONFIGURATION*/", "#define\tOTHER"); }, false, false},
    {"configuration_debug_before_priority", [] { return Replace(HeaderBase(), "#define\tKIVO_PRIORITYINHERITANCE\r\n#define\tKIVO_DEBUG", "#define\tKIVO_DEBUG\r\n#define\tKIVO_PRIORITYINHERITANCE"); }, false, false},
    {"no_device_drivers_section", [] { return Replace(HeaderBase(), "/*{{DEVICE_DRIVERS*/", "/* no drivers */"); }, true, false},
    {"device_drivers_closing_late", [] { return Replace(HeaderBase(), "/*}}DEVICE_DRIVERS*/", "extra\r\n/*}}DEVICE_DRIVERS*/"); }, true, false},
    {"ticks_before_objects", [] {
         std::string t = HeaderBase();
         const size_t ko = t.find("/*{{KERNEL_OBJECTS*/");
         const size_t st = t.find("/*{{SYSTEM_TICKS*/");
         // The closing line is 18 characters and its line end 2, so adding 20 puts the cut at the
         // start of the next line.
         const size_t end = t.find("/*}}SYSTEM_TICKS*/\r\n") + 20;
         // Puts the pieces together as the text before the objects, the ticks section, the objects
         // with what followed them, then the rest. Each section stays whole, so the order is the
         // one thing that makes both functions refuse.
         return t.substr(0, ko) + t.substr(st, end - st) + t.substr(ko, st - ko) + t.substr(end);
     }, false, false},
    {"sections_twice", [] {
         std::string t = HeaderBase();
         const size_t ko = t.find("/*{{KERNEL_OBJECTS*/");
         // Here the closing line is 20 characters, and with its line end 22.
         const size_t dd = t.find("/*}}DEVICE_DRIVERS*/\r\n") + 22;
         // The second run of sections differs from the first in one number, 77 threads for 10, so
         // a test can tell which of the two was read.
         return t.substr(0, dd) + Replace(t.substr(ko, dd - ko), "MAX_THREADSH\t10", "MAX_THREADSH\t77") + t.substr(dd);
     }, true, true},
    {"end_inside_objects", [] { std::string t = HeaderBase(); return t.substr(0, t.find("#define\tMAX_TIMERSH")); }, false, false},
    {"empty", [] { return std::string(); }, false, false},
};

class HeaderCases : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCases, ParseAndRewrite) {
    const HeaderCase& c = GetParam();
    const std::string text = c.text();
    SysGenValues parsed;
    EXPECT_EQ(kernelgen::ParseHeaderText(text, parsed), c.parses);

    SysGenValues fresh = kernelgen::DefaultValues(4);
    // These values differ from the base text: 42 semaphores for 15 and, through the 6 passed
    // below, six drivers for two. Finding them in the output shows that the sections were
    // rewritten and not copied.
    fresh.enabled[5] = true;
    fresh.counts[5] = 42;
    fresh.debug = true;
    std::string out;
    ASSERT_EQ(kernelgen::RewriteHeaderText(text, fresh, 6, out), c.rewrites);
    // After a refusal the content of the output string is not looked at.
    if (!c.rewrites) return;
    // The rewritten sections carry the new values; a header that parsed
    // before parses again, now to those values.
    EXPECT_NE(out.find("#define\tMAX_SEMAPHORESH\t42\r\n"), std::string::npos);
    EXPECT_NE(out.find("#define\tKIVO_MAX_DCBH\t6\r\n"), std::string::npos);
    // A text such as count_not_a_number is rewritten although it did not parse; for those cases
    // the two lines found above are the whole check.
    if (!c.parses) return;
    SysGenValues again;
    ASSERT_TRUE(kernelgen::ParseHeaderText(out, again));
    EXPECT_EQ(again.ticks, fresh.ticks);
    EXPECT_TRUE(again.enabled[5]);
    EXPECT_EQ(again.counts[5], 42u);
    EXPECT_FALSE(again.priorityInheritance);
    EXPECT_TRUE(again.debug);
}

INSTANTIATE_TEST_SUITE_P(Texts, HeaderCases, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

TEST(HeaderParse, WrittenValuesComeBack) {
    SysGenValues v = kgtest::AllOn();
    v.enabled[3] = false;  // written as 0: disabled, the count left as the caller set it
    // 0 lies outside the 1 to 999 that the system page accepts, but the parser does not apply the
    // page's ranges and gives it back as written.
    v.ticks = {0, 999, 1};
    SysGenValues got;
    ASSERT_TRUE(kernelgen::ParseHeaderText(kernelgen::HeaderText(v, 0), got));
    for (size_t k = 0; k < kernelgen::kKindCount; ++k) {
        EXPECT_EQ(got.enabled[k], k != 3) << k;
        EXPECT_EQ(got.counts[k], k == 3 ? 0u : v.counts[k]) << k;
    }
    EXPECT_EQ(got.ticks, v.ticks);
    EXPECT_TRUE(got.priorityInheritance);
    EXPECT_TRUE(got.debug);
}

TEST(HeaderParse, ReorderedObjectsIgnoreNamesBeforeTheLastAccepted) {
    // Message Queues, kind 2, now comes before Mailboxes, kind 1. Once kind 2 has been accepted
    // the later line for kind 1 is passed over without an error, so Mailboxes stays off with count
    // 0 although the text says 11.
    const std::string text = Replace(HeaderBase(), "#define\tMAX_MAILBOXESH\t11\r\n#define\tMAX_MESSAGEQSH\t12\r\n",
                                     "#define\tMAX_MESSAGEQSH\t12\r\n#define\tMAX_MAILBOXESH\t11\r\n");
    SysGenValues got;
    ASSERT_TRUE(kernelgen::ParseHeaderText(text, got));
    EXPECT_TRUE(got.enabled[2]);
    EXPECT_FALSE(got.enabled[1]);
    EXPECT_EQ(got.counts[1], 0u);
}

TEST(HeaderParse, SectionsTwiceTakeTheSecondObjects) {
    const HeaderCase* c = nullptr;
    // Found by name, so the table can be reordered or extended without changing this test.
    for (const auto& k : kHeaderCases)
        if (std::string(k.name) == "sections_twice") c = &k;
    ASSERT_NE(c, nullptr);
    SysGenValues got;
    ASSERT_TRUE(kernelgen::ParseHeaderText(c->text(), got));
    EXPECT_EQ(got.counts[0], 77u);
}

TEST(HeaderRewrite, SectionsTwiceKeepEverythingAfterTheRepeat) {
    // The repeated objects section is empty and a user's include follows it. Both lie after the
    // first full set of sections, and the end of the output must still hold the repeat's closing
    // line and the include.
    std::string text = HeaderBase() + "/*{{KERNEL_OBJECTS*/\r\n/*}}KERNEL_OBJECTS*/\r\n#include \"user.h\"\r\n";
    std::string out;
    ASSERT_TRUE(kernelgen::RewriteHeaderText(text, kgtest::AllOn(), 2, out));
    EXPECT_TRUE(out.ends_with("/*}}KERNEL_OBJECTS*/\r\n#include \"user.h\"\r\n"));
}

}  // namespace
