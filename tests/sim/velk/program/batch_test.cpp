// A batch run over a folder tree: verdicts by the address a test jumps to,
// result files in each test folder's parent, appended when shared.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/scratch_folder.h"
#include "sim/velk/program/sim_fixture.h"

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// JP to the verdict address (or HALT) from the reset address.
std::string JumpTo(int verdict) {
    if (verdict < 0) return ":01002000" "7F" "00\n:00000001FF\n";
    char line[64];
    std::snprintf(line, sizeof line, ":03002000" "8D%04X" "00\n:00000001FF\n", verdict);
    return line;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(VelkBatch, FolderTree) {
    ScratchFolder folder("velkbatch");
    const fs::path root = fs::absolute("suite");
    fs::create_directories(root / "a" / "sub");
    fs::create_directories(root / "b");
    WriteFile((root / "a" / "t1.hex").string(), JumpTo(0));
    WriteFile((root / "a" / "t2.hex").string(), JumpTo(2));
    WriteFile((root / "a" / "sub" / "t3.hex").string(), JumpTo(4));
    WriteFile((root / "b" / "t4.hex").string(), JumpTo(-1));
    WriteFile((root / "b" / "notes.txt").string(), "not a test");

    ScriptedSim s;
    EXPECT_EQ(s.sim.RunCli(kModeBatch, root.string()), 0);
    const std::string a = (root / "a").string(), b = (root / "b").string(), sub = (root / "a" / "sub").string();
    EXPECT_EQ(ReadFile("dirpath.txt"), a + "\n" + sub + "\n" + b + "\n");

    const std::string text = s.Text();
    EXPECT_EQ(text.rfind("\n\n\t\tWait! Simulating the files....\nFailed Testcases are : \n", 0), 0u);
    EXPECT_EQ(Count(text, "\nFile: " + a + "/t2.hex -- FAILED"), 1u);
    EXPECT_EQ(Count(text, "\nFile: " + b + "/t4.hex -- FAILED"), 1u);  // HALT fails the test
    EXPECT_NE(text.find("\n\n\t Simulation is complete. Check the passed.txt, failed.txt files\n\n"), std::string::npos);

    // Folders a and b share the parent: both runs are in its files.
    const std::string passed = ReadFile((root / "passed.txt").string());
    EXPECT_EQ(passed.rfind("\t\tResult of Velk/Velkplus Simulator Run\n\nDate & Time : ", 0), 0u);
    EXPECT_EQ(Count(passed, "\t\tResult of Velk/Velkplus Simulator Run"), 2u);
    char line[200];
    std::snprintf(line, sizeof line, "%-65s ----- PASS\n", (a + "/t1.hex").c_str());
    EXPECT_EQ(Count(passed, line), 1u);
    EXPECT_NE(passed.find("\n\n\tThis file contains the filenames of testcases which are passed\n\n\n"), std::string::npos);
    EXPECT_NE(passed.find("\n\nTotal no of testcases passed is : 1\n"), std::string::npos);
    EXPECT_NE(passed.find("\n\nTotal no of testcases passed is : 0\n"), std::string::npos);

    const std::string failed = ReadFile((root / "failed.txt").string());
    std::snprintf(line, sizeof line, "%-65s ----- FAIL\n", (b + "/t4.hex").c_str());
    EXPECT_EQ(Count(failed, line), 1u);
    EXPECT_EQ(Count(failed, "\n\nTotal no of testcases failed is : 1\n"), 2u);

    // The sub-folder's test runs within a's listing and on its own.
    const std::string checksum = ReadFile((root / "checksum.txt").string());
    std::snprintf(line, sizeof line, "%-65s ----- FAIL\n", (sub + "/t3.hex").c_str());
    EXPECT_EQ(Count(checksum, line), 1u);
    EXPECT_NE(checksum.find("failed due to checksum error"), std::string::npos);
    EXPECT_EQ(Count(ReadFile((root / "a" / "checksum.txt").string()), line), 1u);
    EXPECT_NE(ReadFile((root / "a" / "passed.txt").string()).find("passed is : 0\n"), std::string::npos);
}

TEST(VelkBatch, UnlistableStartFolder) {
    ScratchFolder folder("velkbatch");
    WriteFile("dirpath.txt", "/stale\n");
    ScriptedSim s;
    EXPECT_EQ(s.sim.RunCli(kModeBatch, "no-such-folder"), 1);
    EXPECT_EQ(s.Text(), "\n System error");
    EXPECT_FALSE(fs::exists("dirpath.txt"));
}

}  // namespace
}  // namespace velk::test
