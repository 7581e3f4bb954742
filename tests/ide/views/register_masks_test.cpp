// The register windows' masks without widgets: the grid each table gives
// (mask definition, shown text, cell positions), change marks and type
// colours, and the write each typed value becomes, per family.
#include <gtest/gtest.h>

#include <set>

#include "ide/views/register_masks.h"
#include "ide/views/register_window.h"
#include "ide/views/register_windows.h"
#include "register_access_fake.h"

namespace {

using nwb::RegisterMask;
using regtest::FakeAccess;

// Types a value into a row's cell, digit by digit, as the user does.
void TypeInto(RegisterMask& mask, FakeAccess& access, int row, const std::string& text) {
    const int at = mask.ValuePosFromRow(row);
    ASSERT_GE(at, 0) << "row " << row << " not shown";
    for (size_t i = 0; i < text.size(); ++i)
        ASSERT_TRUE(mask.TypeCharacter(access, at + static_cast<int>(i), text[i])) << text << " at " << i;
}

// Every shown row's cell maps back to the row, and the row to the cell.
void ExpectPositionsRoundTrip(const RegisterMask& mask, int rows) {
    std::set<int> shown;
    for (int row = 0; row < rows; ++row) {
        const int at = mask.CellPosFromRow(row);
        if (at < 0) continue;
        shown.insert(at);
        const int back = mask.RowFromCharPos(at);
        EXPECT_EQ(mask.CellPosFromRow(back), at) << "row " << row;
        EXPECT_EQ(mask.RowFromCharPos(mask.ValuePosFromRow(row)), back) << "row " << row;
    }
    EXPECT_EQ(static_cast<int>(shown.size()), mask.CellCount());
}

nwb::MemMapRows Rows(std::initializer_list<nwb::RegisterRow> list) {
    nwb::MemMapRows rows;
    size_t i = 0;
    for (const auto& r : list) rows[i++] = r;
    return rows;
}

nwb::RegisterRow Row(const char* name, uint32_t address, int size, int bit, int type = 0) {
    nwb::RegisterRow r;
    r.name = name;
    r.index = bit + 1;
    r.address = address;
    r.size = size;
    r.bit = 1u << bit;
    r.type = type;
    return r;
}

// ---- grids ----

TEST(RegisterGrid, NamesHoldingMaskCharactersShowAsText) {
    FakeAccess access;
    access.file[0x10] = 0x12;
    access.file[0x11] = 0x34;
    access.file[0x12] = 0x56;
    nwb::MemMapMask mask(3);
    mask.SetRows(Rows({Row("SPH", 0x10, 1, 0), Row("RP", 0x11, 1, 1), Row("a\\b", 0x12, 1, 2)}));
    mask.SetRegisterMask(0x7);
    mask.SetCharsPerRow(200);
    mask.SetOffline(false);
    mask.Refresh(access, false);
    EXPECT_EQ(mask.Picture().mask, "\\SP\\H=HHSS    \\RP =HHSS    a\\\\b=HHSS");
    EXPECT_EQ(mask.Picture().shown, "SPH=12      RP =34      a\\b=56  ");
    // The input text has one character per input cell: the values land on the digits.
    EXPECT_EQ(mask.Picture().input, "12  34  56  ");
    ExpectPositionsRoundTrip(mask, 3);
    // A digit typed into the second register goes to it, not to a cell the name shifted.
    ASSERT_TRUE(mask.TypeCharacter(access, mask.ValuePosFromRow(1), 'a'));
    EXPECT_EQ(access.log.back(), "file 11=a4 bank 0");
}

struct GridCase {
    const char* what;
    std::function<std::unique_ptr<RegisterMask>()> make;
    uint32_t visible;
    int chars;
    std::function<void(FakeAccess&)> target;
    std::string mask;
    std::string shown;
};

TEST(RegisterGrid, EachMaskClassBuildsItsGrid) {
    const GridCase cases[] = {
        {"OrvoN standard, two a line", [] { return std::make_unique<nwb::OrvoNStandardMask>(); }, 0x3, 40,
         [](FakeAccess& a) {
             a.orvoN.reg[0] = 0x1234;
             a.orvoN.reg[1] = 0xdeadbeef;
         },
         "a  =HHSSSSSSSS f  =HHSSSSSSSSRbc =HHHHHHHHSS", "a  =12         f  =34        \nbc =deadbeef  "},
        {"OrvoB standard", [] { return std::make_unique<nwb::OrvoBStandardMask>(); }, 0x300001, 80,
         [](FakeAccess& a) {
             a.orvoB.a = 0x5a;
             a.orvoB.sp = 0x1234;
             a.orvoB.pc = 0xbeef;
         },
         "a=HHSSSS sp=HHHHSS pc=HHHHSS", "a=5a     sp=1234   pc=beef  "},
        {"DalenA: a, flags and loop size, data words of pointer bank 1",
         [] { return std::make_unique<nwb::DalenACpuMask>(); }, (1u << 0) | (1u << 7) | (1u << 12), 400,
         [](FakeAccess& a) {
             a.dalenA.a = 0x123456;
             a.dalenA.sr = (1u << 13) | (1u << 3) | 3;
             for (int i = 0; i < 16; ++i) a.data0[i] = static_cast<uint16_t>(0x100 + i);
         },
         "a =HHHHHHSSSSSS flag n  =HSSSSS flag ov =HSSSSS flag z  =HSSSSS flag c  =HSSSSS flag s3 =HSSSSS "
         "flag op =HSSSSS flag ie =HSSSSS lp size=HHHHSSS d0:0(%1)=HHHHSS d1:0(%1)=HHHHSS d2:0(%1)=HHHHSS "
         "d3:0(%1)=HHHHSS",
         "a =123456       flag n  =0      flag ov =0      flag z  =1      flag c  =0      flag s3 =0      "
         "flag op =0      flag ie =0      lp size=0008    d0:0(%1)=0104   d1:0(%1)=0105   d2:0(%1)=0106   "
         "d3:0(%1)=0107  "},
        {"memory-mapped: word, byte, pair, pair without partner, last-row pair",
         [] {
             auto m = std::make_unique<nwb::MemMapMask>(2);
             nwb::MemMapRows rows = Rows({Row("w", 0, 0, 0), Row("b", 2, 1, 1), Row("pl", 3, 2, 2), Row("ph", 4, 1, 3),
                                          Row("ql", 5, 2, 4), Row("qh", 6, 1, 5)});
             rows[31] = Row("z", 7, 2, 6);
             m->SetRows(rows);
             return m;
         },
         0x5F, 200,
         [](FakeAccess& a) {
             for (uint32_t i = 0; i < 8; ++i) a.file[i] = static_cast<uint16_t>(0x10 + i);
         },
         "w =HHHH    b =HHSS    pl=HHHH    ql=HHSS    z =HHSS", "w =0010    b =12      pl=1413    ql=15      z =17  "},
        {"OrvoD working registers", [] { return std::make_unique<nwb::OrvoDMask>(0); }, 0x181, 200,
         [](FakeAccess& a) {
             a.orvoD[0].reg[0] = 0xffff1234;
             a.orvoD[0].reg[7] = 0x80;
             a.orvoDPc = 0x4000;
         },
         "af  =HHHHSSSS    sr  =HHHHHHHH    pc  =HHHHHHHH", "af  =1234        sr  =00000080    pc  =00004000"},
        {"Velk expanded bank as a dump, eight a line", [] { return std::make_unique<nwb::ExpandedBankMask>(2); },
         0xFFFF, 8 + 8 * 3,
         [](FakeAccess& a) {
             for (int i = 0; i < 16; ++i) a.expanded[32 + i] = static_cast<uint16_t>(i);
         },
         "000000  HH HH HH HH HH HH HH HHR000008  HH HH HH HH HH HH HH HHR",
         "000000  00 01 02 03 04 05 06 07\n000008  08 09 0a 0b 0c 0d 0e 0f\n"},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAccess access;
        c.target(access);
        auto mask = c.make();
        mask->SetRegisterMask(c.visible);
        mask->SetCharsPerRow(c.chars);
        mask->SetOffline(false);
        mask->Refresh(access, false);
        EXPECT_EQ(mask->Picture().mask, c.mask);
        EXPECT_EQ(mask->Picture().shown, c.shown);
        ExpectPositionsRoundTrip(*mask, 48);
        // Offline every value shows as "?" and typing is refused.
        mask->SetOffline(true);
        mask->Refresh(access, false);
        for (const std::string& v : mask->Values()) EXPECT_EQ(v, std::string(v.size(), '?'));
        EXPECT_FALSE(mask->TypeCharacter(access, mask->ValuePosFromRow(mask->RowFromCharPos(0)), '1'));
    }
}

TEST(RegisterGrid, ChangesAreMarkedRedOnlyWhenAskedAndTypesInGreyOrGreen) {
    FakeAccess access;
    nwb::MemMapMask mask(2);
    mask.SetRows(Rows({Row("a", 0, 1, 0), Row("ro", 1, 1, 1, nwb::kReadOnlyRegister), Row("t", 2, 1, 2, 2)}));
    mask.SetRegisterMask(0x7);
    mask.SetOffline(false);
    access.file[0] = 5;
    mask.Refresh(access, false);
    const int a = mask.ValuePosFromRow(0), ro = mask.ValuePosFromRow(1), t = mask.ValuePosFromRow(2);
    using Runs = std::vector<std::tuple<int, int, uint32_t>>;
    auto runs = [&] {
        Runs out;
        for (const auto& r : mask.Colours()) out.emplace_back(r.position, r.length, r.rgb);
        return out;
    };
    EXPECT_EQ(runs(), (Runs{{ro, 2, nwb::kReadOnlyColour}, {t, 2, nwb::kTypedColour}}));
    // A step changes two values: both red, the read-only one too.
    access.file[0] = 6;
    access.file[1] = 1;
    mask.Refresh(access, true);
    EXPECT_EQ(runs(), (Runs{{a, 2, nwb::kChangedColour}, {ro, 2, nwb::kChangedColour}, {t, 2, nwb::kTypedColour}}));
    EXPECT_EQ(mask.RowTexts()[1], "ro = 01, read-only, changed");
    // Nothing changed since: nothing red.
    mask.Refresh(access, true);
    EXPECT_EQ(runs(), (Runs{{ro, 2, nwb::kReadOnlyColour}, {t, 2, nwb::kTypedColour}}));
    // A read-only register refuses typing.
    EXPECT_FALSE(mask.TypeCharacter(access, ro, '7'));
    EXPECT_TRUE(access.log.empty());
    // A failed read shows zeros, not the last values.
    access.ok = false;
    mask.Refresh(access, false);
    EXPECT_EQ(mask.Values(), (std::vector<std::string>{"00", "00", "00"}));
}

TEST(RegisterGrid, InternalIoReadsTheSpanOfItsRowsAndMarksWhatWasNotRead) {
    FakeAccess access;
    nwb::OrvoNInternalIoMask mask(3);
    mask.SetRows(Rows({Row("cr", 0x80, 1, 0), Row("sr", 0x82, 1, 1), Row("far", 0x80 + 600, 1, 2)}));
    mask.SetRegisterMask(0x7);
    mask.SetOffline(false);
    access.io[0x80] = 0x11;
    access.io[0x82] = 0x22;
    mask.Refresh(access, false);
    EXPECT_EQ(access.log, (std::vector<std::string>{"bank 3", "io read 80 512"}));
    EXPECT_EQ(mask.Values(), (std::vector<std::string>{"11", "22", "??"}));
    ASSERT_TRUE(mask.TypeCharacter(access, mask.ValuePosFromRow(1) + 1, '5'));
    EXPECT_EQ(access.log.back(), "io write 82=25 mask=2");
}

// ---- write encodings ----

struct WriteCase {
    const char* what;
    int row;
    std::string text;
    bool simulator;
    std::function<void(FakeAccess&)> check;
};

TEST(RegisterWrites, OrvoN) {
    const WriteCase cases[] = {
        {"bc", 2, "12345678", true, [](FakeAccess& a) { EXPECT_EQ(a.orvoNWritten.reg[1], 0x12345678u); }},
        {"sps", 12, "abcd", true, [](FakeAccess& a) { EXPECT_EQ(a.orvoNWritten.reg[10], 0xabcdu); }},
        {"adl", 17, "01", true, [](FakeAccess& a) { EXPECT_EQ(a.orvoNWritten.reg[15], 1u); }},
        {"f on a simulator: F the low byte", 1, "56", true,
         [](FakeAccess& a) { EXPECT_EQ(a.orvoNWritten.reg[0], 0x1256u); }},
        {"f on the emulator: F the high byte, A kept low", 1, "56", false,
         [](FakeAccess& a) { EXPECT_EQ(a.orvoNWritten.reg[0], 0x5634u); }},
        {"a on a simulator: A the high byte", 0, "ab", true,
         [](FakeAccess& a) { EXPECT_EQ(a.orvoNWritten.reg[0], 0xab34u); }},
        {"a' on the emulator", 5, "ab", false, [](FakeAccess& a) { EXPECT_EQ(a.orvoNWritten.reg[4], 0x77abu); }},
    };
    const uint32_t masks[] = {1u << 1, 1u << 10, 1u << 15, 1u << 0, 1u << 0, 1u << 0, 1u << 4};
    int n = 0;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAccess access;
        access.simulator = c.simulator;
        access.orvoN.reg[0] = 0x1234;
        access.orvoN.reg[4] = 0x7788;
        nwb::OrvoNStandardMask mask;
        mask.SetOffline(false);
        mask.Refresh(access, false);
        access.log.clear();
        TypeInto(mask, access, c.row, c.text);
        char expected[32];
        std::snprintf(expected, sizeof expected, "orvon mask=%x", masks[n++]);
        EXPECT_EQ(access.log.back(), expected);
        c.check(access);
        // Only the edited field is filled.
        int filled = 0;
        for (uint32_t r : access.orvoNWritten.reg) filled += r != 0;
        EXPECT_LE(filled, 1);
    }
}

