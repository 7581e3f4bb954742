/*
 * Checks the two lookups that lead from a target to its tool-chain files. The first takes a
 * machine profile and a compiler library name and yields the install folder, from the library's
 * key or from one of its version subkeys. The second chooses between two copies of the device
 * settings file, one in the install's config folder and one beside the program, by the version
 * text inside them. Both answer with an empty string when they find nothing, so the tests compare
 * plain strings throughout.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "build_fixture.h"
#include "ide/build/toolchain_paths.h"

namespace nwb {
namespace {

using test::TempFolder;

// Creates the folder first, since "config" does not exist in a new install folder. Opening the
// stream truncates, so a second call for the same path replaces the version, and the temporary
// stream is closed at the end of its statement, before the lookup reads the file.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string versionFile(const char* version) { return std::string("[INI VERSION]\nINI = ") + version + "\n[LINKER]\n"; }

// In the "_9" row the underscore sorts after digits and capitals in ASCII, so text order alone
// would pick /u. The expected /one shows that such names are left out of the contest.
TEST(ToolchainPath, TheKeysPathOrTheGreatestSubkeyWithAPath) {
    const struct {
        const char* name;
        const char* profile;
        const char* library;
        const char* path;
    } cases[] = {
        {"the key's own path", "[Software\\Norvane\\C Compiler\\ncc80]\nCurent Version = 2.0\nPath = /opt/ncc\n",
         "ncc80.dll", "/opt/ncc"},
        {"folder and extension of the library name are dropped",
         "[Software\\Norvane\\C Compiler\\ncc80]\nPath = /opt/ncc\n", "C:\\bin\\ncc80.dll", "/opt/ncc"},
        {"a version without a path: empty, no subkey search",
         "[Software\\Norvane\\C Compiler\\ncc80]\nCurent Version = 2.0\n"
         "[Software\\Norvane\\C Compiler\\ncc80\\2.0]\nPath = /opt/sub\n",
         "ncc80.dll", ""},
        {"2.10 beats 2.1, then V3.0 beats 2.10",
         "[Software\\Norvane\\C Compiler\\ncc80\\2.1]\nPath = /a\n[Software\\Norvane\\C Compiler\\ncc80\\2.10]\nPath = /b\n"
         "[Software\\Norvane\\C Compiler\\ncc80\\V3.0]\nPath = /c\n",
         "ncc80.dll", "/c"},
        {"a subkey without a path is never chosen",
         "[Software\\Norvane\\C Compiler\\ncc80\\9.9]\nOther = x\n[Software\\Norvane\\C Compiler\\ncc80\\1.0]\nPath = /one\n",
         "ncc80.dll", "/one"},
        {"names starting otherwise never replace the best",
         "[Software\\Norvane\\C Compiler\\ncc80\\1.0]\nPath = /one\n[Software\\Norvane\\C Compiler\\ncc80\\_9]\nPath = /u\n",
         "ncc80.dll", "/one"},
        {"no key", "[Software\\Norvane\\Kivo]\nPath = /k\n", "ncc80.dll", ""},
        // Without a name the key would be the compiler key itself, whose subkeys are every family's tool chain.
        {"an empty library name reads nothing", "[Software\\Norvane\\C Compiler\\ncc80]\nPath = /opt/ncc\n", "", ""},
    };
    for (const auto& c : cases) {
        MachineProfile machine;
        // A new profile per row, so that no key of an earlier row can be found.
        machine.Parse(c.profile);
        EXPECT_EQ(GetToolchainPath(machine, c.library), c.path) << c.name;
    }
}

struct IniRig {
    TempFolder install{"nwbinst"};
    TempFolder program{"nwbprog"};
    TARGETINFO target;
    std::string installFolder() const { return install.path().string(); }
    std::string inProgram(const char* name) const { return (program.path() / name).string(); }
    // Joined with plain slashes because the result is compared as text: another spelling of the
    // same path would fail.
    std::string inConfig(const char* name) const { return installFolder() + "/config/" + name; }
    // An empty option stands for a project with no memory-model switch, and withInstall = false
    // passes an empty install folder, as when no tool chain was found.
    std::string choose(std::optional<std::string> option = std::nullopt, bool withInstall = true) const {
        return GetDeviceIniPath(target, option, withInstall ? installFolder() : "", program.path().string());
    }
};

TEST(DeviceIniPath, TheNewerCopyByItsVersionTextTheProgramsOnATie) {
    IniRig rig;
    rig.target.familyName = "OrvoN";
    rig.target.iniFile = "orvon.ini";
    writeFile(rig.inConfig("orvon.ini"), versionFile("1.2"));
    // Equal versions: the program's copy wins the tie, and the install's has to be strictly
    // greater, as 1.3 is over 1.2 below.
    writeFile(rig.inProgram("orvon.ini"), versionFile("1.2"));
    EXPECT_EQ(rig.choose(), rig.inProgram("orvon.ini"));
    writeFile(rig.inConfig("orvon.ini"), versionFile("1.3"));
    EXPECT_EQ(rig.choose(), rig.inConfig("orvon.ini"));
    writeFile(rig.inConfig("orvon.ini"), "[OTHER]\n");  // no version: empty text loses
    EXPECT_EQ(rig.choose(), rig.inProgram("orvon.ini"));
    // Compared as plain text: "10" sorts below "9".
    writeFile(rig.inConfig("orvon.ini"), versionFile("10"));
    // The first characters decide: "1" is below "9", so 10 loses to 9.
    writeFile(rig.inProgram("orvon.ini"), versionFile("9"));
    EXPECT_EQ(rig.choose(), rig.inProgram("orvon.ini"));
}

TEST(DeviceIniPath, OneCopyOrNone) {
    IniRig rig;
    rig.target.familyName = "OrvoN";
    rig.target.iniFile = "orvon.ini";
    EXPECT_EQ(rig.choose(std::nullopt, false), "");  // no install folder, no copy
    EXPECT_EQ(rig.choose(), rig.inConfig("orvon.ini"));  // without the program's copy: the install's, even missing
    writeFile(rig.inProgram("orvon.ini"), versionFile("1.0"));
    EXPECT_EQ(rig.choose(std::nullopt, false), rig.inProgram("orvon.ini"));
    // With no file name in the target the answer is empty, although the program folder holds a
    // settings file.
    rig.target.iniFile = "";
    EXPECT_EQ(rig.choose(), "");
}

TEST(DeviceIniPath, VelkNamesCarryTheMemoryModelSuffix) {
    IniRig rig;
    rig.target.familyName = "velk";
    rig.target.iniFile = "C:\\dev\\velk.ini";  // the name's folder is dropped
    // Only the suffixed names exist and there is no plain velk.ini, so a lookup that forgot the
    // suffix could not find a file.
    for (const char* name : {"velkl.ini", "velks.ini"}) writeFile(rig.inProgram(name), versionFile("1"));
    // The letter after "-m" becomes the suffix in lower case whatever the case of the switch:
    // "-ml" and "-ML" both turn velk.ini into velkl.ini. Without a switch the small-letter "s"
    // file is taken.
    EXPECT_EQ(rig.choose(std::string("-ml"), false), rig.inProgram("velkl.ini"));
    EXPECT_EQ(rig.choose(std::string("-ML"), false), rig.inProgram("velkl.ini"));
    EXPECT_EQ(rig.choose(std::string("-Ms"), false), rig.inProgram("velks.ini"));
    EXPECT_EQ(rig.choose(std::nullopt, false), rig.inProgram("velks.ini"));
}

}  // namespace
}  // namespace nwb
