// A derivative from the file beside the program, through a whole run of the
// console assembler: its excluded instructions are refused, the rest of its
// processor assembles, and an unknown name stays a usage error.
#include <unistd.h>

#include "asmfixture.h"
#include "consolerun.h"

namespace {

class DerivativeRun : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        // The program finds the file in its own folder: run it through a link here.
        ASSERT_EQ(symlink(QASM_BIN, "qasm"), 0);
        write("norvane.mcu",
              "[Other]\n"
              "CATEGORY = OrvoB\n"
              "\n"
              "[LowPower]\n"
              "CATEGORY = OrvoN\n"
              "EXCLUDE = halt, slp\n");
    }
    static ConsoleRun console(const std::string& args) { return runCommand("./qasm " + args); }
};

TEST_F(DerivativeRun, ExcludedInstructionsAreRefused) {
    write("s.s", "\tnop\n\thalt\n\tld a,b\n\tSLP\n");
    const ConsoleRun r = console("-plowpower s.s");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out, kBanner +
                         "s.s: line 0002: QASM-E0007 Error: Instruction unsupported by current processor\n"
                         "s.s: line 0004: QASM-E0007 Error: Instruction unsupported by current processor\n");
    // The same source on the derivative's own category assembles.
    EXPECT_EQ(console("-pOrvoN s.s").code, 0);
    // Another section of the file excludes nothing.
    EXPECT_EQ(console("-pOther s.s").code, 0);
}

TEST_F(DerivativeRun, UnknownNameIsAUsageError) {
    write("s.s", "\tnop\n");
    const ConsoleRun r = console("-pNoSuchChip s.s");
    EXPECT_EQ(r.code, 2);
    // The file was read to its end for the name; a whole file that lacks it is not mentioned.
    EXPECT_EQ(r.out, kBanner + "Option 'p': invalid parameter 'NoSuchChip'.\n" + kUsage);
}

// The chip file the build writes beside the program is whole: a name it lacks is refused with the
// invalid parameter and the usage only; a usage error prints the banner even with -q.
TEST_F(DerivativeRun, ANameTheShippedFileLacksGivesTheUsageOnly) {
    write("t.s", "\tnop\n");
    const ConsoleRun loud = runCommand(std::string(QASM_BIN) + " -pNoSuchCpu t.s");
    EXPECT_EQ(loud.code, 2);
    EXPECT_EQ(loud.out, kBanner + "Option 'p': invalid parameter 'NoSuchCpu'.\n" + kUsage);
    const ConsoleRun quiet = runCommand(std::string(QASM_BIN) + " -q -pNoSuchCpu t.s");
    EXPECT_EQ(quiet.code, 2);
    EXPECT_EQ(quiet.out, loud.out);
}

}  // namespace