TEST(RegisterWrites, OrvoB) {
    FakeAccess access;
    nwb::OrvoBStandardMask mask;
    mask.SetOffline(false);
    mask.Refresh(access, false);
    TypeInto(mask, access, 21, "1234");
    EXPECT_EQ(access.log.back(), "orvob mask=200000");
    EXPECT_EQ(access.orvoBWritten.pc, 0x1234);
    EXPECT_EQ(access.orvoBWritten.a, 0);
    TypeInto(mask, access, 8, "5a");
    EXPECT_EQ(access.log.back(), "orvob mask=100");
    EXPECT_EQ(access.orvoBWritten.a2, 0x5a);
    EXPECT_EQ(access.orvoBWritten.pc, 0);
    // The byte at offset 16 of the record.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&access.orvoBWritten)[16], 0x5a);
}

TEST(RegisterWrites, DalenA) {
    FakeAccess access;
    access.dalenA.sr = 0x0013;  // pointer bank 2, loop size index 3
    access.dalenA.stack[0] = 0x1111;
    access.dalenA.stack[5] = 0x5555;
    access.dalenA.ext[5] = 0xaaaa;
    access.dalenA.secondBuffer[0] = 0xbbbb;
    for (int i = 0; i < 16; ++i) access.data0[i] = static_cast<uint16_t>(i);
    nwb::DalenACpuMask mask;
    mask.SetRegisterMask(0x3FFF);  // the second buffers shown as well
    mask.SetOffline(false);
    mask.Refresh(access, false);
    EXPECT_TRUE(mask.IsExtRegisterDualBuffered());
    // The data words of pointer bank 2 are 8-11; their names carry the bank.
    EXPECT_NE(mask.Picture().shown.find("d1:0(%2)=0009"), std::string::npos);

    TypeInto(mask, access, 19, "0016");
    EXPECT_EQ(access.log.back(), "dalena mask=400");
    EXPECT_EQ(access.dalenAWritten.sr, 0x0014);
    // Each digit writes the cell as it stands: "001" is no loop size, nor is "0010".
    TypeInto(mask, access, 19, "001");
    const size_t before = access.log.size();
    ASSERT_TRUE(mask.TypeCharacter(access, mask.ValuePosFromRow(19) + 3, '0'));
    EXPECT_EQ(access.log.size(), before) << "10 is no loop size";

    access.dalenA.sr = 0x0013;
    mask.Refresh(access, false);
    TypeInto(mask, access, 14, "1");  // flag z
    ASSERT_FALSE(access.log.empty());
    EXPECT_EQ(access.log.back(), "dalena mask=400");
    EXPECT_EQ(access.dalenAWritten.sr, 0x2013);

    TypeInto(mask, access, 37, "3333");  // stack3
    EXPECT_EQ(access.log.back(), "dalena mask=100000");
    EXPECT_EQ(std::vector<uint16_t>(access.dalenAWritten.stack, access.dalenAWritten.stack + 6),
              (std::vector<uint16_t>{0x1111, 0, 0, 0x3333, 0, 0x5555}));

    TypeInto(mask, access, 29, "beef");  // ext5_2: the first buffer from its cell
    EXPECT_EQ(access.log.back(), "dalena mask=20000");
    EXPECT_EQ(access.dalenAWritten.secondBuffer[0], 0xbeef);
    EXPECT_EQ(access.dalenAWritten.ext[5], 0xaaaa);

    TypeInto(mask, access, 41, "cafe");  // d1:0 in pointer bank 2: word 4 * 2 + 1
    EXPECT_EQ(access.log.back(), "dalena mask=400000");
    EXPECT_EQ(access.bank0Written.address, 9u);
    EXPECT_EQ(access.bank0Written.count, 1u);
    EXPECT_EQ(access.bank0Written.data[0], 0xcafe);
    TypeInto(mask, access, 44, "0001");  // d0:1
    EXPECT_EQ(access.log.back(), "dalena mask=800000");
    EXPECT_EQ(access.bank1Written.address, 8u);

    mask.SetRegisterMask(0x3BFF);
    mask.Rebuild();
    EXPECT_FALSE(mask.IsExtRegisterDualBuffered());
}

