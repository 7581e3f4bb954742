// Emulator queries over Pandex, its stored queries and the target tables.
#include "fixture.h"

using namespace nwbtest;
using nwb::DbError;

TEST_F(DeviceDbTest, PandexType) {
    nwb::CHIPINFO c;
    c.CfgFirmwareName = "stale";
    // The 4 differs from both expected results, 6 from Alpha's row and 1 as the default for a
    // null, so neither can be a leftover.
    c.EmulatorType = 4;
    ASSERT_TRUE(db_.GetPandexType(c, "alpha"));
    EXPECT_EQ(c.CfgFirmwareName, "cfg.bin");
    EXPECT_EQ(c.EmulatorType, 6);
    EXPECT_EQ(c.Simulator, 1);  // non-zero
    c.EmulatorType = 4;
    c.Simulator = 7;
    ASSERT_TRUE(db_.GetPandexType(c, "Beta"));  // nulls
    EXPECT_EQ(c.CfgFirmwareName, "");
    EXPECT_EQ(c.EmulatorType, 1);
    // A null leaves Simulator as the caller had it, unlike the two fields above, which fall back
    // to defaults.
    EXPECT_EQ(c.Simulator, 7);
    EXPECT_THROW(db_.GetPandexType(c, "Nope"), DbError);  // no row
}

TEST_F(DeviceDbTest, PandexInfo) {
    nwb::CHIPINFO c;
    // The emulator name inside the structure is the query's input and must be set before the call;
    // the other fields checked here are its output. Case does not matter.
    c.EmulatorName = "emuone";
    ASSERT_TRUE(db_.GetPandexInfo(c));
    EXPECT_EQ(c.FirmwareName, "fw1.bin");
    EXPECT_EQ(c.FirmwarePath, "/opt/fw/");
    EXPECT_EQ(c.FPGAName, "fpga1");
    EXPECT_EQ(c.FlashUtilName, "flash1");
    EXPECT_EQ(c.BootName, "boot1");
    EXPECT_EQ(c.PandexRomSize, 131072u);
    EXPECT_EQ(c.PandexId, 7);
    EXPECT_EQ(c.PandexXDataStart, 256u);
    EXPECT_EQ(c.PandexXDataLength, 512u);
    EXPECT_EQ(c.OTPSupport, 1);
    EXPECT_EQ(c.ResetGoSupport, 0);
    EXPECT_EQ(c.CheckSumWord, 0);
    EXPECT_EQ(c.PandexMenuId, 32);
    EXPECT_EQ(c.TwinIceChip, 1);
    EXPECT_EQ(c.ICSPSupport, 1);
    EXPECT_EQ(c.ICSPOnly, 1);

    // Null values and an emulator with no row keep the defaults; the path is not cleared.
    for (const char* name : {"NullEmu", "NoSuchEmu"}) {
        c.EmulatorName = name;
        // The answer is true even when the emulator has no row, so success does not mean that one
        // was found. The same structure is reused, which proves EmuOne's values are overwritten.
        ASSERT_TRUE(db_.GetPandexInfo(c)) << name;
        EXPECT_EQ(c.FirmwareName, "") << name;
        EXPECT_EQ(c.FirmwarePath, "/opt/fw/") << name;
        EXPECT_EQ(c.PandexRomSize, 0x10000u) << name;
        // The default is 1, while EmuOne's row gave 0, so a missing value and a stored zero lead
        // to different results.
        EXPECT_EQ(c.CheckSumWord, 1) << name;
        EXPECT_EQ(c.PandexMenuId, 0) << name;
        EXPECT_EQ(c.PandexXDataStart, 0u) << name;
    }
    c.EmulatorName = "SimOne";
    ASSERT_TRUE(db_.GetPandexInfo(c));
    EXPECT_EQ(c.FirmwarePath, "fw/");  // already ends in a separator
}

