// A batch run over a folder tree: verdicts by the address a test jumps to,
// result files in each test folder's parent, appended when shared.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/scratch_folder.h"
#include "common/sim_runner.h"
#include "sim/velk/program/sim_fixture.h"

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// JP to the verdict address (or HALT) from the reset address.
std::string JumpTo(int verdict) {
    // One data byte, 7F, at address 0020, followed by the end record. Any negative verdict gives
    // this program.
    if (verdict < 0) return ":01002000" "7F" "00\n:00000001FF\n";
    char line[64];
    // Three data bytes at 0020: the jump opcode, then the address with its high byte first. A
    // verdict of 2 gives 8D0002.
    std::snprintf(line, sizeof line, ":03002000" "8D%04X" "00\n:00000001FF\n", verdict);
    return line;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The four tests cover a pass (0), a failure (2), a checksum failure (4) and a HALT, spread so
// that a and b share the parent root while sub reports into a.
TEST(VelkBatch, FolderTree) {
    ScratchFolder folder("velkbatch");
    // Resolved against the current directory, so the scratch folder has to be in place first.
    const fs::path root = fs::absolute("suite");
    fs::create_directories(root / "a" / "sub");
    fs::create_directories(root / "b");
    WriteFile((root / "a" / "t1.hex").string(), JumpTo(0));
    WriteFile((root / "a" / "t2.hex").string(), JumpTo(2));
    WriteFile((root / "a" / "sub" / "t3.hex").string(), JumpTo(4));
    WriteFile((root / "b" / "t4.hex").string(), JumpTo(-1));
    WriteFile((root / "b" / "notes.txt").string(), "not a test");

    ScriptedSim s;
    EXPECT_EQ(s.sim.RunCli(kModeBatch, root.string()), kBatchTestsFailed);
    const std::string a = (root / "a").string(), b = (root / "b").string(), sub = (root / "a" / "sub").string();
    // Only folders that hold tests directly are listed, a folder before its subfolder. The root
    // has none of its own and is absent.
    EXPECT_EQ(ReadFile("dirpath.txt"), a + "\n" + sub + "\n" + b + "\n");

    const std::string text = s.Text();
    // rfind with start position 0 can match only at the very beginning, so this checks how the
    // text starts.
    EXPECT_EQ(text.rfind("\n\n\t\tWait! Simulating the files....\nFailed Testcases are : \n", 0), 0u);
    EXPECT_EQ(Count(text, "\nFile: " + a + "/t2.hex -- FAILED"), 1u);
    EXPECT_EQ(Count(text, "\nFile: " + b + "/t4.hex -- FAILED"), 1u);  // HALT fails the test
    EXPECT_NE(text.find("\n\n\t Simulation is complete. Check the passed.txt, failed.txt files\n\n"), std::string::npos);

    // Folders a and b share the parent: both runs are in its files.
    const std::string passed = ReadFile((root / "passed.txt").string());
    EXPECT_EQ(passed.rfind("\t\tResult of Velk/Velkplus Simulator Run\n\nDate & Time : ", 0), 0u);
    // One heading for the run of a and one for the run of b, the second appended after the first.
    EXPECT_EQ(Count(passed, "\t\tResult of Velk/Velkplus Simulator Run"), 2u);
    char line[200];
    // The name is padded to 65 columns but not cut at that width, so a long path still appears
    // whole.
    std::snprintf(line, sizeof line, "%-65s ----- PASS\n", (a + "/t1.hex").c_str());
    EXPECT_EQ(Count(passed, line), 1u);
    EXPECT_NE(passed.find("\n\n\tThis file contains the filenames of testcases which are passed\n\n\n"), std::string::npos);
    // The two totals come from different runs in the same file: a passes t1 and gives 1, b passes
    // nothing and gives 0.
    EXPECT_NE(passed.find("\n\nTotal no of testcases passed is : 1\n"), std::string::npos);
    EXPECT_NE(passed.find("\n\nTotal no of testcases passed is : 0\n"), std::string::npos);

    const std::string failed = ReadFile((root / "failed.txt").string());
    std::snprintf(line, sizeof line, "%-65s ----- FAIL\n", (b + "/t4.hex").c_str());
    EXPECT_EQ(Count(failed, line), 1u);
    // Folder a fails t2 and b fails t4, so both sections end with a total of 1. The checksum
    // failure of t3 is not counted here.
    EXPECT_EQ(Count(failed, "\n\nTotal no of testcases failed is : 1\n"), 2u);

    // The sub-folder's test runs within a's listing and on its own.
    const std::string checksum = ReadFile((root / "checksum.txt").string());
    std::snprintf(line, sizeof line, "%-65s ----- FAIL\n", (sub + "/t3.hex").c_str());
    EXPECT_EQ(Count(checksum, line), 1u);
    EXPECT_NE(checksum.find("failed due to checksum error"), std::string::npos);
    // The second run of t3 belongs to sub, whose parent is a, so the same line stands once in
    // root's file and once in a's.
    EXPECT_EQ(Count(ReadFile((root / "a" / "checksum.txt").string()), line), 1u);
    // The only test in sub ends in a checksum failure, yet passed.txt is written too, with a total
    // of 0.
    EXPECT_NE(ReadFile((root / "a" / "passed.txt").string()).find("passed is : 0\n"), std::string::npos);
}

TEST(VelkBatch, EveryHexFileInAnyCaseIsRunAndCounted) {
    // kHalt may go to JumpTo, which takes any negative number as HALT. kUnloadable must be caught
    // before that, or it would become a HALT program as well.
    constexpr int kHalt = -1, kUnloadable = -2;
    struct Test {
        const char* path;  // below the suite folder
        int verdict;       // the address the test jumps to, or a HALT, or no program
    };
    // Because results go to the parent, the suite folder's own counts are found at "." and those
    // of suite/sub at "suite".
    struct Results {
        const char* at;  // the folder holding the three files, below the scratch folder
        int passed, failed, checksum;
    };
    struct Case {
        const char* name;
        std::vector<Test> tests;
        std::vector<const char*> others;  // files that are no tests
        std::vector<Results> results;     // the only result files made
        size_t failedLines;               // "-- FAILED" lines on the console
        int status;
    };
    // In "folder and subfolder" the suite's listing runs X and Y, giving one pass and one checksum
    // failure at "."; then sub runs Y again, giving one checksum failure at "suite". With "upper
    // case only in a subfolder" the suite has no test of its own, so nothing is made at ".".
    // Checksum failures and refused files add no FAILED line to the console, yet they still fail
    // the run.
    const Case cases[] = {
        {"upper and mixed case alone", {{"T1.HEX", 0}, {"t2.Hex", 2}, {"PROG.HEX", 4}}, {},
         {{".", 1, 1, 1}}, 1, kBatchTestsFailed},
        {"a failing upper-case test beside passing lower-case ones", {{"a.hex", 0}, {"FAIL.HEX", 2}, {"b.hex", 0}},
         {}, {{".", 2, 1, 0}}, 1, kBatchTestsFailed},
        {"every case passing", {{"a.hex", 0}, {"B.HEX", 0}, {"c.hEx", 0}, {"D.hex", 0}}, {}, {{".", 4, 0, 0}}, 0, 0},
        {"upper case only in a subfolder", {{"sub/T.HEX", kHalt}}, {}, {{"suite", 0, 1, 0}}, 1, kBatchTestsFailed},
        // The folder's listing takes in its subfolder's test, then the subfolder runs on its own.
        {"folder and subfolder", {{"X.HeX", 0}, {"sub/Y.HEX", 4}}, {}, {{".", 1, 0, 1}, {"suite", 0, 0, 1}}, 0,
         kBatchTestsFailed},
        {"a checksum failure alone still fails the run", {{"CK.HEX", 4}}, {}, {{".", 0, 0, 1}}, 0,
         kBatchTestsFailed},
        {"a test the loader refuses is no pass", {{"ok.hex", 0}, {"BAD.HEX", kUnloadable}}, {}, {{".", 1, 0, 0}}, 0,
         kBatchTestsFailed},
        {"names that only look like tests", {}, {"notes.hexa", "hex", "a.hex.txt", "HEX", "dump.he"}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("velkbatch");
        const fs::path suite = fs::current_path() / "suite";
        fs::create_directories(suite);
        for (const Test& t : c.tests) {
            fs::create_directories((suite / t.path).parent_path());
            // GG is not a pair of hex digits, so the file has the start of a record but nothing
            // that can be loaded.
            WriteFile((suite / t.path).string(), t.verdict == kUnloadable ? ":GG\n" : JumpTo(t.verdict));
        }
        // These hold a real failing program, so running one by mistake would change the counts and
        // the exit status.
        for (const char* other : c.others) WriteFile((suite / other).string(), JumpTo(2));

        // As a script would start it.
        const simtest::SimRun run = simtest::RunProgram(VELKSIM_PATH, {"-AUTO", "suite"});
        EXPECT_EQ(run.exitCode, c.status) << run.out;
        EXPECT_EQ(Count(run.out, " -- FAILED"), c.failedLines) << run.out;
        for (const Test& t : c.tests) {
            const std::string path = (suite / t.path).string();
            if (t.verdict == kUnloadable) {
                // Exactly one message is expected, with the file's full path. The test then
                // appears in none of the three totals.
                EXPECT_EQ(Count(run.out, "\nCould not open the hex file :" + path), 1u) << run.out;
            } else if (t.verdict == 2 || t.verdict == kHalt) {
                EXPECT_EQ(Count(run.out, "\nFile: " + path + " -- FAILED"), 1u) << run.out;
            }
        }
        // All places where a result file could turn up are looked at, not only the expected ones.
        // No case has a folder below sub, so suite/sub must stay without result files in all of
        // them.
        for (const char* at : {".", "suite", "suite/sub"}) {
            const Results* r = nullptr;
            for (const Results& e : c.results)
                if (std::string(e.at) == at) r = &e;
            bool made = true;
            for (const char* name : {"passed.txt", "failed.txt", "checksum.txt"}) {
                const fs::path file = fs::current_path() / at / name;
                EXPECT_EQ(fs::exists(file), r != nullptr) << file;
                made = made && fs::exists(file);
            }
            // The counts are compared only when results are expected here and all three files
            // exist; a missing file has already been reported above.
            if (!r || !made) continue;
            const std::string passed = ReadFile((fs::current_path() / at / "passed.txt").string());
            const std::string failed = ReadFile((fs::current_path() / at / "failed.txt").string());
            const std::string checksum = ReadFile((fs::current_path() / at / "checksum.txt").string());
            // The lines are counted as well as the printed total below, so a total that disagrees
            // with its own list is caught.
            EXPECT_EQ(Count(passed, "----- PASS\n"), static_cast<size_t>(r->passed)) << at;
            EXPECT_EQ(Count(failed, "----- FAIL\n"), static_cast<size_t>(r->failed)) << at;
            EXPECT_EQ(Count(checksum, "----- FAIL\n"), static_cast<size_t>(r->checksum)) << at;
            EXPECT_NE(passed.find("\n\nTotal no of testcases passed is : " + std::to_string(r->passed) + "\n"),
                      std::string::npos) << at;
            EXPECT_NE(failed.find("\n\nTotal no of testcases failed is : " + std::to_string(r->failed) + "\n"),
                      std::string::npos) << at;
            // checksum.txt words its total as "failed", just like failed.txt, so only the file
            // tells the two apart.
            EXPECT_NE(checksum.find("\n\nTotal no of testcases failed is : " + std::to_string(r->checksum) + "\n"),
                      std::string::npos) << at;
        }
        // Each test's line stands in its folder's parent's file, under its verdict.
        for (const Test& t : c.tests) {
            if (t.verdict == kUnloadable) continue;
            const fs::path test = suite / t.path;
            // 0 is a pass and 4 a checksum failure; what remains, 2 and HALT, is a plain failure.
            const char* file = t.verdict == 0 ? "passed.txt" : t.verdict == 4 ? "checksum.txt" : "failed.txt";
            char line[400];
            std::snprintf(line, sizeof line, "%-65s ----- %s\n", test.string().c_str(), t.verdict == 0 ? "PASS" : "FAIL");
            // Two steps up from the test: suite/sub/Y.HEX is looked for in suite, and suite/X.HeX
            // in the scratch folder.
            EXPECT_EQ(Count(ReadFile((test.parent_path().parent_path() / file).string()), line), 1u) << t.path;
        }
    }
}

TEST(VelkBatch, UnlistableStartFolder) {
    ScratchFolder folder("velkbatch");
    // Left over as if from an earlier run. The batch has to remove it even when the start folder
    // cannot be listed, so no old list remains.
    WriteFile("dirpath.txt", "/stale\n");
    ScriptedSim s;
    EXPECT_EQ(s.sim.RunCli(kModeBatch, "no-such-folder"), 1);
    EXPECT_EQ(s.Text(), "\n System error");
    EXPECT_FALSE(fs::exists("dirpath.txt"));
}

}  // namespace
}  // namespace velk::test
