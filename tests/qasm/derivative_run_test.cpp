// A derivative from the file beside the program, through a whole run of the
// console assembler: its excluded instructions are refused, the rest of its
// processor assembles, and an unknown name stays a usage error.
#include <sys/wait.h>
#include <unistd.h>

#include "asmfixture.h"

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
    struct Result {
        int code;
        std::string out;
    };
    static Result console(const std::string& args) {
        Result r{-1, {}};
        FILE* p = popen(("./qasm " + args + " 2>&1").c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_F(DerivativeRun, ExcludedInstructionsAreRefused) {
    write("s.s", "\tnop\n\thalt\n\tld a,b\n\tSLP\n");
    const Result r = console("-plowpower s.s");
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
    const Result r = console("-pNoSuchChip s.s");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out.rfind(kBanner + "Option 'p': invalid parameter 'NoSuchChip'.\n" + kUsage, 0), 0u) << r.out;
}

}  // namespace
