/*
 * Reads and writes an ini file through a section and key interface, then checks the file itself.
 * The tests cover lookup without regard to case, the default for a missing key, a write that fails
 * without harming the old file, and the path chosen when none is given.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ordinary_user.h"
#include "common/scratch_folder.h"
#include "platform/ini_file.h"

namespace {

// Binary mode returns the bytes as stored, so the comparison after a failed write is exact.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NrIniFile, ReadsWritesAndAnswersWhetherTheValueDiffersFromTheDefault) {
    ScratchFolder scratch("ini-");
    const auto path = scratch.path() / "nwb.ini";
    std::ofstream(path) << "[File Types]\nweb=Pages(*.htm)\n[Other]\nWEB=elsewhere\n";
    platform::NrIniFile ini(path.string());
    struct Case {
        const char *section, *key, *def, *want;
        bool differs;
    } cases[] = {
        {"FILE TYPES", "WEB", "", "Pages(*.htm)", true},  // names match without case
        {"file types", "Web", "Pages(*.htm)", "Pages(*.htm)", false},
        {"FILE TYPES", "OTHER", "none", "none", false},      // missing key: the default
        {"Missing", "WEB", "", "", false},
        {"Other", "web", "", "elsewhere", true},             // the key of another section
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // A leftover value here would show that a lookup had not set the output, which must happen
        // even when the key is missing.
        std::string out = "stale";
        // The result tells whether the value differs from the default, not whether the key exists:
        // the second row finds its key yet expects false.
        EXPECT_EQ(ini.GetString(c.section, c.key, c.def, out), c.differs);
        EXPECT_EQ(out, c.want);
    }
    // A long value survives whole; a write keeps the other values.
    const std::string longValue(20000, 'x');
    ASSERT_TRUE(ini.WriteString("FILE TYPES", "OTHER", longValue));
    std::string out;
    EXPECT_TRUE(ini.GetString("File Types", "other", "", out));
    EXPECT_EQ(out, longValue);
    EXPECT_TRUE(ini.GetString("FILE TYPES", "WEB", "", out));
    EXPECT_EQ(out, "Pages(*.htm)");
}

TEST(NrIniFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    ScratchFolder scratch("ini-");
    const auto folder = scratch.path() / "locked";
    std::filesystem::create_directory(folder);
    const auto path = folder / "nwb.ini";
    std::ofstream(path) << "[A]\nk=old\n";
    ::chmod(folder.c_str(), 0500);
    // Root ignores folder modes, so the write has to run as another user for the 0500 folder to
    // refuse it.
    GiveToOrdinaryUser(scratch.path());
    const auto seen = AsOrdinaryUser([&path] {
        platform::NrIniFile ini(path.string());
        std::string reason;
        // Success returns a word of its own, so a write that wrongly goes through fails the
        // comparison with the expected reason.
        return ini.WriteString("A", "k", "new", &reason) ? std::string("written") : reason;
    });
    ::chmod(folder.c_str(), 0700);
    // Skipping leaves the test at once, which is why the folder's mode is restored before this.
    if (!seen) GTEST_SKIP() << "no ordinary user to run as: permissions do not bind root";
    EXPECT_EQ(*seen, "cannot create a file in " + folder.string() + ": Permission denied");
    EXPECT_EQ(ReadAll(path), "[A]\nk=old\n");
}

TEST(NrIniFile, AnEmptyPathNamesTheFileAfterTheProgram) {
    struct Case {
        const char *program, *want;
    } cases[] = {
        {"/opt/nv/bin/nwb", "/opt/nv/bin/nwb.ini"},
        {"/opt/nv/bin/nwb.exe", "/opt/nv/bin/nwb.ini"},
        {"/opt/v1.2/nwb", "/opt/v1.2/nwb.ini"},  // a dot in the folder is no extension
        {"nwb", "nwb.ini"},
    };
    // Only a dot in the last path component starts an extension: cutting "/opt/v1.2/nwb" at its
    // last dot would give "/opt/v1.ini".
    for (const auto& c : cases) EXPECT_EQ(platform::NrIniFile::IniPathOfProgram(c.program), c.want) << c.program;
    // This link names the running test binary, so the expected path holds whatever the binary is
    // called.
    const std::string running = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(platform::NrIniFile().Path(), platform::NrIniFile::IniPathOfProgram(running));
    EXPECT_EQ(platform::NrIniFile("/x/y.ini").Path(), "/x/y.ini");
}

}  // namespace