TEST(RegisterWrites, OrvoD) {
    FakeAccess access;
    access.orvoD[0].reg[1] = 0x1111;
    access.orvoD[4].reg[2] = 0x2222;
    nwb::OrvoDMask working(0);
    working.SetOffline(false);
    working.Refresh(access, false);
    TypeInto(working, access, 7, "00000055");
    EXPECT_EQ(access.log.back(), "sr=55");
    TypeInto(working, access, 8, "00001000");
    EXPECT_EQ(access.log.back(), "pc=1000");
    for (const std::string& line : access.log) EXPECT_EQ(line.find("orvod"), std::string::npos) << line;
    TypeInto(working, access, 2, "0000abcd");
    EXPECT_EQ(access.log.back(), "orvod write 0");
    EXPECT_EQ(access.orvoD[0].reg[2], 0xabcdu);
    EXPECT_EQ(access.orvoD[0].reg[1], 0x1111u) << "the rest of the record as read";

    // Auxiliary 1 is tab 4: banked set 3 through selector 4.
    nwb::RegisterWindowModel sets(nwb::RegisterWindowKind::OrvoDSets);
    EXPECT_EQ(sets.Caption(4), "Auxiliary 1");
    EXPECT_EQ(sets.Caption(3), "Primary 1");
    sets.SetOffline(false);
    sets.Tabs().SetActiveIndex(4);
    sets.Refresh(access);
    access.log.clear();
    TypeInto(*sets.CurrentMask(), access, 0, "beef");
    EXPECT_EQ(access.log.back(), "orvod write 4");
    EXPECT_EQ(access.orvoD[4].reg[0], 0xbeefu);
    EXPECT_EQ(access.orvoD[4].reg[2], 0x2222u);
}

