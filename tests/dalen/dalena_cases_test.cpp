// Every DalenA row and operand form assembled alone through the core: the
// words and messages each line must give.
#include "dalen/dalena_cases.h"

namespace dalentest {
namespace {

class DalenACases : public DalenRun {};

TEST_F(DalenACases, EveryRowAndOperandForm) { runCases("DalenA", kDalenACases, std::size(kDalenACases)); }

// The A operand through symbols: a register symbol stands for A, another
// register or a symbol that is no register is refused.
TEST_F(DalenACases, AOperandThroughSymbols) {
    const WordCase cases[] = {
        {"ABS acc", "9007", ""},
        {"ABS xr", "9007", "E95"},
        {"ABS val", "9007", "E87"},
        {"ABS nothing", "9007", "E95"},
    };
    runCases("DalenA", cases, std::size(cases), "acc\t.equ A\nxr\t.equ X\nval\t.equ 5\n");
}

// A forward-referenced immediate takes the long form in both passes.
TEST_F(DalenACases, ForwardImmediateIsLongInBothPasses) {
    const RunResult r = assemble("\tADD A,#five\n\tNOP\nfive\t.equ 5\n", {"-pDalenA"});
    EXPECT_EQ(r.codes(), "");
    EXPECT_EQ(words(r.image("code")), "8800 0005 0000");
}

}  // namespace
}  // namespace dalentest
