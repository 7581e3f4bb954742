// The Breakpoints dialog's private copy over a fake chain and project: the
// list it fills, adding, removing, Edit Code and what OK applies; the Line
// and Address pages' checks.
#include <gtest/gtest.h>

#include <map>

#include "breakpoint_source_fake.h"

namespace nwb {
namespace {

// Drives BreakpointsDialogModel through the steps of a dialog run: FillList copies the project's
// breakpoints into rows, the edits change those rows, and ApplyChanges plays the differences back
// to the source. Each test gets a fresh FakeSource, filled by SetUp, which records messages and
// chain calls, so a test can tell what changed in the copy from what reached the chain. Row
// indexes in the tests rest on the order FillList gives, so a change to SetUp shifts them. The
// plain tests after the fixture check row formatting and the two input pages without a source.
class BreakpointsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        source_.Entry("/p/a.asm").breakpoints = {{3, kBreakpointSet, 1, 0x10}, {7, kBreakpointDeleted, 0, 0x20}};
        source_.Entry("/p/gone.asm").breakpoints = {{5, kBreakpointSet, 1, 0x30}};  // not in the project
        source_.Entry("/P/SUB/B.C").breakpoints = {{9, kBreakpointSet, 1, 0x40}};    // case-blind match
        source_.Entry("").breakpoints = {{0, kBreakpointSet, 1, 0x50}, {0, kBreakpointSet, 1, 0x60}};
    }
    std::vector<std::string> Files(const BreakpointsDialogModel& m) {
        std::vector<std::string> out;
        for (const BreakpointRow& r : m.Rows()) out.push_back(r.file + "|" + r.line + "|" + r.address);
        return out;
    }
    FakeSource source_;
};

TEST_F(BreakpointsDialog, FillsFromProjectFilesAndAddressesLastFirst) {
    source_.lines[0x60] = {"/p/a.asm", 12};  // an address with a source line shows it
    BreakpointsDialogModel m(source_, 0x10000);
    m.FillList();
    EXPECT_EQ(Files(m), (std::vector<std::string>{"/p/a.asm|12|0x000060", "??????|???|0x000050",
                                                  "/P/SUB/B.C|9|0x000040", "/p/a.asm|3|0x000010"}));
    EXPECT_TRUE(source_.messages.empty());
    // The first flag needs a selection, the second needs a file on the first selected row, and the
    // third needs a list that is not empty.
    EXPECT_EQ(m.Buttons({}), (BreakpointButtons{false, false, true}));
    EXPECT_EQ(m.Buttons({1, 0}), (BreakpointButtons{true, false, true}));  // the first selected row has no file
    EXPECT_EQ(m.Buttons({0}), (BreakpointButtons{true, true, true}));
}

TEST_F(BreakpointsDialog, AMovedLineIsShownAndReachesTheChainOnlyOnOk) {
    source_.moves[3] = 4;
    BreakpointsDialogModel m(source_, 0x10000);
    m.FillList();
    EXPECT_EQ(source_.messages, std::vector<std::string>{kBreakpointMoved});
    EXPECT_EQ(m.Rows().back().line, "4");
    EXPECT_TRUE(source_.calls.empty());
    // The moved breakpoint keeps its address: 0x10 is the 16 in the recorded call.
    m.ApplyChanges();
    // Only the moved breakpoint is new; the others stand in the chain.
    EXPECT_EQ(source_.calls, (std::vector<std::string>{"add /p/a.asm:4@16", "mark /p/a.asm:4"}));
    EXPECT_EQ(source_.count, 4);
}

TEST_F(BreakpointsDialog, RemoveAndReAddInOneRun) {
    BreakpointsDialogModel m(source_, 0x10000);
    m.FillList();
    m.Remove({3, 1});  // /p/a.asm:3 and the address-only one
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Removed().size(), 2u);
    // One sheet can carry both a line and an address, and each becomes a breakpoint of its own, so
    // the count goes from 2 to 4.
    m.AddFromSheet({"/p/a.asm", 3, true, 0x50});
    EXPECT_EQ(m.Count(), 4);
    // A breakpoint already listed is not added twice.
    m.AddFromSheet({"/p/a.asm", 3, false, 0});
    EXPECT_EQ(m.Count(), 4);
    m.ApplyChanges();
    // Removals are applied before additions, otherwise the re-added 0x50 (80) would be taken out
    // again. The line breakpoint returns with address 0 instead of its former 16, because the
    // sheet gives no address for a line.
    EXPECT_EQ(source_.calls, (std::vector<std::string>{"remove :0@80", "unmark :0",
                                                       "remove /p/a.asm:3@16", "unmark /p/a.asm:3",
                                                       "add /p/a.asm:3@0", "mark /p/a.asm:3", "add :0@80",
                                                       "mark :0"}));
}

TEST_F(BreakpointsDialog, RemoveAllThenOkClearsEveryListedOne) {
    BreakpointsDialogModel m(source_, 0x10000);
    m.FillList();
    m.RemoveAll();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.Buttons({}), (BreakpointButtons{false, false, false}));
    m.ApplyChanges();
    // Four rows, each with one remove and one unmark call.
    EXPECT_EQ(source_.calls.size(), 8u);
    EXPECT_EQ(source_.count, 0);
    // The file outside the project is untouched.
    EXPECT_EQ(source_.Entry("/p/gone.asm").breakpoints[0].state, kBreakpointSet);
}

