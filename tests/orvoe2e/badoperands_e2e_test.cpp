// Bad operands of every kind: each gives its numbered message through the
// real core, the statement still takes the room it takes in pass 1 (no
// phase error), and the labels after it stay where they belong.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvoe2e/orvorun.h"
#include "qasm/modules/orvob/orvob.h"

namespace orvoe2e {
namespace {

struct Bad {
    const char* targets;  // "N", "B" or "BN"
    const char* statement;
    const char* codes;
};

// "lab" is a label of the current section, "num" an absolute -d symbol.
const Bad kBad[] = {
    // Operand of the wrong data type.
    {"BN", "ld hl,\"abc\"", "E58"},
    {"BN", "ld a,1.5", "E58"},
    {"BN", "ld hl,1.5", "E58"},
    {"BN", "jp 2.5", "E58"},
    {"BN", "ld a,(ix+1.5)", "E58"},
    {"BN", "tstio a", "E58"},
    {"BN", "in0 a,(c)", "E58"},
    {"BN", "out0 (c),a", "E58"},
    {"BN", "ld a,(sp)", "E58"},
    {"BN", "ex af,af", "E58"},
    {"BN", "ex (hl),hl", "E58"},
    {"BN", "push af'", "E58"},
    {"N", "pea (ix+1)", "E87"},
    // An absolute integer expected.
    {"BN", "im lab", "E110"},
    {"BN", "rst lab", "E110"},
    {"BN", "bit lab,a", "E110"},
    {"N", ".assume adl=lab", "E110"},
    {"N", ".assume foo", "E58"},
    // Out of range.
    {"BN", "im -1", "E73"},
    {"BN", "rst num", "E73"},
    {"BN", "ld a,num*2", "E73"},
    {"BN", "ld (ix+num),a", "E73"},
    {"N", "lea hl,iy+num", "E73"},
    {"BN", "djnz lab+200", "E74"},
    // Undefined symbols.
    {"BN", "ld a,nothere", "E12"},
    {"BN", "ld a,(ix+nothere)", "E12"},
    {"BN", "jp nothere", "E12"},
    {"BN", "jr nothere", "E12"},
    {"BN", "djnz nothere", "E12"},
    // Punctuation and syntax.
    {"BN", "ld (ix+1", "E104"},
    {"BN", "out (c", "E104"},
    {"BN", "ex (sp", "E104"},
    {"BN", "tst (hl", "E104"},
    {"BN", "add a,(hl", "E104"},
    {"BN", "jp (hl", "E104"},
    {"BN", "ld a,(hl+1)", "E104"},
    {"BN", "in a,c", "E103"},
    {"BN", "jp nz", "E99"},
    {"N", "lea bc", "E99"},
    {"BN", "jp nz,", "E5"},
    {"BN", "call", "E5"},
    {"BN", "ld a,(ix+", "E5"},
    {"N", "lea bc,ix+", "E5"},
    {"BN", "ld a,#1", "E5"},
    {"N", "lea bc,", "E87"},
    {"BN", "add hl,", "E87"},
    // Tokens left over after a good statement.
    {"BN", "ret nz,1", "W4"},
    {"BN", "ld a,(ix+1),b", "W4"},
    {"BN", "ld i,a,b", "W4"},
    {"BN", "jp (ix)+1", "W4"},
    {"BN", "rl (ix+1),b", "W4"},
    {"BN", "jr nz,lab,", "W4"},
};

class OrvoBadOperandsE2E : public OrvoRun {};

TEST_F(OrvoBadOperandsE2E, EachGivesItsNumberedMessage) {
    for (const Bad& b : kBad) {
        for (const char* t = b.targets; *t; ++t) {
            SCOPED_TRACE(std::string(1, *t) + " " + b.statement);
            // Statement on line 2; "after" must land right behind it.
            const std::string source = std::string("lab:\tnop\n\t") + b.statement + "\nafter:\tld hl,after\n";
            const RunResult r = assemble(source, {*t == 'N' ? "-pOrvoN" : "-pOrvoB", "-dnum=128"});
            EXPECT_EQ(r.codes(), b.codes) << output();
            for (const Message& m : r.messages) EXPECT_EQ(m.line, 2);
            // The final LD holds the address of "after": where pass 1 put it.
            const std::vector<std::uint8_t>& image = r.image(".text");
            ASSERT_GE(image.size(), 4u);
            const std::size_t after = image.size() - 3;
            EXPECT_EQ(image[after], 0x21);
            EXPECT_EQ(image[after + 1], after & 0xFF);
            EXPECT_EQ(image[after + 2], after >> 8);
        }
    }
}

// Lines of nothing but punctuation, numbers and register names after each
// mnemonic: always a message, never a crash or a phase error.
TEST_F(OrvoBadOperandsE2E, GarbageAfterEveryMnemonicIsReported) {
    const char* const kOperands[] = {"(", ")", ",", "(ix+", "a,", ",a", "(c", "1,", "'", "ix,iy,", "(hl))", "$$"};
    for (std::int32_t i = 0; i < orvob::orvonInstructionCount(); ++i) {
        const std::string mnemonic = orvob::orvonInstructions()[i].mnemonic;
        std::string source;
        for (const char* op : kOperands) source += "\t" + mnemonic + " " + op + "\n";
        source += "end:\tjp end\n";
        SCOPED_TRACE(mnemonic);
        const RunResult r = assemble(source, {"-pOrvoN"});
        EXPECT_EQ(r.exitCode, 1);
        for (const Message& m : r.messages) {
            EXPECT_NE(m.code, "E4") << output();
            EXPECT_NE(m.code[0], 'F') << output();
        }
    }
}

}  // namespace
}  // namespace orvoe2e