TEST(RegisterWrites, Velk) {
    FakeAccess access;
    nwb::RegisterTable table;
    auto set = [&table](int i, const char* name, uint32_t address, int size, uint32_t mask, int index) {
        table[static_cast<size_t>(i)].name = name;
        table[static_cast<size_t>(i)].address = address;
        table[static_cast<size_t>(i)].size = size;
        table[static_cast<size_t>(i)].mask = mask;
        table[static_cast<size_t>(i)].index = index;
    };
    set(0, "pc", 0, 2, 1, 0);
    set(1, "pch", 0, 1, 1, 1);
    set(2, "sp", 0xFE, 2, 2, 2);
    set(3, "sph", 0xFF, 1, 4, 3);
    set(4, "flag", 0xFC, 1, 8, 4);
    table[5].mask = 0xFFFFFFFF;  // a "null" row never shows
    for (int i = 0; i < 22; ++i) access.velkStandard[i] = static_cast<uint16_t>(i + 1);
    nwb::VelkStandardMask standard(4);
    standard.SetRows(nwb::RowsFromTable(table));
    standard.SetRegisterMask(0xFFFFFFFF);
    standard.SetOffline(false);
    standard.Refresh(access, false);
    // The program counter and every pair show the high byte first.
    EXPECT_EQ(standard.Values(), (std::vector<std::string>{"0201", "0403", "05"}));
    TypeInto(standard, access, 0, "1234");
    EXPECT_EQ(access.log.back(), "velk pc=1234");
    access.log.clear();
    // A pair writes the bytes a digit changed, low byte first, never the other from the copy the
    // window read (another window may have written it since).
    TypeInto(standard, access, 2, "abcd");
    EXPECT_EQ(access.log, (std::vector<std::string>{"velk ff=a4", "velk ff=ab", "velk fe=c3", "velk fe=cd"}));
    access.log.clear();
    standard.WriteShownCells(access, [&] {
        std::string text = standard.Picture().shown;
        text.replace(static_cast<size_t>(standard.ValuePosFromRow(2)), 4, "1234");
        return text;
    }());
    ASSERT_GE(access.log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(access.log.begin(), access.log.begin() + 2),
              (std::vector<std::string>{"velk fe=34", "velk ff=12"}));

    // r0-r15 of the group the register pointer selects, also after it changed.
    nwb::VelkWorkingMask working;
    working.SetOffline(false);
    access.file[253] = 0x20;
    access.file[0x23] = 0x99;
    working.Refresh(access, false);
    EXPECT_EQ(working.Values()[3], "99");
    access.file[253] = 0x30;
    access.file[0x33] = 0x44;
    working.Refresh(access, false);
    EXPECT_EQ(working.Values()[3], "44");
    TypeInto(working, access, 3, "7e");
    EXPECT_EQ(access.file[0x33], 0x7e);
}

// The control's text after an edit (a cut, a paste, a Delete over a selection): a read-only
// register whose shown digits differ is not written and shows its value again; a writable one
// beside it is written and shows what the target holds after the write.
TEST(RegisterWrites, ShownTextWritesOnlyTheCellsThatTakeTyping) {
    FakeAccess access;
    nwb::MemMapMask mask(2);
    mask.SetRows(Rows({Row("a", 0, 1, 0), Row("ro", 1, 1, 1, nwb::kReadOnlyRegister)}));
    mask.SetRegisterMask(0x3);
    mask.SetCharsPerRow(200);
    mask.SetOffline(false);
    access.file[0] = 0x12;
    access.file[1] = 0x34;
    mask.Refresh(access, false);
    const std::string before = mask.Picture().shown;
    const auto withDigits = [&](std::string text, int row, const char* digits) {
        text.replace(static_cast<size_t>(mask.ValuePosFromRow(row)), 2, digits);
        return text;
    };
    // Only the read-only cell differs: nothing is written, it shows its value.
    EXPECT_FALSE(mask.WriteShownCells(access, withDigits(before, 1, "99")));
    EXPECT_TRUE(access.log.empty()) << access.log.front();
    EXPECT_EQ(mask.Picture().shown, before);
    EXPECT_EQ(mask.Values()[1], "34");
    // Both differ: the writable one is written, the read-only one is not; the cells show what
    // the target holds.
    EXPECT_TRUE(mask.WriteShownCells(access, withDigits(withDigits(before, 0, "5a"), 1, "99")));
    EXPECT_EQ(access.log, (std::vector<std::string>{"file 0=5a bank 0"}));
    EXPECT_EQ(mask.Values(), (std::vector<std::string>{"5a", "34"}));
    EXPECT_EQ(mask.Picture().shown, withDigits(before, 0, "5a"));
}

TEST(RegisterWrites, MemoryMappedPairsWriteOnlyWhatTheyShow) {
    FakeAccess access;
    nwb::MemMapMask mask(2);
    nwb::MemMapRows rows = Rows({Row("w", 0x40, 0, 0), Row("pl", 0x41, 2, 1), Row("ph", 0x42, 1, 2),
                                 Row("ql", 0x43, 2, 3), Row("qh", 0x44, 1, 4)});
    rows[31] = Row("z", 0x4F, 2, 5);
    mask.SetRows(rows);
    mask.SetRegisterMask((1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5));
    mask.SetOffline(false);
    mask.Refresh(access, false);
    TypeInto(mask, access, 0, "1234");
    EXPECT_TRUE(access.log.empty()) << "a 16-bit row writes nothing through the register file";
    // Each digit writes the byte it changed only.
    TypeInto(mask, access, 1, "abcd");
    EXPECT_EQ(access.log, (std::vector<std::string>{"file 42=a0 bank 0", "file 42=ab bank 0", "file 41=c0 bank 0",
                                                    "file 41=cd bank 0"}));
    access.log.clear();
    TypeInto(mask, access, 3, "5a");  // its partner hidden: one byte
    TypeInto(mask, access, 31, "6b");  // the last row: one byte, never past it
    EXPECT_EQ(access.log, (std::vector<std::string>{"file 43=50 bank 0", "file 43=5a bank 0", "file 4f=60 bank 0",
                                                    "file 4f=6b bank 0"}));
}