TEST_F(BreakpointsDialog, AddPresetsFromTheLastSelectedRowAndRespectsTheLimit) {
    BreakpointsDialogModel m(source_, 0x10000);
    m.FillList();
    // Selection order matters, not row order: {2, 1} presets from row 1. The text has six digits
    // and no 0x prefix, a form the Address page accepts.
    AddBreakpointPreset p = m.PresetFor({2, 1});
    EXPECT_FALSE(p.lineActive);  // the last selected row has no file
    EXPECT_EQ(p.addressText, "000050");
    p = m.PresetFor({1, 2});
    EXPECT_TRUE(p.lineActive);
    EXPECT_EQ(p.file, "/P/SUB/B.C");
    EXPECT_EQ(p.line, 9);
    EXPECT_EQ(p.addressText, "000040");
    EXPECT_EQ(m.AddRefusal(), std::optional<std::string>("Only 4 breakpoints allowed for Vexi!"));
    // Four breakpoints are listed, so a limit of 5 leaves room for one more.
    source_.max = 5;
    EXPECT_EQ(m.AddRefusal(), std::nullopt);

    // A hex load file offers the Address page only, and no line can be added.
    source_.hex = true;
    p = m.PresetFor({1, 2});
    EXPECT_FALSE(p.linePage);
    EXPECT_FALSE(p.lineActive);
    // The limit is still 5 here, so it is the hex file and not a full list that keeps the count at
    // 4.
    m.AddFromSheet({"/p/a.asm", 20, false, 0});
    EXPECT_EQ(m.Count(), 4);
}

TEST_F(BreakpointsDialog, EditCodeTakesTheFirstSelectedRow) {
    BreakpointsDialogModel m(source_, 0x10000);
    m.FillList();
    m.EditCode({});
    EXPECT_FALSE(m.EditCodeChosen());
    // The first index given counts, here row 2, while PresetFor takes the last.
    m.EditCode({2, 0});
    EXPECT_TRUE(m.EditCodeChosen());
    EXPECT_EQ(m.EditFile(), "/P/SUB/B.C");
    EXPECT_EQ(m.EditLine(), 9);
}

TEST(BreakpointRows, FormatAndReadBack) {
    const BREAKPOINT b{"", 0, 0x1234567};
    const BreakpointRow row = FormatBreakpointRow(b);
    EXPECT_EQ(row.file, "??????");
    EXPECT_EQ(row.line, "???");
    EXPECT_EQ(row.address, "0x1234567");
    EXPECT_EQ(ParseBreakpointRow(row), b);
}

TEST(BreakpointLinePage, KeepsSubfoldersAndComparesExactly) {
    const std::vector<std::string> sources{"/p/a.asm", "/p/sub/b.c"};
    struct Case {
        const char* file;
        int line;
        std::optional<DialogRefusal> answer;
        const char* after;
        bool valid;
    };
    // On success the page's file becomes the full project path, while a refusal leaves the text as
    // typed. An empty file name is not refused, but the page stays invalid, so no refusal does not
    // by itself mean there is a line to add.
    const Case cases[] = {
        {"sub/b.c", 4, std::nullopt, "/p/sub/b.c", true},
        {"/p/a.asm", 1, std::nullopt, "/p/a.asm", true},
        {"b.c", 4, DialogRefusal{kFileNotInProject, bpdlg::kLineFile}, "b.c", false},  // the folder is not dropped
        {"SUB/B.C", 4, DialogRefusal{kFileNotInProject, bpdlg::kLineFile}, "SUB/B.C", false},
        {"a.asm", 0, DialogRefusal{kInvalidLineNumber, bpdlg::kLineNumber}, "a.asm", false},
        {"", 0, std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        LinePageModel page;
        page.file = c.file;
        page.line = c.line;
        EXPECT_EQ(page.Validate("/p/", sources), c.answer) << c.file;
        EXPECT_EQ(page.file, c.after);
        EXPECT_EQ(page.valid, c.valid);
    }
}

TEST(BreakpointAddressPage, RadixAndLimit) {
    struct Case {
        const char* text;
        bool decimal;
        std::optional<DialogRefusal> answer;
        uint32_t address;
    };
    const DialogRefusal invalid{kInvalidAddress, bpdlg::kAddress};
    // The limit 0x10000 is 65536, so 65535 is the highest address accepted in either radix. A
    // refused text leaves the address at 0.
    const Case cases[] = {
        {"FFFF", false, std::nullopt, 0xFFFF},  // the limit minus 1
        {"10000", false, invalid, 0},           // the limit
        {"000040", false, std::nullopt, 0x40},  // a preset row address
        {"65535", true, std::nullopt, 65535},
        {"65536", true, invalid, 0},
        {"1F", true, invalid, 0},
        {"0x10", false, invalid, 0},
        {" 10", false, invalid, 0},
        {"", false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        AddressPageModel page(0x10000);
        // The radix is chosen before the text is set, because switching it converts the text
        // already there.
        if (c.decimal) page.ChooseDecimal();
        page.text = c.text;
        EXPECT_EQ(page.Validate(), c.answer) << c.text;
        EXPECT_EQ(page.address, c.address);
        // Empty text gives no refusal, yet the page is not valid.
        EXPECT_EQ(page.valid, !c.answer && *c.text);
    }
    AddressPageModel page(0x10000);
    page.text = "FF";
    // Switching rewrites the number in the new radix: FF is 15 * 16 + 15 = 255. Switching back
    // gives lower-case digits, so the typed case is lost.
    page.ChooseDecimal();
    EXPECT_EQ(page.text, "255");
    page.ChooseHexadecimal();
    EXPECT_EQ(page.text, "ff");
}

}  // namespace
}  // namespace nwb
