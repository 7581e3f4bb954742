/*
 * Checks how a chip's database record becomes what the chip dialog shows: port and bank check
 * boxes, system register rows, address spaces and emulators. The box tests feed bit masks straight
 * to the mapping functions. The others load a display through the fixture's database, or fill one
 * from a hand-made target, and compare the resulting strings. Flat string lists stand for table
 * rows here, so position within a group gives the column.
 */
#include "dialog_fixture.h"
#include "ide/project/chip_display.h"

namespace {

std::vector<std::string> Identifiers(const std::vector<nwb::VelkRegisterRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.identifier);
    return out;
}

// Bits don't follow port numbers: bit 0 is port 3 and bit 1 is port 2, bits 2 and 3 together give
// ports 0 and 1, and bits 4 to 7 give ports 4 to 7. Bit 8 ticks nothing.
TEST(MaskBoxesTest, PortsFollowTheRegisterFileBits) {
    struct Case {
        uint16_t bits;
        std::vector<std::string> checked;
    } cases[] = {
        {0x01, {"Port 3"}},
        {0x02, {"Port 2"}},
        {0x0C, {"Port 0", "Port 1"}},
        {0xF0, {"Port 4", "Port 5", "Port 6", "Port 7"}},
        {0x100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<std::string> checked;
        for (const auto& box : nwb::PortBoxes(c.bits))
            if (box.checked) checked.push_back(box.text);
        EXPECT_EQ(checked, c.checked);
    }
    const auto ports = nwb::PortBoxes(0);
    // The boxes themselves are in port order, so index 3 is port 3 even though its bit is the
    // lowest.
    EXPECT_STREQ(ports[3].id, "1187");
    EXPECT_STREQ(ports[3].text, "Port 3");
}

TEST(MaskBoxesTest, BanksFollowTheBankMask) {
    // 0x8005 has bits 0, 2 and 15 set, which tick banks 00, 02 and 0F. The control ids don't rise
    // by one per bank (1148 for 00, 1154 for 02), so they can't be worked out from the bank
    // number.
    const auto banks = nwb::ExpandedBankBoxes(0x8005);
    std::vector<std::string> checked;
    for (const auto& box : banks)
        if (box.checked) checked.push_back(std::string(box.id) + ":" + box.text);
    EXPECT_EQ(checked, (std::vector<std::string>{"1148:00", "1154:02", "1178:0F"}));
}

class ChipDisplayTest : public nwbtest::DialogTest {};

// The sheet's rows are the Velk's system register table's rows of the mask's bits 0-15, bit 0
// first, by their names in capitals (the two-byte "sp" row as SPL), addresses and descriptions.
TEST_F(ChipDisplayTest, VelkRegisterRowsAreTheSystemTablesRowsOfTheMask) {
    nwb::ChipDisplay display;
    ASSERT_TRUE(nwb::LoadChipDisplay(db_, "Velk", display));
    const nwb::RegisterTable& table = display.systemRegisters;
    using V = std::vector<std::string>;
    EXPECT_EQ(Identifiers(nwb::VelkRegisterRowsOf("Velk", 0x0003, table)), (V{"SPL", "SPH"}));
    // 0x8010 sets bits 4 and 15, giving the fifth and the last register. The family name matches
    // in any case.
    EXPECT_EQ(Identifiers(nwb::VelkRegisterRowsOf("VELK", 0x8010, table)), (V{"IMR", "SIO"}));
    EXPECT_EQ(Identifiers(nwb::VelkRegisterRowsOf("Velk", static_cast<int16_t>(0xFFFF), table)),
              (V{"SPL", "SPH", "RP", "FLAGS", "IMR", "IRQ", "IPR", "P01M", "P3M", "P2M", "PRE0", "T0", "PRE1", "T1",
                 "TMR", "SIO"}));
    EXPECT_TRUE(nwb::VelkRegisterRowsOf("Velk", 0, table).empty());
    // Bits past 15 (the ports, the program counter) are no rows of the sheet.
    EXPECT_TRUE(nwb::VelkRegisterRowsOf("Velk", 0x000F0000, table).empty());
    // The mask has every bit set, so only the family name can empty the result. "VelkPlus" shows
    // that the whole name must match, not its start.
    EXPECT_TRUE(nwb::VelkRegisterRowsOf("OrvoN", -1, table).empty());
    EXPECT_TRUE(nwb::VelkRegisterRowsOf("VelkPlus", -1, table).empty());
    const auto all = nwb::VelkRegisterRowsOf("Velk", -1, table);
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[0], (nwb::VelkRegisterRow{"Stack Pointer Low Byte", "SPL", "FF"}));
    EXPECT_EQ(all[5], (nwb::VelkRegisterRow{"Interupt Request Register", "IRQ", "FA"}));
    EXPECT_EQ(all[10], (nwb::VelkRegisterRow{"TO Prescaler", "PRE0", "F5"}));
    EXPECT_EQ(all[15], (nwb::VelkRegisterRow{"Serial I/O", "SIO", "F0"}));
    // Another chip's table: its own rows.
    nwb::RegisterTable other;
    // The mask 0x3 asks for two bits but this table holds a single row, so one row comes out: name
    // in capitals, 0x12 as hex digits without a prefix.
    other[0] = {"x", 0x12, 1, 0, 0, 0, 0x2, "Ex"};
    EXPECT_EQ(nwb::VelkRegisterRowsOf("Velk", 0x3, other), (std::vector<nwb::VelkRegisterRow>{{"Ex", "X", "12"}}));
}

