// Register, peripheral and debug-menu tables.
#include "fixture.h"

using namespace nwbtest;
using nwb::DbError;

TEST_F(DeviceDbTest, RegisterTableRows) {
    nwb::RegisterTable rows;
    rows[0].name = "stale";
    rows[31].mask = 9;
    ASSERT_TRUE(db_.GetRegisterTable("", rows));
    for (const auto& r : rows) {
        EXPECT_EQ(r.name, "null");
        EXPECT_EQ(r.index, 0);
        EXPECT_EQ(r.mask, 0u);
    }

    ASSERT_TRUE(db_.GetRegisterTable("Alpha System", rows));
    // Row 0: the stored name loses its first and last character; 16-bit columns are sign-extended.
    EXPECT_EQ(rows[0].name, "PC");
    EXPECT_EQ(rows[0].address, 16u);
    EXPECT_EQ(rows[0].size, -1);
    EXPECT_EQ(rows[0].type, 1);
    EXPECT_EQ(rows[0].expandedBank, 2);
    EXPECT_EQ(rows[0].mask, 0xFFFFFFFFu);
    // Row 1: a null index keeps the defaults but uses up the slot.
    EXPECT_EQ(rows[1].name, "null");
    EXPECT_EQ(rows[1].address, 0u);
    // Row 2: a one-character name becomes empty; null numbers stay 0.
    EXPECT_EQ(rows[2].index, 2);
    EXPECT_EQ(rows[2].name, "");
    EXPECT_EQ(rows[2].address, 3u);
    EXPECT_EQ(rows[2].size, 0);
    // Row 3: a null name keeps "null" whole.
    EXPECT_EQ(rows[3].index, 3);
    EXPECT_EQ(rows[3].name, "null");
    EXPECT_EQ(rows[3].mask, 255u);
    EXPECT_EQ(rows[4].name, "null");

    // A table without a name column: every register keeps "null".
    ASSERT_TRUE(db_.GetRegisterTable("Alpha Ports", rows));
    EXPECT_EQ(rows[0].index, 5);
    EXPECT_EQ(rows[0].name, "null");
    EXPECT_EQ(rows[0].address, 80u);

    // Forty rows fill the 32 slots and the rest are not read.
    ASSERT_TRUE(db_.GetRegisterTable("Alpha Timers", rows));
    EXPECT_EQ(rows[0].name, "T0");
    EXPECT_EQ(rows[31].name, "T31");
    EXPECT_EQ(rows[31].index, 31);

    EXPECT_THROW(db_.GetRegisterTable("Empty Registers", rows), DbError);  // no current row
    EXPECT_THROW(db_.GetRegisterTable("No Index", rows), DbError);         // required column
    EXPECT_THROW(db_.GetRegisterTable("Missing", rows), DbError);
}

TEST_F(DeviceDbTest, Peripherals) {
    nwb::CHIPINFO chip;
    ASSERT_TRUE(db_.GetChipInfo(chip, "A1", "Alpha"));  // mask bits 1, 3, 20 and 31
    nwb::PeripheralTable p;
    p[2].name = "stale";
    p[2].id = 42;
    p[5].registers[0].name = "kept";
    ASSERT_TRUE(db_.GetPeripherals(chip, p));

    EXPECT_EQ(p[1].id, 1);
    EXPECT_EQ(p[1].name, "Uart");
    EXPECT_EQ(p[1].startAddress, 16u);
    EXPECT_EQ(p[1].endAddress, 31u);
    EXPECT_EQ(p[1].registerMask, 3u);
    EXPECT_EQ(p[1].registerTable, "Alpha Ports");
    EXPECT_EQ(p[1].registers[0].index, 5);
    // Bit 2 is clear: the record keeps what the first step left (the id stays).
    EXPECT_EQ(p[2].name, "");
    EXPECT_EQ(p[2].id, 42);
    // Nulls give empty texts and zeros.
    EXPECT_EQ(p[3].id, 3);
    EXPECT_EQ(p[3].name, "");
    EXPECT_EQ(p[3].registerTable, "");
    // Ids 20 and -1 have no record: nothing past the sixteen is written.
    EXPECT_EQ(p[5].registers[0].name, "kept");

    nwb::CHIPINFO none;  // no mask or table: only the clearing
    p[1].name = "x";
    ASSERT_TRUE(db_.GetPeripherals(none, p));
    EXPECT_EQ(p[1].name, "");
}

TEST_F(DeviceDbTest, DebugMenu) {
    nwb::CHIPINFO chip;
    chip.ChipMenuId = 16;
    chip.PandexMenuId = 32;
    chip.FamilyType = 6;
    nwb::DEBUGMENUINFO menu;
    ASSERT_TRUE(db_.GetDebugMenuItems(menu, chip));
    EXPECT_EQ(menu.menuMask, 48);
    EXPECT_EQ(menu.familyType, 6);
    EXPECT_EQ(menu.menuId, 7);
    EXPECT_EQ(menu.menuName, "Alpha Menu");
    EXPECT_EQ(menu.windowIds[0], 10);
    EXPECT_EQ(menu.windowIds[1], 0);  // null
    EXPECT_EQ(menu.windowIds[2], 30);
    EXPECT_EQ(menu.windowIds[31], 320);  // 40 rows, 32 read

    // No [Menu] row: empty name, no windows, no message.
    chip.PandexMenuId = 1;
    ASSERT_TRUE(db_.GetDebugMenuItems(menu, chip));
    EXPECT_EQ(menu.menuName, "");
    EXPECT_EQ(menu.menuId, 0);
    for (int32_t id : menu.windowIds) EXPECT_EQ(id, 0);
    EXPECT_TRUE(TakeBoxes().empty());

    // A menu row that names a missing table: shown, false.
    chip.PandexMenuId = 0;
    EXPECT_FALSE(db_.GetDebugMenuItems(menu, chip));
    ASSERT_EQ(TakeBoxes().size(), 1u);
}