// A typed value is written whole or not at all. A write the target refuses (a command of its own
// waits for it, the session ended) leaves the cell showing what the target holds, reads nothing
// (that read would be refused too) and sends no further transfer of the value (a byte pair's
// other byte). Input taken by the write's own wait (typing, a refresh, a new width) changes
// nothing under it and writes nothing in between.
TEST(RegisterWrites, AValueIsWrittenWholeOrNotAtAll) {
    {
        SCOPED_TRACE("refused: OrvoN's A typed and as the control's text");
        FakeAccess access;
        access.orvoN.reg[0] = 0x1234;
        nwb::OrvoNStandardMask mask;
        mask.SetOffline(false);
        mask.Refresh(access, false);
        const std::string before = mask.Picture().shown;
        access.writesTaken = 0;
        access.log.clear();
        EXPECT_FALSE(mask.TypeCharacter(access, mask.ValuePosFromRow(0), '5'));
        EXPECT_EQ(mask.Values()[0], "12");
        std::string shown = before;
        shown.replace(static_cast<size_t>(mask.ValuePosFromRow(0)), 2, "5a");
        EXPECT_FALSE(mask.WriteShownCells(access, shown));
        EXPECT_EQ(mask.Picture().shown, before);
        EXPECT_EQ(access.log, (std::vector<std::string>{"refused", "refused"}));
    }
    {
        SCOPED_TRACE("refused: a byte pair's first byte");
        FakeAccess access;
        nwb::MemMapMask mask(2);
        mask.SetRows(Rows({Row("pl", 0x41, 2, 1), Row("ph", 0x42, 1, 2)}));
        mask.SetRegisterMask(0x6);
        access.file[0x41] = 0x11;
        access.file[0x42] = 0x22;
        mask.SetOffline(false);
        mask.Refresh(access, false);
        const std::string before = mask.Values()[0];
        access.writesTaken = 0;
        access.log.clear();
        EXPECT_FALSE(mask.TypeCharacter(access, mask.ValuePosFromRow(0), 'a'));
        EXPECT_EQ(access.log, (std::vector<std::string>{"refused"}));
        EXPECT_EQ(mask.Values()[0], before);
    }
    {
        SCOPED_TRACE("input inside the write's wait");
        FakeAccess access;
        access.orvoN.reg[1] = 0x123456;
        nwb::OrvoNStandardMask mask;
        mask.SetOffline(false);
        mask.Refresh(access, false);
        constexpr int kBcRow = 2, kNarrow = 20;
        bool nestedTyped = true;
        access.duringWrite = [&] {
            EXPECT_TRUE(mask.Busy());
            EXPECT_FALSE(mask.Accepts(mask.ValuePosFromRow(kBcRow) + 7));
            nestedTyped = mask.TypeCharacter(access, mask.ValuePosFromRow(kBcRow) + 7, '9');
            access.orvoN.reg[1] = 0x777777;
            mask.Refresh(access, false);
            mask.SetCharsPerRow(kNarrow);
        };
        access.log.clear();
        EXPECT_TRUE(mask.TypeCharacter(access, mask.ValuePosFromRow(kBcRow), '5'));
        EXPECT_FALSE(nestedTyped);
        EXPECT_FALSE(mask.Busy());
        EXPECT_EQ(access.log, (std::vector<std::string>{"orvon mask=2"}));
        EXPECT_EQ(access.orvoNWritten.reg[1], 0x50123456u);
        EXPECT_EQ(mask.Values()[kBcRow], "50123456");
        // The width given meanwhile is taken once the write has returned.
        nwb::OrvoNStandardMask narrow;
        narrow.SetCharsPerRow(kNarrow);
        EXPECT_EQ(mask.GetCellsPerLine(), narrow.GetCellsPerLine());
    }
}

TEST(RegisterWrites, ExternalRegistersSelectTheirBankBeforeEveryAccess) {
    FakeAccess access;
    access.emulatorType = 2;  // DalenA: units by row
    access.external[5 * 512 + 3] = 0x1234;
    nwb::RegisterWindowModel window(nwb::RegisterWindowKind::DalenAExternal);
    window.SetOffline(false);
    window.Tabs().SetActiveIndex(5);
    window.Refresh(access);
    EXPECT_EQ(access.log, (std::vector<std::string>{"bank 5", "ext read 32"}));
    EXPECT_EQ(window.CurrentMask()->Values()[3], "1234");
    access.log.clear();
    TypeInto(*window.CurrentMask(), access, 3, "9");
    EXPECT_EQ(access.log, (std::vector<std::string>{"bank 5", "ext write 3=9234 mask=8000"}));
}

// ---- register tables and the emulator type ----

// A standard mask given another table reads and writes by that table's rows (bits and partner
// cells found by the register, not by the fixed table's row numbers); the emulator type handed
// over after Connect brings the fixed table back and keeps the chip's visible-register mask.
TEST(StandardTables, AnotherTableWorksByItsRowsAndTheEmulatorTypeRestoresTheFixedOne) {
    FakeAccess access;
    nwb::RegisterWindowConfig config;
    config.emulatorType = 2;
    config.registerMask = 0x3FFF;  // every group, the second buffers too

    // DalenA: the six stack words alone; "stack3" still writes all six from their cells.
    nwb::RegisterWindowModel dalenA(nwb::RegisterWindowKind::DalenACpu);
    auto& cpu = static_cast<nwb::DalenACpuMask&>(dalenA.Mask(0));
    cpu.SetRegisterMask(0x3FFF);
    cpu.SetRegisterTable(nwb::DalenACpuMask::FixedTable().subspan(34, 6));
    ASSERT_EQ(cpu.CellCount(), 6);
    for (int s = 0; s < 6; ++s) access.dalenA.stack[s] = static_cast<uint16_t>(0x100 * (s + 1));
    cpu.SetOffline(false);
    cpu.Refresh(access, false);
    TypeInto(cpu, access, 1, "1111");  // shown, not read back: the next write takes it from its cell
    TypeInto(cpu, access, 3, "abcd");
    EXPECT_EQ(access.log.back(), "dalena mask=100000");
    const uint16_t stack[] = {0x100, 0x1111, 0x300, 0xabcd, 0x500, 0x600};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(access.dalenAWritten.stack[s], stack[s]) << s;
    dalenA.Configure(config);
    EXPECT_EQ(cpu.CellCount(), 48);
    EXPECT_EQ(cpu.GetRegisterMask(), 0x3FFFu);
    EXPECT_TRUE(dalenA.IsExtRegisterDualBuffered());
    EXPECT_EQ(cpu.RowOfCell(0), 0);

    // OrvoB: ix, iy, sp and pc alone; pc writes its own modified bit 21.
    nwb::RegisterWindowModel orvoB(nwb::RegisterWindowKind::OrvoBStandard);
    auto& standard = static_cast<nwb::OrvoBStandardMask&>(orvoB.Mask(0));
    standard.SetRegisterTable(nwb::OrvoBStandardMask::FixedTable().subspan(18, 4));
    ASSERT_EQ(standard.CellCount(), 4);
    standard.SetOffline(false);
    standard.Refresh(access, false);  // a value typed into must be known
    TypeInto(standard, access, 3, "1234");
    EXPECT_EQ(access.log.back(), "orvob mask=200000");
    EXPECT_EQ(access.orvoBWritten.pc, 0x1234);
    orvoB.Configure(config);
    EXPECT_EQ(standard.CellCount(), 14);  // the fixed table back, under the chip's mask

    // OrvoN (the frame does not configure it; the operation is there all the same).
    nwb::OrvoNStandardMask orvoN;
    orvoN.SetRegisterTable(nwb::OrvoNStandardMask::FixedTable().first(2));
    EXPECT_EQ(orvoN.CellCount(), 2);
    orvoN.SetEmulatorType(9);
    EXPECT_EQ(orvoN.CellCount(), 18);

    // The memory-mapped masks keep their tables: DalenA's external banks still ext0-ext7.
    nwb::RegisterWindowModel external(nwb::RegisterWindowKind::DalenAExternal);
    config.expandedBankMask = 0x3;
    external.Configure(config);
    EXPECT_EQ(external.Mask(1).CellCount(), 8);
}

