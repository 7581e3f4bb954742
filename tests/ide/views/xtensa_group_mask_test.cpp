// The Xtensa register group windows without widgets: a group's table rows as
// the mask definition, the shown text and the cell of each row; the units of
// a group read walked into the cells ("?" where nothing was read); a typed
// value written by group and table row; the 14 windows' groups and headers.
#include <gtest/gtest.h>

#include "ide/views/register_windows.h"
#include "ide/views/xtensa_group_mask.h"
#include "register_access_fake.h"

namespace {

using nwb::XtensaGroupMask;
using regtest::FakeAccess;

struct TableRow {
    const char* name;
    uint32_t address;  // the row's selection bit
    int size;
    int trailing = 0;
};

nwb::RegisterTable Table(std::initializer_list<TableRow> rows) {
    nwb::RegisterTable table;
    int i = 0;
    for (const TableRow& r : rows) {
        nwb::REGISTERDESC& d = table[static_cast<size_t>(i)];
        d.index = i++;
        d.name = r.name;
        d.address = r.address;
        d.size = r.size;
        d.expandedBank = r.trailing;
    }
    return table;
}

struct GroupCase {
    const char* name;
    nwb::RegisterTable table;
    int charsPerRow;
    std::vector<uint16_t> units;  // what the group read hands back
    uint32_t visible;
    std::string mask;
    std::string shown;
    std::vector<int> rowOfCell;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

const GroupCase kGroups[] = {
    {"four_byte_rows_two_a_line",
     Table({{"acclo", 1, 4}, {"acchi", 2, 4}, {"m0", 4, 4}}),
     40,
     {0x0000, 0xabcd, 0x1234, 0x5678, 0xffff, 0xffff},
     0x7,
     "acclo=HHHHHHHH acchi=HHHHHHHHRm0=HHHHHHHH",
     "acclo=0000abcd acchi=12345678\nm0=ffffffff",
     {0, 1, 2}},
    // A one-byte row shows the low byte of its second unit, a size-0 row one digit of it, a
    // two-byte row that whole unit; every cell is padded to eight positions, then its trailing
    // blanks.
    {"sizes_and_trailing_blanks",
     Table({{"pc", 1, 4}, {"b", 2, 1, 2}, {"f", 4, 0}, {"w", 8, 2}}),
     200,
     {0x4000, 0x1000, 0x00ff, 0x12ab, 0x0000, 0x003c, 0xdead, 0x1234},
     0xF,
     "pc=HHHHHHHH b=HHSSSSSSSS f=HSSSSSSS w=HHHHSSSS",
     "pc=40001000 b=ab         f=c        w=1234    ",
     {0, 1, 2, 3}},
    // Rows named "null" never show and take no units; a named row without a selection bit does
    // not show but its units are in the read.
    {"null_and_unselected_rows",
     Table({{"a0", 1, 4}, {"null", 0, 4}, {"hidden", 0, 4}, {"a2", 4, 4}}),
     200,
     {0, 1, 0, 2, 0, 3},
     0x5,
     "a0=HHHHHHHH a2=HHHHHHHH",
     "a0=00000001 a2=00000003",
     {0, 3}},
    {"all_rows_null", Table({}), 200, {}, 0, "", "", {}},
};

class XtensaGroupGrid : public testing::TestWithParam<GroupCase> {};

TEST_P(XtensaGroupGrid, RowsMaskTextAndCells) {
    const GroupCase& c = GetParam();
    FakeAccess access;
    access.xtensa[7] = c.units;
    XtensaGroupMask mask(7);
    EXPECT_EQ(mask.GetRegisterMask(), 0u) << "nothing shows before a table";
    mask.LoadRegisterTable(c.table);
    EXPECT_EQ(mask.GetRegisterMask(), c.visible);
    mask.SetCharsPerRow(c.charsPerRow);
    mask.SetOffline(false);
    mask.Refresh(access, false);
    EXPECT_EQ(mask.Picture().mask, c.mask);
    EXPECT_EQ(mask.Picture().shown, c.shown);
    ASSERT_EQ(mask.CellCount(), static_cast<int>(c.rowOfCell.size()));
    for (int cell = 0; cell < mask.CellCount(); ++cell) {
        const int row = c.rowOfCell[static_cast<size_t>(cell)];
        EXPECT_EQ(mask.RowOfCell(cell), row);
        EXPECT_EQ(mask.RowFromCharPos(mask.ValuePosFromRow(row)), row);
        EXPECT_EQ(mask.RowFromCharPos(mask.CellPosFromRow(row)), row);
    }
    // A window with nothing shown reads nothing.
    EXPECT_EQ(access.log, c.rowOfCell.empty() ? std::vector<std::string>{} : std::vector<std::string>{"xt read 7"});
}

INSTANTIATE_TEST_SUITE_P(Tables, XtensaGroupGrid, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// ---- reads that bring nothing or too little ----

TEST(XtensaGroupRead, UnknownWhereNothingWasRead) {
    const nwb::RegisterTable table = Table({{"lbeg", 1, 4}, {"lend", 2, 4}, {"sar", 4, 1}});
    struct Case {
        const char* name;
        bool offline;
        bool ok;
        std::vector<uint16_t> units;
        std::vector<std::string> values;
        bool reads;
    } cases[] = {
        {"whole read", false, true, {0, 0x10, 0, 0x20, 0xffff, 0x0107}, {"00000010", "00000020", "07"}, true},
        {"short read: the rows past it", false, true, {0, 0x10, 0}, {"00000010", "????????", "??"}, true},
        {"failed read", false, false, {0, 0x10, 0, 0x20, 0, 7}, {"????????", "????????", "??"}, true},
        {"offline: no read", true, true, {0, 0x10, 0, 0x20, 0, 7}, {"????????", "????????", "??"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccess access;
        access.ok = c.ok;
        access.xtensa[1] = c.units;
        XtensaGroupMask mask(1);
        mask.LoadRegisterTable(table);
        mask.SetOffline(c.offline);
        mask.Refresh(access, false);
        EXPECT_EQ(mask.Values(), c.values);
        EXPECT_EQ(!access.log.empty(), c.reads);
        // A value not known takes no typing.
        EXPECT_EQ(mask.Accepts(mask.ValuePosFromRow(1)), c.values[1].find('?') == std::string::npos);
    }
}

// ---- writes ----

TEST(XtensaGroupWrite, TheTypedCellGoesToItsRowWhateverTheNamesBeforeIt) {
    FakeAccess access;
    // Names of different lengths on one line, and a "null" row between them.
    access.xtensa[4] = {0, 0x11, 0, 0x22, 0, 0x33};
    XtensaGroupMask mask(4);
    mask.LoadRegisterTable(Table({{"windowbase", 1, 4}, {"null", 0, 4}, {"a0", 2, 4}, {"windowstart", 4, 4}}));
    mask.SetCharsPerRow(200);
    mask.SetOffline(false);
    mask.Refresh(access, false);
    ASSERT_EQ(mask.Picture().shown, "windowbase=00000011 a0=00000022 windowstart=00000033");
    const struct {
        int row;
        int digit;
        char c;
        const char* written;
    } edits[] = {
        {3, 0, '7', "xt write 4 3=70000033"},
        {3, 7, 'f', "xt write 4 3=7000003f"},
        {2, 6, 'a', "xt write 4 2=a2"},
        {0, 1, 'e', "xt write 4 0=e000011"},
    };
    for (const auto& e : edits) {
        access.log.clear();
        ASSERT_TRUE(mask.TypeCharacter(access, mask.ValuePosFromRow(e.row) + e.digit, e.c)) << e.written;
        EXPECT_EQ(access.log, std::vector<std::string>{e.written});
    }
    // Outside a value's digits nothing is written.
    access.log.clear();
    EXPECT_FALSE(mask.TypeCharacter(access, mask.CellPosFromRow(3), '1'));
    EXPECT_FALSE(mask.TypeCharacter(access, mask.ValuePosFromRow(3) + 8, '1'));
    EXPECT_TRUE(access.log.empty());
}

// ---- the windows ----

TEST(XtensaGroupWindows, EachSlotReadsItsGroupWithItsTable) {
    const struct {
        int slot;
        int group;
        const char* header;
    } windows[] = {
        {28, 0, "MAC16 Register Window"},      {29, 1, "Core Register Window"},
        {30, 2, "Debug Register Window"},      {31, 3, "Interrupt Register Window"},
        {32, 4, "Windowed Register Window"},   {33, 5, "GPIO Register Window"},
        {34, 6, "PWM/SSP Register Window"},    {35, 7, "Memory Ctrl Register Window"},
        {36, 8, "RTC Register Window"},        {37, 9, "UZI0001 Register Window"},
        {38, 10, "UZI1011RegisterWindow"},     {39, 11, "Timer Register Window"},
        {40, 12, "AR0 To AR31 Registers"},     {41, 13, "AR32 To AR63 Registers"},
    };
    nwb::RegisterWindowConfig config;
    for (int g = 0; g < 14; ++g) {
        const std::string name = "g" + std::to_string(g);
        config.peripherals[static_cast<size_t>(g)].registers = Table({{name.c_str(), 1, 4}});
    }
    for (const auto& w : windows) {
        SCOPED_TRACE(w.slot);
        const auto kind = nwb::RegisterWindowKindOf(nwb::SlotSpecOf(w.slot));
        ASSERT_EQ(kind, nwb::RegisterWindowKind::XtensaGroup);
        nwb::RegisterWindowModel model(*kind, w.slot);
        EXPECT_EQ(model.Group(), w.group);
        EXPECT_EQ(model.Header(), w.header);
        EXPECT_EQ(model.HeaderId(), 3097);
        EXPECT_EQ(model.MaskId(0), 3073);
        // Before Connect's configuration the window is empty.
        EXPECT_EQ(model.CurrentMask()->CellCount(), 0);
        FakeAccess access;
        access.xtensa[w.group] = {0x1234, 0x5678};
        model.Configure(config);
        model.SetOffline(false);
        model.Refresh(access);
        EXPECT_EQ(access.log, std::vector<std::string>{"xt read " + std::to_string(w.group)});
        EXPECT_EQ(model.CurrentMask()->Picture().shown, "g" + std::to_string(w.group) + "=12345678");
        EXPECT_EQ(model.CurrentMask()->RowTexts(),
                  std::vector<std::string>{"g" + std::to_string(w.group) + " = 12345678"});
    }
}

TEST(XtensaGroupWindows, EveryConfigurationReloadsTheTable) {
    nwb::RegisterWindowModel model(nwb::RegisterWindowKind::XtensaGroup, 29);
    nwb::RegisterWindowConfig config;
    config.peripherals[1].registers = Table({{"pc", 1, 4}, {"ps", 2, 4}});
    model.Configure(config);
    EXPECT_EQ(model.CurrentMask()->CellCount(), 2);
    EXPECT_EQ(model.CurrentMask()->GetRegisterMask(), 3u);
    config.peripherals[1].registers = Table({});
    model.Configure(config);
    EXPECT_EQ(model.CurrentMask()->CellCount(), 0);
    EXPECT_EQ(model.CurrentMask()->GetRegisterMask(), 0u);
}

}  // namespace