TEST_F(DeviceDbTest, TargetTables) {
    EXPECT_TRUE(db_.IsTargetInTable("EmuOne", "a1"));
    // The table name is accepted with or without square brackets, and the chip id matches in
    // either case.
    EXPECT_TRUE(db_.IsTargetInTable("[SimOne]", "A1"));
    EXPECT_FALSE(db_.IsTargetInTable("EmuOne", "V1"));
    // False means the table was read and lacks the chip. An emulator whose table cannot be queried
    // throws instead.
    EXPECT_THROW(db_.IsTargetInTable("EmptyEmu", "A1"), DbError);
    EXPECT_THROW(db_.IsTargetInTable("NoSuchEmu", "A1"), DbError);

    nwb::CHIPINFO c;
    c.PandexRomSize = 1;
    c.FixedXStart = 9;
    EXPECT_TRUE(db_.GetPandexRomSize("EmuOne", "A1", c));  // the first matching row only
    EXPECT_EQ(c.PandexRomSize, 65536u);
    // 70000 does not fit in 16 bits and arrives as 4464, while the ROM size of 65536 above comes
    // through whole.
    EXPECT_EQ(c.FixedXStart, 70000 - 65536);
    EXPECT_TRUE(db_.GetPandexRomSize("EmuOne", "B2", c));  // nulls: untouched
    EXPECT_EQ(c.PandexRomSize, 65536u);
    EXPECT_EQ(c.FixedXStart, 70000 - 65536);
    EXPECT_TRUE(db_.GetPandexRomSize("SimOne", "V1", c));  // table without the columns
    // Missing columns set 0, whereas the nulls of the B2 row before kept the old value.
    EXPECT_EQ(c.FixedXStart, 0);
    c.FixedXStart = 9;
    EXPECT_FALSE(db_.GetPandexRomSize("SimOne", "B2", c));
    // A chip that is not in the table gives false and leaves the 9 in place.
    EXPECT_EQ(c.FixedXStart, 9);
}