// Connect hands the chip's register mask to the OrvoB standard window and to both OrvoD
// windows: every mask of the window shows the registers of its bits.
// A DalenA table made of rows the fixed one does not have: each row alone says where its value
// sits and how it is written (SR's bit 3 as a flag, SR whole, a data word of bank 1 and a
// register written with another unit as its cell shows it).
TEST(StandardTables, DalenARowsOfTheirOwnReadAndWriteByTheirColumns) {
    namespace du = nwb::dalena_unit;
    const nwb::DalenARow rows[] = {
        {"sr", 2, 0, 0, du::kSr, 10},
        {"pb", 0, 0, 0, du::kSr, 10, nwb::DalenAField::Flag, 3},
        {"w2(", 2, 0, 0, du::kBank1, 23, nwb::DalenAField::DataWord, 2},
        {"e1", 2, 0, 0, du::kExt + 1, 13, nwb::DalenAField::Whole, 0, du::kExt + 2, 1},
        {"e2", 2, 0, 0, du::kExt + 2, 14},
    };
    FakeAccess access;
    access.dalenA.sr = 0x0008;  // pointer bank 1
    access.dalenA.ext[2] = 0x2222;
    for (int i = 0; i < 16; ++i) access.data1[i] = static_cast<uint16_t>(0x100 + i);
    nwb::DalenACpuMask mask;
    mask.SetRegisterMask(1);
    mask.SetRegisterTable(rows);
    mask.SetOffline(false);
    mask.Refresh(access, false);
    EXPECT_EQ(mask.Values(), (std::vector<std::string>{"0008", "1", "0106", "0000", "2222"}));
    EXPECT_NE(mask.Picture().shown.find("w2(1)=0106"), std::string::npos) << mask.Picture().shown;

    TypeInto(mask, access, 2, "beef");  // word 4 * 1 + 2 of bank 1
    EXPECT_EQ(access.log.back(), "dalena mask=800000");
    EXPECT_EQ(access.bank1Written.address, 6u);
    EXPECT_EQ(access.bank1Written.data[0], 0xbeef);

    TypeInto(mask, access, 4, "3333");  // shown, not read back
    TypeInto(mask, access, 3, "1111");  // e1 carries e2 as its cell shows it
    EXPECT_EQ(access.log.back(), "dalena mask=2000");
    EXPECT_EQ(access.dalenAWritten.ext[1], 0x1111);
    EXPECT_EQ(access.dalenAWritten.ext[2], 0x3333);

    TypeInto(mask, access, 1, "0");  // SR as its cell shows it, bit 3 cleared
    EXPECT_EQ(access.log.back(), "dalena mask=400");
    EXPECT_EQ(access.dalenAWritten.sr, 0x0000);
}

TEST(StandardTables, ConnectHandsTheChipsRegisterMaskToTheOrvoWindows) {
    const struct {
        nwb::RegisterWindowKind kind;
        uint32_t mask;
        int cells;
    } cases[] = {
        {nwb::RegisterWindowKind::OrvoBStandard, 0x3FFFFF, 22}, {nwb::RegisterWindowKind::OrvoBStandard, 0x5, 2},
        {nwb::RegisterWindowKind::OrvoDWorking, 0x1FF, 9},      {nwb::RegisterWindowKind::OrvoDWorking, 0x180, 2},
        {nwb::RegisterWindowKind::OrvoDSets, 0x3F, 6},          {nwb::RegisterWindowKind::OrvoDSets, 0x3, 2},
    };
    for (const auto& c : cases) {
        nwb::RegisterWindowModel model(c.kind);
        nwb::RegisterWindowConfig config;
        config.emulatorType = 6;
        config.registerMask = c.mask;
        model.Configure(config);
        for (int m = 0; m < model.MaskCount(); ++m)
            EXPECT_EQ(model.Mask(m).CellCount(), c.cells) << static_cast<int>(c.kind) << " mask " << m;
    }
}

// ---- resize and focus ----

// Per window kind: what a resize reads (every mask it shows, every bank with a tab) and whether
// a mask taking the focus reads its bank again.
struct ResizeCase {
    nwb::RegisterWindowKind kind;
    uint32_t bankMask;                 // for the narrowing windows
    int activeIndex;                   // the tab in view
    std::vector<std::string> resized;  // the transfers of a resize
    int focused;                       // the mask that takes the focus
    std::vector<std::string> focus;    // its transfers; none where focus does not read
    // Single-mask windows: a change on the target, and the cell and value a resize shows.
    void (*change)(FakeAccess&) = nullptr;
    int cell = 0;
    std::string value;
};

