// Opening the database file, the three failure patterns, and names that try
// to change a query.
#include <filesystem>
#include <fstream>

#include "fixture.h"

using namespace nwbtest;
using nwb::DbError;

TEST(DeviceDatabasePath, ProgramFolderPlusFileName) {
    EXPECT_EQ(nwb::DeviceDatabasePath("/opt/nwb/bin/"), "/opt/nwb/bin/norvanemcu.nvd");
    EXPECT_EQ(nwb::DeviceDatabasePath("/opt/nwb/bin"), "/opt/nwb/bin/norvanemcu.nvd");
    EXPECT_TRUE(nwb::NrMcuDatabase::IsJetInstalled());
}

// With the file missing each pattern behaves as its own; the file is never
// created, and a later query opens it once it is there.
TEST_F(DeviceDbTest, MissingFileThenPresent) {
    const std::string missing = (scratch_.path() / "absent.nvd").string();
    db_.SetPath(missing);

    int32_t versions[2] = {-5, -6};
    EXPECT_FALSE(db_.GetProjectFormatVersions(versions));  // report
    EXPECT_EQ(versions[0], -5);
    EXPECT_EQ(versions[1], -6);
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("unable to open database file"), std::string::npos) << boxes[0];

    nwb::CHIPINFO chip;
    EXPECT_THROW(db_.GetChipInfo(chip, "A1", "Alpha"), DbError);  // pass
    EXPECT_EQ(db_.GetAddressMode("Alpha"), 0);                      // report+
    EXPECT_EQ(TakeBoxes().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(db_.IsOpen());

    std::filesystem::copy_file(path_, missing);
    EXPECT_TRUE(db_.GetProjectFormatVersions(versions));
    EXPECT_EQ(versions[0], 400);
    EXPECT_EQ(versions[1], 0);  // null
    EXPECT_TRUE(TakeBoxes().empty());
}

// Start-up with the file missing shows the store's error once and goes on;
// later queries report or pass the error by their pattern.
TEST_F(DeviceDbTest, StartUpWithoutTheFile) {
    int32_t versions[2] = {-1, -1};
    const std::string folder = (scratch_.path() / "bin").string();
    EXPECT_TRUE(nwb::StartDeviceDatabase(db_, ui_, folder, versions));
    EXPECT_EQ(db_.GetPath(), folder + "/norvanemcu.nvd");
    EXPECT_EQ(versions[0], -1);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    std::vector<uint16_t> magic;
    EXPECT_FALSE(db_.GetCoffMagicNumbers(magic));
    EXPECT_EQ(TakeBoxes().size(), 1u);
    std::string family;
    EXPECT_THROW(db_.GetFamilyOfTarget("A1", family), DbError);

    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(path_, folder + "/norvanemcu.nvd");
    EXPECT_TRUE(nwb::StartDeviceDatabase(db_, ui_, folder + "/", versions));
    EXPECT_EQ(versions[0], 400);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(DeviceDbTest, FileThatIsNoDatabase) {
    const std::string junk = (scratch_.path() / "junk.nvd").string();
    std::ofstream(junk) << "this is not a database file, only some text that is long enough to be read as one\n";
    db_.SetPath(junk);
    std::string family;
    try {
        db_.GetFamilyOfTarget("A1", family);
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
}

// A failed query may leave the shared record set open; the next one still works.
TEST_F(DeviceDbTest, QueryAfterFailedOne) {
    nwb::CHIPINFO chip;
    EXPECT_THROW(db_.GetChipInfo(chip, "D0", "Delta"), DbError);  // required MenuID missing, mid-read
    std::string family;
    EXPECT_TRUE(db_.GetFamilyOfTarget("A1", family));
    EXPECT_EQ(family, "Alpha");

    EXPECT_EQ(db_.GetAddressMode("NoSuchFamily"), 0);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No current record."});
    EXPECT_EQ(db_.GetAddressMode("Alpha"), 3);

    nwb::RegisterTable rows;
    EXPECT_THROW(db_.GetRegisterTable("Empty Registers", rows), DbError);
    EXPECT_TRUE(db_.GetRegisterTable("Alpha Ports", rows));
    EXPECT_EQ(rows[0].index, 5);
}

// Names are bound as values and tables quoted as names: text that would change
// the query finds nothing and changes nothing.
TEST_F(DeviceDbTest, NamesThatLookLikeSqlFindNothing) {
    const std::string hostile[] = {
        "x\" OR \"1\"=\"1", "x' OR '1'='1", "A1\" --", "[A1]", "A1]; DROP TABLE Pandex; --", "\"A1\"", "%s%d",
    };
    for (const std::string& name : hostile) {
        std::string family = "unchanged";
        EXPECT_TRUE(db_.GetFamilyOfTarget(name, family)) << name;
        EXPECT_EQ(family, "") << name;
        EXPECT_EQ(db_.GetPandexId(name), -1) << name;
        EXPECT_FALSE(db_.IsDalenAChip(name)) << name;
        std::string newName;
        int32_t hide = 0;
        EXPECT_EQ(db_.CheckUnsupportedTarget(name, newName, hide), 0) << name;
        EXPECT_EQ(db_.CheckUnsupportedPandex(name, newName, hide), 0) << name;
        EXPECT_FALSE(db_.HasVexiSupport(name)) << name;
        nwb::CHIPINFO chip;
        EXPECT_THROW(db_.GetChipInfo(chip, name, "Alpha"), DbError) << name;  // no such chip row
        EXPECT_THROW(db_.GetChipInfo(chip, "A1", name), DbError) << name;     // no such family table
        nwb::RegisterTable rows;
        EXPECT_THROW(db_.GetRegisterTable(name, rows), DbError) << name;
    }
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(db_.GetPandexId("EmuOne"), 7);  // the table is still there
}

TEST_F(DeviceDbTest, InitForgetsTheLastFamily) {
    nwb::TARGETINFO target;
    std::string family = "Alpha";
    ASSERT_TRUE(db_.GetFamilyInfo(target, family));
    EXPECT_EQ(db_.FamilyTable(), "Alpha family");
    EXPECT_EQ(db_.TableFormat(), 1);
    db_.Init();
    EXPECT_EQ(db_.FamilyTable(), "");
    EXPECT_EQ(db_.TableFormat(), 0);
}
