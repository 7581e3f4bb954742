// Application packages through the machine profile, kernel generator data,
// project-format versions and object-file processor ids.
#include <filesystem>
#include <fstream>
#include <optional>

#include "fixture.h"

using namespace nwbtest;
namespace fs = std::filesystem;

TEST(MachineProfile, KeysSubkeysAndValues) {
    nwb::MachineProfile p;
    p.Parse(
        "; the machine part\n"
        "[Software\\Acme\\Kernel]\n"
        "Path = /opt/kernel\n"
        "# a comment\n"
        "[Software\\Acme\\Kernel\\2.0]\n"
        "path=/opt/kernel2\n"
        "[Software\\Acme\\Kernel\\1.0\\Deep]\n"
        "[software\\acme\\kernel\\1.0]\n"
        "Path = /opt/kernel1 \n"
        "not a value line\n");
    // No section names this key. It exists because deeper sections have it as a parent.
    EXPECT_TRUE(p.HasKey("Software\\Acme"));
    // Case and a trailing backslash make no difference to a key lookup.
    EXPECT_TRUE(p.HasKey("SOFTWARE\\ACME\\KERNEL\\"));
    // A key must match up to a backslash or its end, so a mere prefix of "Kernel" is not a key.
    EXPECT_FALSE(p.HasKey("Software\\Acme\\Kern"));
    // Subkeys come in order of first appearance, not sorted. "1.0" first shows up as the parent of
    // Deep and again as its own lower-case section, yet is listed once.
    EXPECT_EQ(p.Subkeys("Software\\Acme\\Kernel"), (std::vector<std::string>{"2.0", "1.0"}));
    EXPECT_EQ(p.Value("Software\\Acme\\Kernel\\2.0", "PATH"), std::optional<std::string>("/opt/kernel2"));
    EXPECT_EQ(p.Value("Software\\Acme\\Kernel\\1.0", "Path"), std::optional<std::string>("/opt/kernel1"));
    // A value is not inherited: the parent 1.0 has a Path, Deep has none.
    EXPECT_EQ(p.Value("Software\\Acme\\Kernel\\1.0\\Deep", "Path"), std::nullopt);
    EXPECT_FALSE(nwb::MachineProfile().Load("/nonexistent/machine.profile"));
}

// Builds a small install tree in the scratch folder and a profile whose paths point into it, so
// package lookups run against real files.
class ApplicationsTest : public DeviceDbTest {
protected:
    ApplicationsTest() {
        root_ = scratch_.path().string();
        // Each folder holds a different set of libraries: v2 both, v1 only k.lib, other only
        // k2.lib. The libraries found therefore confirm which install path was taken.
        for (const char* file : {"v2/lib/k.lib", "v2/lib/k2.lib", "v1/lib/k.lib", "other/lib/k2.lib"}) {
            fs::create_directories(fs::path(root_ + "/" + file).parent_path());
            std::ofstream(root_ + "/" + file) << "library";
        }
        // The Kernel key's own Path leads to keyroot, which is not created here, while 1.0 stands
        // before 2.0. Other has a subkey without a Path, which forces the fall back to the key
        // itself.
        profile_.Parse("[Software\\Acme\\Kernel]\nPath = " + root_ + "/keyroot\n" +
                       "[Software\\Acme\\Kernel\\1.0]\nPath = " + root_ + "/v1\n" +
                       "[Software\\Acme\\Kernel\\2.0]\nPath = " + root_ + "/v2\n" +
                       "[Software\\Acme\\Other]\nPath = " + root_ + "/other\n" +
                       "[Software\\Acme\\Other\\1.0]\nNote = no path here\n");
        db_.SetMachineProfile(&profile_);
    }
    std::string root_;
    nwb::MachineProfile profile_;
};