TEST(RegisterWindowResize, ReadsEveryShownBankAndFocusReadsWhereTheKindSays) {
    const ResizeCase cases[] = {
        {nwb::RegisterWindowKind::DalenAExternal, 0x0016, 1,
         {"bank 1", "ext read 32", "bank 2", "ext read 32", "bank 4", "ext read 32"}, 4, {"bank 4", "ext read 32"}, nullptr, 0, {}},
        {nwb::RegisterWindowKind::VelkExpanded, 0x0004, 0,
         {"expanded read bank 0", "expanded read bank 2"}, 2, {"expanded read bank 2"}, nullptr, 0, {}},
        {nwb::RegisterWindowKind::InternalIo, 0, 0, {}, 0, {}, nullptr, 0, {}},  // not configured: no tab, nothing read
        {nwb::RegisterWindowKind::OrvoNStandard, 0, 0, {}, 0, {},
         [](FakeAccess& a) { a.orvoN.reg[1] = 0x00123456; }, 2, "00123456"},
        {nwb::RegisterWindowKind::VelkWorking, 0, 0, {}, 0, {}, [](FakeAccess& a) { a.file[2] = 0x77; }, 2, "77"},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        FakeAccess access;
        access.emulatorType = 2;
        access.external[4 * 512 + 1] = 0x4444;
        access.expanded[2 * 16 + 5] = 0x25;
        nwb::RegisterWindowModel window(c.kind);
        nwb::RegisterWindowConfig config;
        config.expandedBankMask = c.bankMask;
        window.Configure(config);
        if (c.kind == nwb::RegisterWindowKind::InternalIo) window.Tabs().ShowOnly(0);

        // Offline: a resize lays out anew and reads nothing.
        window.Resize(access, 40);
        EXPECT_TRUE(access.log.empty()) << testing::PrintToString(access.log);
        EXPECT_EQ(window.Mask(0).GetCellsPerLine(), window.Mask(window.MaskCount() - 1).GetCellsPerLine());

        window.SetOffline(false);
        if (window.IsBanked() && window.Tabs().Count() > 0) window.Tabs().SetActiveIndex(c.activeIndex);
        window.SetValuesValid(true);
        window.Refresh(access);
        access.log.clear();
        if (c.change) c.change(access);
        window.Resize(access, 120);
        EXPECT_EQ(access.log, c.resized);
        if (c.change) {
            EXPECT_EQ(window.Mask(0).Values()[static_cast<size_t>(c.cell)], c.value);
        }
        // A resize marks nothing red.
        for (int m = 0; m < window.MaskCount(); ++m)
            for (const nwb::ColourRun& run : window.Mask(m).Colours()) EXPECT_NE(run.rgb, nwb::kChangedColour) << m;

        access.log.clear();
        EXPECT_EQ(window.FocusMask(access, c.focused), !c.focus.empty());
        EXPECT_EQ(access.log, c.focus);
    }
}

// A register window that counts the times it is shown.
class CountedWindow final : public nwb::RegisterWindow {
public:
    using RegisterWindow::RegisterWindow;
    int shows = 0;

protected:
    void ShowModel() override { ++shows; }
};

// Inside the wait of the window's own write, the user's choice of another tab, a resize, a focus
// and a refresh read nothing (those reads would be refused and show zeros) and leave the tab in
// view: the write ends as it began, and the window is shown anew.
TEST(RegisterWindowBusy, NothingIsReadInsideTheWaitOfTheWindowsOwnWrite) {
    FakeAccess access;
    access.emulatorType = 2;  // DalenA: units by row
    access.external[5 * 512 + 3] = 0x1234;
    CountedWindow window(nwb::RegisterWindowKind::DalenAExternal, access);
    window.SetOffline(false);
    window.Model().Tabs().SetActiveIndex(5);
    window.Refresh();
    const int active = window.Model().Tabs().ActiveIndex();
    std::vector<std::string> during{"not run"};
    access.duringWrite = [&] {
        EXPECT_TRUE(window.Busy());
        window.SelectTab(2);
        window.Resize(60);
        window.FocusMask(5);
        window.Refresh();
        during = access.log;
    };
    access.log.clear();
    EXPECT_TRUE(window.TypeCharacter(window.Model().CurrentMask()->ValuePosFromRow(3), '9'));
    EXPECT_TRUE(during.empty()) << testing::PrintToString(during);
    EXPECT_EQ(access.log, (std::vector<std::string>{"bank 5", "ext write 3=9234 mask=8000"}));
    EXPECT_EQ(window.Model().Tabs().ActiveIndex(), active);
    EXPECT_EQ(window.Model().CurrentMask()->Values()[3], "9234");
    EXPECT_FALSE(window.Busy());
}

// Answers as the main window does inside another command's wait (closed) or outside any (open).
class FakeGate final : public nwb::WindowCommandGate {
public:
    bool open = true;
    bool WindowCommandMayRun() const override { return open; }
};

// Inside another command's wait for the target, the user's choice of another tab, a resize and a
// focus read nothing (the link answers only the waiting command: the cells would show zeros) and the
// tab in view stays with the values read before; once the wait is over the tab is taken and its bank
// shows what the target holds.
TEST(RegisterWindowBusy, NothingIsReadInsideAnotherCommandsWait) {
    FakeAccess access;
    access.emulatorType = 2;  // DalenA: units by row
    access.external[5 * 512 + 3] = 0x1234;
    CountedWindow window(nwb::RegisterWindowKind::DalenAExternal, access);
    FakeGate gate;
    window.SetCommandGate(&gate);
    window.SetOffline(false);
    window.Model().Tabs().SetActiveIndex(5);
    window.Refresh();
    ASSERT_EQ(window.Model().CurrentMask()->Values()[3], "1234");
    access.external[2 * 512 + 3] = 0x5678;
    gate.open = false;
    access.log.clear();
    const int shows = window.shows;
    window.SelectTab(2);
    window.Resize(60);
    window.FocusMask(5);
    EXPECT_TRUE(access.log.empty()) << testing::PrintToString(access.log);
    EXPECT_EQ(window.Model().Tabs().ActiveIndex(), 5);
    EXPECT_EQ(window.Model().CurrentMask()->Values()[3], "1234");
    EXPECT_GT(window.shows, shows);  // the tab in view shown again over the one chosen
    gate.open = true;
    window.SelectTab(2);
    EXPECT_EQ(window.Model().Tabs().ActiveIndex(), 2);
    EXPECT_EQ(window.Model().CurrentMask()->Values()[3], "5678");
}

TEST(RegisterWindowResize, ShowsWhatTheTargetHoldsNowInBanksNotInView) {
    FakeAccess access;
    access.emulatorType = 2;
    nwb::RegisterWindowModel window(nwb::RegisterWindowKind::DalenAExternal);
    nwb::RegisterWindowConfig config;
    config.expandedBankMask = 0x0006;
    window.Configure(config);
    window.SetOffline(false);
    window.Refresh(access);
    EXPECT_EQ(window.Mask(2).Values()[0], "0000");
    access.external[2 * 512] = 0x1234;
    window.Resize(access, 0);  // the width unknown: kept, the banks read all the same
    EXPECT_EQ(window.Mask(2).Values()[0], "1234");
    // A bank without a tab is neither read on a resize nor on focus.
    access.log.clear();
    EXPECT_FALSE(window.FocusMask(access, 3));
    window.Resize(access, 80);
    EXPECT_EQ(std::count(access.log.begin(), access.log.end(), "bank 3"), 0);
    // Focus re-reads the bank: a change shows without a stop.
    access.external[1 * 512 + 7] = 0xbeef;
    EXPECT_TRUE(window.FocusMask(access, 1));
    EXPECT_EQ(window.Mask(1).Values()[7], "beef");
}