TEST_F(ChipDisplayTest, VelkChipRecord) {
    nwb::ChipDisplay display;
    ASSERT_TRUE(nwb::LoadChipDisplay(db_, "Velk", display));
    EXPECT_EQ(display.info.chipId, "Velk");
    EXPECT_EQ(display.info.familyName, "Velk");
    EXPECT_EQ(display.info.description, "Velk, 4 KB ROM, 256-byte register file");
    EXPECT_EQ(display.info.registerMask, -1);  // bits 0-15, sign-extended
    // By the mappings tested above, 0x01 ticks port 3 and 0x0005 ticks banks 00 and 02.
    EXPECT_EQ(display.info.registerFileBits, 0x01);
    EXPECT_EQ(display.info.expandedBankMask, 0x0005);
    // Each emulator takes four strings, its name first, so four entries are one emulator.
    ASSERT_EQ(display.info.emulators.size(), 4u);
    EXPECT_EQ(display.info.emulators[0], "Velk Simulator");
    // An address space is three strings in a row: name, start and length.
    ASSERT_EQ(display.addressSpaces.size() % 3, 0u);
    ASSERT_GE(display.addressSpaces.size(), 3u);
    EXPECT_TRUE(nwb::ShowsVelkPages(display.info.familyName));
}

// Address spaces in the database's order, start and length as signed decimals.
TEST_F(ChipDisplayTest, AddressSpacesInOrder) {
    nwb::TARGETINFO target;
    target.chipId = "X";
    target.familyName = "OrvoN";
    target.description = "d";
    // Each call takes over the list so far and returns the new one, hence the null start and the
    // move.
    target.addressRanges = nwb::NrMcuDatabase::NewAddressRange(nullptr, "ROM", 0, 4096);
    target.addressRanges = nwb::NrMcuDatabase::NewAddressRange(std::move(target.addressRanges), "RAM", 0xFFFFF000, 16);
    nwb::ChipDisplay display;
    std::string family = "OrvoN";
    // Makes this family the database object's current one before the display is filled. The
    // description set by hand survives the call, as the last check shows.
    db_.GetFamilyInfo(target, family);
    nwb::FillChipDisplay(db_, target, display);
    // 0xFFFFF000 read as a signed 32-bit number is -4096.
    EXPECT_EQ(display.addressSpaces, (std::vector<std::string>{"ROM", "0", "4096", "RAM", "-4096", "16"}));
    EXPECT_EQ(display.info.description, "d");
}

TEST_F(ChipDisplayTest, OneEmulatorRowPerEmulator) {
    nwb::ChipDisplay display;
    ASSERT_TRUE(nwb::LoadChipDisplay(db_, "OrvoNB", display));
    // Two emulators of four strings each: the second begins at index 4, with its file names at 5
    // and 7.
    ASSERT_EQ(display.info.emulators.size(), 8u);
    EXPECT_EQ(display.info.emulators[0], "OrvoN Simulator");
    EXPECT_EQ(display.info.emulators[4], "OrvoN Kernel Probe");
    EXPECT_EQ(display.info.emulators[5], "kp.bin");
    EXPECT_EQ(display.info.emulators[7], "kp.fpga");
    EXPECT_FALSE(nwb::ShowsVelkPages(display.info.familyName));
    EXPECT_EQ(display.info.registerFileBits, 0);
}

}  // namespace
