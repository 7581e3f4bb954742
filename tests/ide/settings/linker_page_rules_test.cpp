// The linker pages' behaviour on their states: list edits by key, bounds
// texts, the Memory Map, Ordering, General and Overlay Areas rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/settings/linker_page_rules.h"

namespace nwb {
namespace {

using Rows = std::vector<std::string>;

LnkRows Make(Rows rows, int selected) { return LnkRows{std::move(rows), selected}; }

std::string KeyOf(int category, const std::string& row) { return LnkRowKey(*LnkListPageOf(category), row); }

// One edit on a page's rows by that page's rules.
enum class Op { New, Change, Insert, Delete, Up, Down };
bool Apply(LnkRows& rows, int category, Op op, const std::string& row = {}) {
    const LnkListPageInfo& page = *LnkListPageOf(category);
    switch (op) {
    case Op::New: return rows.New(row, KeyOf(category, row), page.newRule);
    case Op::Change: return rows.Change(row, KeyOf(category, row), page.changeRule);
    case Op::Insert: return rows.Insert(row, KeyOf(category, row), page.insertRule);
    case Op::Delete: return rows.Delete();
    case Op::Up: return rows.MoveUp();
    case Op::Down: return rows.MoveDown();
    }
    return false;
}

TEST(LinkerListPages, EditsFollowEachPagesKeyRules) {
    const struct Case {
        const char* what;
        int category;
        Rows before;
        int selected;
        Op op;
        std::string row;
        bool changed;
        Rows after;
        int selectedAfter;
    } cases[] = {
        {"New replaces the key's row and moves it to the end, any case", kLnkAssignments, {"CODE\tROM", "DATA\tRAM"}, 0,
         Op::New, "code\tRAM", true, {"DATA\tRAM", "code\tRAM"}, 1},
        {"Insert of a present key adds nothing", kLnkAssignments, {"CODE\tROM"}, 0, Op::Insert, "CODE\tRAM", false,
         {"CODE\tROM"}, 0},
        {"Insert without a selection appends", kLnkAssignments, {"CODE\tROM"}, -1, Op::Insert, "DATA\tRAM", true,
         {"CODE\tROM", "DATA\tRAM"}, 1},
        {"Insert goes before the selected row", kLnkSymbols, {"A\t1", "B\t2"}, 1, Op::Insert, "C\t3", true,
         {"A\t1", "C\t3", "B\t2"}, 1},
        {"Change to another row's name removes that row", kLnkSymbols, {"A\t1", "B\t2", "C\t3"}, 2, Op::Change, "a\t9",
         true, {"B\t2", "a\t9"}, 1},
        {"Change whose duplicate stood above keeps the row at its index less one", kLnkOverlays,
         {"X\tA\t", "Y\tB\t", "Z\tC\t"}, 1, Op::Change, "X\tD\t10", true, {"X\tD\t10", "Z\tC\t"}, 0},
        {"Change of the last row whose duplicate stood above is not lost", kLnkCopies, {"A\t\tROM", "B\t\tRAM"}, 1,
         Op::Change, "A\t100\tRAM", true, {"A\t100\tRAM"}, 0},
        {"Noload New never looks for an equal row", kLnkNoloading, {"CODE"}, 0, Op::New, "CODE", true, {"CODE", "CODE"},
         1},
        {"Noload Insert is refused when a row begins with the text", kLnkNoloading, {"CODE"}, 0, Op::Insert, "COD",
         false, {"CODE"}, 0},
        {"Noload Change replaces in place", kLnkNoloading, {"A", "B"}, 0, Op::Change, "B", true, {"B", "B"}, 0},
        {"Ranges New appends a second row for a section", kLnkRanges, {"CODE\t1000h\t1FFFh"}, 0, Op::New,
         "CODE\t2000h\t2FFFh", true, {"CODE\t1000h\t1FFFh", "CODE\t2000h\t2FFFh"}, 1},
        {"Ranges Insert of the same row adds nothing", kLnkRanges, {"CODE\t1000h\t1FFFh"}, 0, Op::Insert,
         "code\t1000h\t1FFFh", false, {"CODE\t1000h\t1FFFh"}, 0},
        {"Ranges Insert of other bounds adds a row", kLnkRanges, {"CODE\t1000h\t1FFFh"}, 0, Op::Insert,
         "CODE\t1000h\t2FFFh", true, {"CODE\t1000h\t2FFFh", "CODE\t1000h\t1FFFh"}, 0},
        {"Overlay area New with a known name replaces in place", kLnkOverlayAreas, {"B1\tROM\t0100h\t01FFh", "B2\tROM\t0h\t0h"},
         0, Op::New, "b2\tRAM\t0200h\t02FFh", true, {"B1\tROM\t0100h\t01FFh", "b2\tRAM\t0200h\t02FFh"}, 1},
        {"Delete of the last row selects the new last", kLnkGrouping, {"A\tx", "B\ty"}, 1, Op::Delete, "", true, {"A\tx"},
         0},
        {"Delete of the only row leaves no selection", kLnkLocating, {"A\t100"}, 0, Op::Delete, "", true, {}, -1},
        {"Delete without a selection does nothing", kLnkLocating, {"A\t100"}, -1, Op::Delete, "", false, {"A\t100"}, -1},
        {"Move Up on the first row does nothing", kLnkAssignments, {"A\tX", "B\tY"}, 0, Op::Up, "", false,
         {"A\tX", "B\tY"}, 0},
        {"Down on the last row does nothing", kLnkAssignments, {"A\tX", "B\tY"}, 1, Op::Down, "", false, {"A\tX", "B\tY"},
         1},
        {"Down moves the row and its selection", kLnkAssignments, {"A\tX", "B\tY"}, 0, Op::Down, "", true,
         {"B\tY", "A\tX"}, 1},
        {"Change without a selection does nothing", kLnkSymbols, {"A\t1"}, -1, Op::Change, "B\t2", false, {"A\t1"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LnkRows rows = Make(c.before, c.selected);
        EXPECT_EQ(Apply(rows, c.category, c.op, c.row), c.changed);
        EXPECT_EQ(rows.rows, c.after);
        EXPECT_EQ(rows.selected, c.selectedAfter);
    }
}

TEST(LinkerListPages, RowsAndRecordsGoBothWaysInColumnOrder) {
    LinkerPages pages;
    const LnkBounds hexEnd{0, 0};
    LnkStoreRows(pages, kLnkCopies, {"CODE\t\tROM", "", "DATA\t8000\tRAM"}, hexEnd);
    ASSERT_EQ(pages.copies.list.Size(), 2u);  // the empty row is skipped
    EXPECT_STREQ(pages.copies.list.Head()->at, "");
    EXPECT_STREQ(pages.copies.list.Head()->next->space, "RAM");
    EXPECT_STREQ(pages.copies.list.Head()->next->at, "8000");
    EXPECT_EQ(LnkRowsOf(pages, kLnkCopies, hexEnd), (Rows{"CODE\t\tROM", "DATA\t8000\tRAM"}));

    // In hex range mode 1000h to 1FFFh is stored as start and length; an end equal to the start as length 0.
    LnkStoreRows(pages, kLnkRanges, {"CODE\t1000h\t1FFFh", "DATA\t2000h\t2000h"}, hexEnd);
    const LnkRangeNode* r = pages.ranges.list.Head();
    EXPECT_EQ(r->start, 0x1000u);
    EXPECT_EQ(r->length, 0x1000u);
    EXPECT_EQ(r->next->length, 0u);
    EXPECT_EQ(LnkRowsOf(pages, kLnkRanges, {1, 1}), (Rows{"CODE\t4096\t4096", "DATA\t8192\t0"}));
    EXPECT_EQ(LnkRowsOf(pages, kLnkRanges, hexEnd), (Rows{"CODE\t1000h\t1FFFh", "DATA\t2000h\t2000h"}));

    // A radix change rewrites the rows: 0100h becomes 256.
    Rows areas{"B1\tROM\t0100h\t01FFh"};
    LnkReformatRows(areas, kLnkOverlayAreas, hexEnd, {1, 0});
    EXPECT_EQ(areas, (Rows{"B1\tROM\t256\t511"}));

    // A text longer than its record's field is cut to it, never past it.
    LnkStoreRows(pages, kLnkGrouping, {"G\t" + std::string(400, 'a')}, hexEnd);
    EXPECT_EQ(std::string(pages.group.list.Head()->sections).size(), sizeof(LnkGroupNode::sections) - 1);
}

TEST(LinkerBounds, StrictCheckRefusesWhatHasNo32BitRange) {
    const struct Case {
        const char* what;
        std::string start, second;
        LnkBounds bounds;
        bool refuseZero;
        unsigned message;
        int focus;
        uint32_t start32, length32;
    } cases[] = {
        {"0 to 7FFF", "0000", "7FFF", {0, 0}, true, kLnkMsgNone, 0, 0, 0x8000},
        {"0 to 80000000 compares unsigned", "0", "80000000", {0, 0}, false, kLnkMsgNone, 0, 0, 0x80000001},
        {"end equal to start is length 0", "100", "100", {0, 0}, false, kLnkMsgNone, 0, 0x100, 0},
        {"trimmed", " 100 ", " 1FF ", {0, 0}, false, kLnkMsgNone, 0, 0x100, 0x100},
        {"0x prefix", "0x100", "1FF", {0, 0}, false, kLnkMsgBoundBegin, 1, 0, 0},
        {"empty end, range mode", "100", "  ", {0, 0}, false, kLnkMsgBoundRange, 2, 0, 0},
        {"empty length", "100", "", {0, 1}, false, kLnkMsgBoundLength, 2, 0, 0},
        {"letters past F and empty end: the end first", "XYZ", "", {0, 0}, false, kLnkMsgBoundRange, 2, 0, 0},
        {"9 hex digits in the start", "100000000", "1", {0, 1}, false, kLnkMsgBoundBegin, 1, 0, 0},
        {"9 hex digits in the length", "0", "100000000", {0, 1}, false, kLnkMsgBoundLength, 2, 0, 0},
        {"decimal past 32 bits", "4294967296", "1", {1, 1}, false, kLnkMsgBoundBegin, 1, 0, 0},
        {"end below start", "200", "100", {0, 0}, false, kLnkMsgBoundRange, 2, 0, 0},
        {"0 to FFFFFFFF spans all addresses", "0", "FFFFFFFF", {0, 0}, false, kLnkMsgBoundRange, 2, 0, 0},
        {"1 to FFFFFFFF fits", "1", "FFFFFFFF", {0, 0}, false, kLnkMsgNone, 0, 1, 0xFFFFFFFF},
        {"length 0 on the Memory Map", "100", "0", {0, 1}, true, kLnkMsgBoundRange, 2, 0, 0},
        {"length 0 in a dialog", "100", "0", {0, 1}, false, kLnkMsgNone, 0, 0x100, 0},
        {"decimal digits only", "1A", "1", {1, 1}, false, kLnkMsgBoundBegin, 1, 0, 0},
        // In the length form the last address, start + length - 1, stays at or below FFFFFFFF.
        {"FFFFFFFF + 1", "FFFFFFFF", "1", {0, 1}, false, kLnkMsgNone, 0, 0xFFFFFFFF, 1},
        {"FFFFFF00 + 100", "FFFFFF00", "100", {0, 1}, true, kLnkMsgNone, 0, 0xFFFFFF00, 0x100},
        {"FFFFFF00 + 101", "FFFFFF00", "101", {0, 1}, false, kLnkMsgPastAddressEnd, 2, 0, 0},
        {"FFFFFFFF + FFFFFFFF", "FFFFFFFF", "FFFFFFFF", {0, 1}, true, kLnkMsgPastAddressEnd, 2, 0, 0},
        {"decimal 4294967040 + 257", "4294967040", "257", {1, 1}, false, kLnkMsgPastAddressEnd, 2, 0, 0},
        {"0 + FFFFFFFF ends at FFFFFFFE", "0", "FFFFFFFF", {0, 1}, false, kLnkMsgNone, 0, 0, 0xFFFFFFFF},
        {"FFFFFFFF + 0 is its start alone", "FFFFFFFF", "0", {0, 1}, false, kLnkMsgNone, 0, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string start = c.start, second = c.second;
        uint32_t s = 0, l = 0;
        const LnkCheck check = LnkCheckBounds(start, second, c.bounds, 1, 2, c.refuseZero, s, l);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus);
        if (check.Ok()) {
            EXPECT_EQ(s, c.start32);
            EXPECT_EQ(l, c.length32);
        }
    }
}

LnkMemoryPage TwoSpaces() {
    LnkMemoryPage page;
    page.rows = {{"ROM", 0, 0x8000}, {"RAM", 0x100, 0}};
    return page;
}

TEST(LinkerMemoryMap, LoadCheckStoreAndSwitches) {
    LnkMemoryPage page = TwoSpaces();
    LnkMemoryTexts texts = LnkLoadMemoryTexts(page);
    EXPECT_EQ(texts.start[0], "0000");
    EXPECT_EQ(texts.second[0], "7FFF");
    EXPECT_EQ(texts.second[1], "0100");  // length 0 shows the end equal to the start
    EXPECT_EQ(texts.start[2], "");

    // Decimal and back keeps the values.
    texts.start[0] = "0100";
    texts.second[0] = "01FF";
    ASSERT_TRUE(LnkSwitchMemoryRadix(texts, page, 1).Ok());
    EXPECT_EQ(texts.start[0], "256");
    EXPECT_EQ(texts.second[0], "511");
    ASSERT_TRUE(LnkSwitchMemoryRadix(texts, page, 0).Ok());
    EXPECT_EQ(texts.start[0], "0100");
    EXPECT_EQ(texts.second[0], "01FF");

    // An empty start on SPACE1 refuses the switch with the focus there; the radix stays.
    texts.start[1] = "";
    const LnkCheck refused = LnkSwitchMemoryRadix(texts, page, 1);
    EXPECT_EQ(refused.message, kLnkMsgBoundBegin);
    EXPECT_EQ(refused.focus, kLnkMemoryIds[1][0]);
    EXPECT_EQ(page.radix, 0);
    texts.start[1] = "0100";

    // Range to length with the end below the start gives the length 0001.
    texts.start[0] = "0100";
    texts.second[0] = "00FF";
    LnkSwitchMemoryBounds(texts, page, 1);
    EXPECT_EQ(texts.second[0], "0001");
    EXPECT_EQ(page.boundsMode, 1);
    LnkSwitchMemoryBounds(texts, page, 0);
    EXPECT_EQ(texts.second[0], "0100");

    // Storing: 0000-7FFF is length 32768, 100-100 is length 0.
    texts.start[0] = " 0000 ";
    texts.second[0] = "7FFF";
    ASSERT_TRUE(LnkCheckMemory(texts, LnkSpaceCount(page), {0, 0}).Ok());
    EXPECT_EQ(texts.start[0], "0000");
    LnkStoreMemoryTexts(texts, page);
    EXPECT_EQ(page.rows[0].length, 0x8000u);
    EXPECT_EQ(page.rows[1].start, 0x100u);
    EXPECT_EQ(page.rows[1].length, 0u);

    // Only the spaces the target has are checked.
    texts.start[2] = "junk";
    EXPECT_TRUE(LnkCheckMemory(texts, 2, {0, 0}).Ok());
}

TEST(LinkerOrdering, OnlySpaceZeroIsCheckedByTheNameRule) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"CODE, DATA,,TEXT", true}, {"  CODE DATA  ", true}, {"", true},      {",CODE", false},
        {"1CODE", false},           {"CODE-2", false},        {"_a.b9", true}, {"CO\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const LnkCheck check = LnkCheckOrder(c.text);
        EXPECT_EQ(check.Ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(check.message, kLnkMsgOrder);
            EXPECT_EQ(check.focus, 2052);
        }
    }
}

TEST(LinkerGeneral, WarningsAsErrorsThreeStates) {
    EXPECT_EQ(LnkClickWarningsAsErrors(0, 1), 2);  // greyed while warnings are suppressed
    EXPECT_EQ(LnkClickWarningsAsErrors(0, 0), 1);
    EXPECT_EQ(LnkClickWarningsAsErrors(2, 1), 0);
    EXPECT_EQ(LnkSuppressChanged(1, 1), 2);
    EXPECT_EQ(LnkSuppressChanged(2, 0), 1);
    EXPECT_EQ(LnkSuppressChanged(0, 1), 0);
}

TEST(LinkerGeneral, BrowsedFilesJoinTheModulesText) {
    const struct Case {
        const char* what;
        std::string before;
        std::vector<std::string> paths;
        std::string after;
    } cases[] = {
        {"two files under the project folder, relative, keeping case", "",
         {"/home/u/Proj/lib/A.lib", "/home/u/Proj/lib/b.o"}, "lib/A.lib,lib/b.o"},
        {"the same file again adds nothing", "lib/A.lib", {"/home/u/Proj/lib/A.lib"}, "lib/A.lib"},
        {"outside the project folder: the full path", "x.lib", {"/opt/libs/C.LIB"}, "x.lib,/opt/libs/C.LIB"},
        {"a.lib is not present inside data.lib", "data.lib", {"/home/u/Proj/a.lib"}, "data.lib,a.lib"},
        {"the folder's text elsewhere in the path stays", "", {"/other/home/u/Proj/z.lib"}, "/other/home/u/Proj/z.lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string modules = c.before;
        LnkAddBrowsedFiles(modules, "/home/u/Proj/", c.paths);
        EXPECT_EQ(modules, c.after);
    }
    // A file the edit could not hold is left out and said: a workspace line keeps " -x " and 249 characters.
    const std::string longName = "/opt/" + std::string(250 - 5, 'a');
    const std::string fits = "/opt/" + std::string(249 - 5, 'b');
    std::string modules = "x.lib";
    const std::vector<std::string> said =
        LnkAddBrowsedFiles(modules, "/home/u/Proj/", {longName, "/opt/a\"b.lib", "/opt/a,b.lib", fits});
    EXPECT_EQ(modules, "x.lib," + fits);
    EXPECT_EQ(said, (std::vector<std::string>{
                        longName + ": Object/Library modules takes at most 249 characters in one entry: the project "
                                   "could not keep more.",
                        "/opt/a\"b.lib: Object/Library modules cannot hold a double quote (\"): the project could not "
                        "keep it.",
                        "/opt/a,b.lib: Object/Library modules cannot hold the character ',': the project could not keep "
                        "it.",
                    }));
    // Typed: the longest entry an older value had stays editable.
    EXPECT_NE(TextFieldRefusal(LnkModulesRule(), "a.o", "a.o, " + longName), std::nullopt);
    EXPECT_EQ(TextFieldRefusal(LnkModulesRule(), "a.o, " + longName, "b.o, " + longName), std::nullopt);
    // Order: names of at most 63 characters, all within " -o <space> " in a line.
    EXPECT_EQ(LnkOrderRule("ROM").most, 253u - 5u - 3u);
    EXPECT_NE(TextFieldRefusal(LnkOrderRule("ROM"), "", "a," + std::string(64, 'b')), std::nullopt);
    EXPECT_EQ(TextFieldRefusal(LnkOrderRule("ROM"), "", "a, " + std::string(63, 'b')), std::nullopt);
    EXPECT_NE(TextFieldRefusal(LnkOrderRule("ROM"), "", "a=b"), std::nullopt);
    EXPECT_EQ(LnkBrowseFolderOf("/home/u/Proj/lib/"), "/home/u/Proj/lib");
    EXPECT_EQ(LnkBrowseFolderOf("/"), "/");
}

TEST(LinkerOverlayAreas, BankVectorChecks) {
    const struct {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {{"38", true, 0x38}, {"3C", false, 0}, {"40", false, 0}, {"", true, 0},
                 {"0x10", true, 0x10}, {" 8", true, 8}, {"8 x", false, 0}, {"-8", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t value = 99;
        EXPECT_EQ(LnkCheckBankVector(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_EQ(LnkMessageText(kLnkMsgBankVector).substr(0, 20), "Invalid Bank Vector ");
}

TEST(LinkerCategories, NamesMatchTheirIndexes) {
    EXPECT_EQ(LnkCategoryOf("General"), kLnkGeneral);
    EXPECT_EQ(LnkCategoryOf("Copies"), kLnkCopies);
    EXPECT_EQ(LnkCategoryOf("Overlays"), kLnkOverlays);
    EXPECT_EQ(LnkCategoryOf("copies"), -1);
    for (int c = 0; c < 13; ++c) EXPECT_EQ(LnkCategoryOf(kLnkCategoryNames[static_cast<size_t>(c)]), c);
}

}  // namespace
}  // namespace nwb