// ---- bank tabs ----

TEST(BankTabs, AreFoundByTheirBank) {
    nwb::BankTabs tabs(16);
    tabs.Narrow(0x0005);
    EXPECT_EQ(tabs.Banks(), (std::vector<int>{0, 2}));
    tabs.SetActiveIndex(1);
    EXPECT_EQ(tabs.CurrentBank(16), 2);
    tabs.Narrow(0x0001);
    EXPECT_EQ(tabs.Banks(), (std::vector<int>{0}));
    EXPECT_EQ(tabs.CurrentBank(16), 0);
    EXPECT_FALSE(tabs.IsPresent(2));

    // Narrowing twice: each tab keeps its own bank, the active one stays on its bank.
    nwb::BankTabs twice(16);
    twice.Narrow(0x00F0);
    twice.SetActiveIndex(twice.IndexOfBank(7));
    twice.Narrow(0x00A0);
    EXPECT_EQ(twice.Banks(), (std::vector<int>{5, 7}));
    EXPECT_EQ(twice.CurrentBank(16), 7);
    EXPECT_FALSE(twice.IsPresent(4));
    twice.Narrow(0);
    EXPECT_EQ(twice.CurrentBank(16), 16);

    // All back: tab n shows bank n, the active index kept.
    tabs.RebuildAll();
    EXPECT_EQ(tabs.Count(), 16);
    tabs.SetActiveIndex(5);
    EXPECT_EQ(tabs.CurrentBank(16), 5);
    tabs.RebuildAll();
    EXPECT_EQ(tabs.CurrentBank(16), 5);
}

TEST(BankTabs, WindowsNarrowAndAnswerForNoBankAsTheirKindSays) {
    nwb::RegisterWindowConfig config;
    config.expandedBankMask = 0x0004;
    // The expanded bank window always keeps bank 0; the external registers window does not.
    nwb::RegisterWindowModel expanded(nwb::RegisterWindowKind::VelkExpanded);
    expanded.Configure(config);
    EXPECT_EQ(expanded.Tabs().Banks(), (std::vector<int>{0, 2}));
    EXPECT_EQ(expanded.Caption(2), "Bank 2");
    nwb::RegisterWindowModel external(nwb::RegisterWindowKind::DalenAExternal);
    external.Tabs().SetActiveIndex(2);
    external.Configure(config);
    EXPECT_EQ(external.Tabs().Banks(), (std::vector<int>{2}));
    EXPECT_EQ(external.GetCurrentBank(), 2);
    EXPECT_EQ(external.ExternalRegisterBankCount(), 1);
    config.expandedBankMask = 0;
    external.Configure(config);
    EXPECT_EQ(external.GetCurrentBank(), nwb::kNoBank);
    EXPECT_EQ(external.CurrentMask(), nullptr);
    external.RebuildBankTabs();
    EXPECT_EQ(external.ExternalRegisterBankCount(), 16);
    expanded.Tabs().SetActiveIndex(1);
    expanded.RebuildBankTabs();
    EXPECT_EQ(expanded.GetCurrentBank(), 0);
}

TEST(BankTabs, InternalIoTabsComeFromTheFirstConfigurationAndKeepTheActiveTab) {
    nwb::RegisterWindowConfig config;
    config.peripheralMask = 0x0000000A;
    config.peripherals[1].name = "UART0";
    config.peripherals[1].registerMask = 0x3;
    config.peripherals[1].registers[0].name = "cr";
    config.peripherals[1].registers[0].address = 0xC0;
    config.peripherals[1].registers[0].size = 1;
    config.peripherals[1].registers[1].name = "sr";
    config.peripherals[1].registers[1].address = 0xC5;
    config.peripherals[1].registers[1].size = 1;
    config.peripherals[3].name = "TIMER";  // its mask selects no row: a tab without registers
    nwb::RegisterWindowModel window(nwb::RegisterWindowKind::OrvoNInternalIo);
    window.Configure(config);
    EXPECT_EQ(window.Tabs().Banks(), (std::vector<int>{1, 3}));
    EXPECT_EQ(window.Caption(1), "UART0");
    EXPECT_EQ(window.Mask(3).CellCount(), 0);
    uint32_t start = 0, size = 0;
    ASSERT_TRUE(window.ExternalRegisterBankRange(1, start, size));
    EXPECT_EQ(start, 0xC0u);
    EXPECT_EQ(size, 6u);
    window.Tabs().SetActiveIndex(1);
    window.SaveActiveTab();
    window.Tabs().SetActiveIndex(0);
    // A second connect with another peripheral mask keeps the tabs and reselects the tab.
    config.peripheralMask = 0x1;
    window.Configure(config);
    EXPECT_EQ(window.Tabs().Banks(), (std::vector<int>{1, 3}));
    EXPECT_EQ(window.GetCurrentBank(), 3);
}

TEST(RegisterWindows, SlotsMakeTheirKinds) {
    EXPECT_EQ(nwb::RegisterWindowKindOf(nwb::SlotSpecOf(18)), nwb::RegisterWindowKind::InternalIo);
    EXPECT_EQ(nwb::RegisterWindowKindOf(nwb::SlotSpecOf(18, nwb::SlotVariant::OrvoNInternalIo)),
              nwb::RegisterWindowKind::OrvoNInternalIo);
    for (int s : {12, 13, 14, 15, 17, 19, 20, 21, 22, 24, 27, 42})
        EXPECT_TRUE(nwb::RegisterWindowKindOf(nwb::SlotSpecOf(s))) << s;
    // The watch and call-stack slots hold no register window.
    for (int s : {16, 26}) EXPECT_FALSE(nwb::RegisterWindowKindOf(nwb::SlotSpecOf(s))) << s;
    EXPECT_EQ(nwb::RegisterWindowModel(nwb::RegisterWindowKind::OrvoNStandard).HeaderId(), 3098);
    EXPECT_EQ(nwb::RegisterWindowModel(nwb::RegisterWindowKind::OrvoDWorking).MaskId(0), 3080);
}

}  // namespace