TEST_F(DeviceDbTest, PandexRowQueries) {
    struct Case {
        const char* name;
        int32_t id;
        bool vexi;
        int32_t breakpoints, menu;
        bool icsp, pc32, kivo;
    } cases[] = {
        {"EmuOne", 7, true, 16, 32, true, true, true},
        {"EMUONE", 7, true, 16, 32, true, true, true},
        {"SimOne", 200, false, 64, 0, false, false, false},
        {"NullEmu", -1, false, 0, 0, false, false, false},
        {"NoSuchEmu", -1, false, 0, 0, false, false, false},
        {"Not Available", -1, false, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        // SimOne's 200 would turn into -56 in a signed byte, so the id must be read wider or
        // unsigned. With no id to return the answer is -1.
        EXPECT_EQ(db_.GetPandexId(c.name), c.id) << c.name;
        EXPECT_EQ(db_.HasVexiSupport(c.name), c.vexi) << c.name;
        EXPECT_EQ(db_.GetMaxBreakpoints(c.name), c.breakpoints) << c.name;
        EXPECT_EQ(db_.GetPandexMenuId(c.name), c.menu) << c.name;
        EXPECT_EQ(db_.IsIcspOnly(c.name), c.icsp) << c.name;
        EXPECT_EQ(db_.Supports32BitPC(c.name), c.pc32) << c.name;
        EXPECT_EQ(db_.HasKivoSupport(c.name), c.kivo) << c.name;
    }
    // An emulator without a row is an ordinary answer here and shows no message.
    EXPECT_TRUE(TakeBoxes().empty());
}

// "Not Available" in any case, and an empty name, answer 0 without the database.
TEST_F(DeviceDbTest, NotAvailableNeedsNoDatabase) {
    // Points at a file that does not exist, so a query that tried to open it would fail and show a
    // box.
    db_.SetPath((scratch_.path() / "absent.nvd").string());
    for (const char* name : {"", "Not Available", "NOT AVAILABLE", "not available"}) {
        EXPECT_EQ(db_.GetPandexMenuId(name), 0) << name;
        EXPECT_EQ(db_.GetDebuggerKind("Alpha", name), 0) << name;
    }
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_FALSE(db_.IsOpen());
    // This 0 differs from the -1 given for an emulator without an id. The quiet checks have to
    // come first, because this call does try to open the database.
    EXPECT_EQ(db_.GetPandexId("EmuOne"), 0);  // after a failure
    EXPECT_EQ(TakeBoxes().size(), 1u);
}

TEST_F(DeviceDbTest, UnsupportedEmulatorsAndChips) {
    struct Case {
        bool pandex;
        const char* name;
        int32_t result;
        std::string newName;
        int32_t hide;
    } cases[] = {
        {true, "EmuOne", 1, "keep", -7},   {true, "oldemu", -1, "EmuOne", 1}, {true, "GoneEmu", 0, "", 0},
        {true, "Other", 0, "keep", -7},    {false, "A1", 1, "keep", -7},      {false, "OldChip", -1, "A1", 0},
        {false, "GoneChip", 0, "", 1},     {false, "Other", 0, "keep", -7},
    };
    // Both outputs are seeded to show when they are written. Result 1 leaves them alone and -1
    // supplies a replacement name. Result 0 has two forms: an emptied name with a hide value, or
    // both seeds untouched for a name such as Other.
    for (const Case& c : cases) {
        std::string newName = "keep";
        int32_t hide = -7;
        const int32_t result = c.pandex ? db_.CheckUnsupportedPandex(c.name, newName, hide)
                                        : db_.CheckUnsupportedTarget(c.name, newName, hide);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(newName, c.newName) << c.name;
        EXPECT_EQ(hide, c.hide) << c.name;
    }
}

TEST_F(DeviceDbTest, PandexCombo) {
    RecordingCombo combo;
    combo.items = {"old"};
    // The old item has to go, and the names come back with one entry per matching row, so
    // duplicates are kept.
    ASSERT_TRUE(db_.FillPandexCombo(combo, "a1"));
    // EmuOne lists the chip twice; NullEmu and SimOne once each; EmptyEmu none.
    EXPECT_EQ(combo.items, (std::vector<std::string>{"EmuOne", "EmuOne", "NullEmu", "SimOne"}));
    EXPECT_EQ(combo.selected, 0);

    ASSERT_TRUE(db_.FillPandexCombo(combo, "G1"));
    // A chip without emulators still gets one selectable entry, the same text that GetPandexMenuId
    // and GetDebuggerKind answer with 0.
    EXPECT_EQ(combo.items, std::vector<std::string>{"Not Available"});
    EXPECT_EQ(combo.selected, 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(DeviceDbTest, ChipDisplayInfo) {
    nwb::TARGETINFO t;
    std::string family = "Velk";
    // Nothing reads t afterwards. What the call leaves behind is the family table held in db_, so
    // it is repeated before the chip of the next family is queried.
    ASSERT_TRUE(db_.GetFamilyInfo(t, family));
    nwb::CHIPDISPLAYINFO velk;
    velk.chipId = "V1";
    velk.familyName = "velk";
    ASSERT_TRUE(db_.GetChipDisplayInfo(velk));
    EXPECT_EQ(velk.expandedBankMask, 0x1234);
    EXPECT_EQ(velk.registerFileBits, 0xABC);
    // 8001h is 32769, and 32769 - 65536 = -32767.
    EXPECT_EQ(velk.registerMask, -32767);  // 0x8001 sign-extended
    EXPECT_EQ(velk.emulators, (std::vector<std::string>{"SimOne", "", "", ""}));

    family = "Alpha";
    ASSERT_TRUE(db_.GetFamilyInfo(t, family));
    nwb::CHIPDISPLAYINFO alpha;
    alpha.chipId = "A1";
    alpha.familyName = "Alpha";
    ASSERT_TRUE(db_.GetChipDisplayInfo(alpha));
    EXPECT_EQ(alpha.expandedBankMask, 0);  // Velk family only
    EXPECT_EQ(alpha.registerFileBits, 0);
    EXPECT_EQ(alpha.registerMask, -32767);
    // Four strings per emulator: name, firmware, ROM size and FPGA name, with empty strings for
    // missing values. EmuOne appears once here, although the combo box lists it twice for this
    // chip.
    EXPECT_EQ(alpha.emulators, (std::vector<std::string>{"EmuOne", "fw1.bin", "131072", "fpga1",  //
                                                         "NullEmu", "", "", "",                    //
                                                         "SimOne", "", "", ""}));
    EXPECT_TRUE(TakeBoxes().empty());

    nwb::CHIPDISPLAYINFO missing;
    missing.chipId = "zz";
    EXPECT_FALSE(db_.GetChipDisplayInfo(missing));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No current record."});
}