TEST_F(ApplicationsTest, CompletePackagesOnly) {
    std::vector<nwb::APPSINFO> apps;
    ASSERT_TRUE(db_.GetApplications("Alpha Apps", &apps));
    using Libs = std::optional<std::vector<std::string>>;
    // Kernel takes the Path of its 2.0 subkey, not the keyroot of the key above it. A missing
    // library list is nullopt, which differs from an empty list, so NoFiles must come back without
    // one.
    struct Expect {
        std::string name, installPath;
        Libs libraries;
    } expected[] = {
        {"Kernel", root_ + "/v2", std::vector<std::string>{root_ + "/v2/lib/k.lib", root_ + "/v2/lib/k2.lib"}},
        {"FirstSub", root_ + "/v1", std::vector<std::string>{root_ + "/v1/lib/k.lib"}},  // no 3.0: the first subkey
        {"KeyPath", root_ + "/other", std::vector<std::string>{root_ + "/other/lib/k2.lib"}},  // the key's own Path
        {"NoFiles", root_ + "/v2", std::nullopt},
    };
    // Stops the test here on a mismatch, since the loop indexes both arrays by the same count.
    ASSERT_EQ(apps.size(), std::size(expected));
    for (size_t i = 0; i < apps.size(); ++i) {
        EXPECT_EQ(apps[i].name, expected[i].name);
        EXPECT_EQ(apps[i].installPath, expected[i].installPath) << apps[i].name;
        EXPECT_EQ(apps[i].libraries, expected[i].libraries) << apps[i].name;
        EXPECT_EQ(apps[i].includeFolder, "inc") << apps[i].name;
        EXPECT_EQ(apps[i].libraryFolder, "lib") << apps[i].name;
    }
    EXPECT_EQ(apps[0].registryKey, "Software\\Acme\\Kernel");
    EXPECT_EQ(apps[0].version, "2.0");
    EXPECT_TRUE(TakeBoxes().empty());

    // A table with only names, an empty table name, no list to fill: nothing, no message.
    apps.clear();
    EXPECT_TRUE(db_.GetApplications("Short Apps", &apps));
    EXPECT_TRUE(db_.GetApplications("", &apps));
    EXPECT_TRUE(db_.GetApplications("Alpha Apps", nullptr));
    EXPECT_TRUE(apps.empty());
    // Without a profile, the table that gave four packages above gives none, and the call still
    // succeeds.
    db_.SetMachineProfile(nullptr);
    EXPECT_TRUE(db_.GetApplications("Alpha Apps", &apps));
    EXPECT_TRUE(apps.empty());
    EXPECT_TRUE(TakeBoxes().empty());

    // A table that doesn't exist is a real failure: false and one message box, unlike the quiet
    // cases above.
    EXPECT_FALSE(db_.GetApplications("Missing Apps", &apps));
    EXPECT_EQ(TakeBoxes().size(), 1u);
}

TEST_F(DeviceDbTest, KivoVersionsAndMagicNumbers) {
    nwb::KivoGenData data;
    // The chip is stored under another case elsewhere in these tests, as "A1"; the lookup ignores
    // case.
    ASSERT_TRUE(db_.GetKivoGenData(data, "a1"));
    EXPECT_EQ(data.DefaultTick, 100);
    EXPECT_EQ(data.RegistryPath, "Software\\Acme\\Kernel");
    // Filled beforehand to show that a successful query can leave both fields untouched, so a
    // caller must set its defaults before the call.
    nwb::KivoGenData kept{7, "kept"};
    ASSERT_TRUE(db_.GetKivoGenData(kept, "A2"));
    EXPECT_EQ(kept.DefaultTick, 7);
    EXPECT_EQ(kept.RegistryPath, "kept");
    EXPECT_THROW(db_.GetKivoGenData(kept, "zz"), nwb::DbError);

    // A null row is skipped; a wider value is cut to 16 bits; table order.
    std::vector<uint16_t> magic{1};
    // The leading 1 was in the list before the call: values are appended, the list is not cleared,
    // and a repeated value is kept.
    ASSERT_TRUE(db_.GetCoffMagicNumbers(magic));
    EXPECT_EQ(magic, (std::vector<uint16_t>{1, 0xA3B1, 0xA3B2, 1}));
    EXPECT_TRUE(TakeBoxes().empty());
}
