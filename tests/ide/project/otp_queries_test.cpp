// OTP device queries: targets, topmarks, device ids and option bits.
#include "fixture.h"

using namespace nwbtest;

namespace {

std::vector<std::string> Expected(std::initializer_list<int> rows, const char* prefix) {
    std::vector<std::string> out;
    for (int r : rows) out.push_back(prefix + std::to_string(r));
    return out;
}

}  // namespace

TEST_F(DeviceDbTest, OtpTargetsAndTopmarks) {
    RecordingCombo combo;
    ASSERT_TRUE(db_.FillOtpTargets("EmuOne", "Alpha", combo));
    EXPECT_EQ(combo.items, (std::vector<std::string>{"A1", "A1"}));

    // No chip of the family that the emulator programs: no current row, shown.
    combo.items.clear();
    EXPECT_FALSE(db_.FillOtpTargets("SimOne", "Beta", combo));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No current record."});

    struct Case {
        const char* chip;
        const char* family;
        std::vector<std::string> topmarks;
    } cases[] = {
        {"A1", "Alpha", Expected({1, 3}, "T")},  // mask 5
        // Bit 31 stays set through the arithmetic shift: row 32 and every row after it.
        {"A2", "Alpha", Expected({32, 33, 34, 35, 36, 37, 38, 39, 40}, "T")},
        {"B1", "Beta", {}},  // null mask
    };
    for (const Case& c : cases) {
        RecordingCombo marks;
        ASSERT_TRUE(db_.FillTopmarks(marks, c.chip, c.family)) << c.chip;
        EXPECT_EQ(marks.items, c.topmarks) << c.chip;
    }
    RecordingCombo marks;
    EXPECT_FALSE(db_.FillTopmarks(marks, "zz", "Alpha"));
    EXPECT_EQ(TakeBoxes().size(), 1u);

    EXPECT_TRUE(db_.IsDalenAChip("d1"));
    EXPECT_FALSE(db_.IsDalenAChip("A1"));
}

TEST_F(DeviceDbTest, OtpDeviceIds) {
    int32_t id = -9;
    EXPECT_TRUE(db_.GetOtpDeviceId(id, "A1", "tm2"));
    EXPECT_EQ(id, 12);
    EXPECT_TRUE(db_.GetOtpDeviceId(id, "A1", "TM3"));  // a null id reads as 0
    EXPECT_EQ(id, 0);
    id = -9;
    EXPECT_FALSE(db_.GetOtpDeviceId(id, "A1", "TM9"));
    EXPECT_EQ(id, -9);
}

TEST_F(DeviceDbTest, OtpOptions) {
    // Chip row: mask 5, table 1 (extended).
    nwb::CHIPINFO chip;
    std::vector<std::string> names;
    ASSERT_TRUE(db_.GetOtpOptions(chip, names, "A1", "Alpha"));
    EXPECT_EQ(names, Expected({1, 3}, "O"));
    EXPECT_EQ(chip.OptionTableId, 1);
    EXPECT_EQ(chip.ExtendedOptions, 1);

    int32_t mask = -1;
    std::string positions = "stale";
    names.clear();
    ASSERT_TRUE(db_.GetOtpOptionPositions(chip, names, mask, positions, "A1", "Alpha"));
    EXPECT_EQ(mask, 5);
    EXPECT_EQ(positions, "1,3");

    // A null mask selects nothing and is not handed back; a null position text leaves it empty.
    mask = -1;
    names.clear();
    ASSERT_TRUE(db_.GetOtpOptionPositions(chip, names, mask, positions, "A2", "Alpha"));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(mask, -1);
    EXPECT_EQ(positions, "");
    EXPECT_EQ(chip.OptionTableId, 2);
    EXPECT_EQ(chip.ExtendedOptions, 0);

    // Device rows: without option bytes one byte, without read option 0.
    chip.OptionBytes = 7;
    chip.ReadOption = 7;
    names.clear();
    ASSERT_TRUE(db_.GetOtpDeviceOptionPositions(chip, names, 11, "A1", mask, positions));
    EXPECT_EQ(names, Expected({1, 3}, "O"));
    EXPECT_EQ(chip.OptionBytes, 1);
    EXPECT_EQ(chip.ReadOption, 0);
    EXPECT_EQ(positions, "0,2");
    EXPECT_EQ(mask, 5);

    // Device 12: bit 31 only, so the 32nd option and every later one.
    names.clear();
    ASSERT_TRUE(db_.GetOtpDeviceOptions(chip, names, 12, "a1"));
    EXPECT_EQ(names, Expected({32, 33, 34, 35, 36, 37, 38, 39, 40}, "O"));
    EXPECT_EQ(chip.OptionBytes, 2);
    EXPECT_EQ(chip.ReadOption, 1);
    EXPECT_EQ(chip.OptionTableId, 2);

    // A device id that has no row: shown, false.
    EXPECT_FALSE(db_.GetOtpDeviceOptions(chip, names, 99, "A1"));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No current record."});
}

TEST_F(DeviceDbTest, OtpDefaultAndProgramLength) {
    std::string value = "stale";
    EXPECT_TRUE(db_.GetOtpDefault("A1", "Alpha", value));
    EXPECT_EQ(value, "TM1");
    EXPECT_TRUE(db_.GetOtpDefault("A2", "Alpha", value));
    EXPECT_EQ(value, "");
    value = "stale";
    EXPECT_FALSE(db_.GetOtpDefault("B1", "Beta", value));  // no column: shown
    EXPECT_EQ(value, "");
    EXPECT_EQ(TakeBoxes().size(), 1u);

    const std::tuple<const char*, const char*, uint32_t, size_t> lengths[] = {
        {"A1", "Alpha", 32768, 0}, {"B2", "Beta", 16384, 0}, {"B1", "Beta", 0, 0}, {"zz", "Alpha", 0, 1}};
    for (const auto& [chip, family, length, boxes] : lengths) {
        EXPECT_EQ(db_.GetProgramLength(chip, family), length) << chip;
        EXPECT_EQ(TakeBoxes().size(), boxes) << chip;
    }
}
