#include "dialog_fixture.h"
#include "ide/project/chip_display.h"

namespace {

std::vector<std::string> Identifiers(const std::vector<nwb::VelkRegisterRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.identifier);
    return out;
}

TEST(VelkRegisterRowsTest, RowPerSetBitForVelkOnly) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Identifiers(nwb::VelkRegisterRowsOf("Velk", 0x0003)), (V{"SPL", "SPH"}));
    EXPECT_EQ(Identifiers(nwb::VelkRegisterRowsOf("VELK", 0x8010)), (V{"IMR", "SIO"}));
    EXPECT_EQ(nwb::VelkRegisterRowsOf("Velk", 0xFFFF).size(), 16u);
    EXPECT_TRUE(nwb::VelkRegisterRowsOf("Velk", 0).empty());
    EXPECT_TRUE(nwb::VelkRegisterRowsOf("OrvoN", 0xFFFF).empty());
    EXPECT_TRUE(nwb::VelkRegisterRowsOf("VelkPlus", 0xFFFF).empty());
    const auto all = nwb::VelkRegisterRowsOf("Velk", 0xFFFF);
    EXPECT_STREQ(all[5].description, "Interupt Request Register");
    EXPECT_STREQ(all[5].address, "FA");
    EXPECT_STREQ(all[10].description, "TO Prescaler");
    EXPECT_STREQ(all[15].address, "F0");
}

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
    EXPECT_STREQ(ports[3].id, "1187");
    EXPECT_STREQ(ports[3].text, "Port 3");
}

TEST(MaskBoxesTest, BanksFollowTheBankMask) {
    const auto banks = nwb::ExpandedBankBoxes(0x8005);
    std::vector<std::string> checked;
    for (const auto& box : banks)
        if (box.checked) checked.push_back(std::string(box.id) + ":" + box.text);
    EXPECT_EQ(checked, (std::vector<std::string>{"1148:00", "1154:02", "1178:0F"}));
}

class ChipDisplayTest : public nwbtest::DialogTest {};

TEST_F(ChipDisplayTest, VelkChipRecord) {
    nwb::ChipDisplay display;
    ASSERT_TRUE(nwb::LoadChipDisplay(db_, "Velk", display));
    EXPECT_EQ(display.info.chipId, "Velk");
    EXPECT_EQ(display.info.familyName, "Velk");
    EXPECT_EQ(display.info.description, "Velk, 4 KB ROM, 256-byte register file");
    EXPECT_EQ(display.info.registerMask, 0x0003);
    EXPECT_EQ(display.info.registerFileBits, 0x01);
    EXPECT_EQ(display.info.expandedBankMask, 0x0005);
    ASSERT_EQ(display.info.emulators.size(), 4u);
    EXPECT_EQ(display.info.emulators[0], "Velk Simulator");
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
    target.addressRanges = nwb::NrMcuDatabase::NewAddressRange(nullptr, "ROM", 0, 4096);
    target.addressRanges = nwb::NrMcuDatabase::NewAddressRange(std::move(target.addressRanges), "RAM", 0xFFFFF000, 16);
    nwb::ChipDisplay display;
    std::string family = "OrvoN";
    db_.GetFamilyInfo(target, family);
    nwb::FillChipDisplay(db_, target, display);
    EXPECT_EQ(display.addressSpaces, (std::vector<std::string>{"ROM", "0", "4096", "RAM", "-4096", "16"}));
    EXPECT_EQ(display.info.description, "d");
}

TEST_F(ChipDisplayTest, OneEmulatorRowPerEmulator) {
    nwb::ChipDisplay display;
    ASSERT_TRUE(nwb::LoadChipDisplay(db_, "OrvoNB", display));
    ASSERT_EQ(display.info.emulators.size(), 8u);
    EXPECT_EQ(display.info.emulators[0], "OrvoN Simulator");
    EXPECT_EQ(display.info.emulators[4], "OrvoN Kernel Probe");
    EXPECT_EQ(display.info.emulators[5], "kp.bin");
    EXPECT_EQ(display.info.emulators[7], "kp.fpga");
    EXPECT_FALSE(nwb::ShowsVelkPages(display.info.familyName));
    EXPECT_EQ(display.info.registerFileBits, 0);
}

}  // namespace
