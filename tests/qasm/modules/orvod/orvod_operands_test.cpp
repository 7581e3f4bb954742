// Relocated fields keep their relocation when bytes go before them, and bad
// operands of every kind end in a numbered error without an object.
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/orvod/orvodrun.h"

namespace orvodtest {
namespace {

// Runs short sources through assemble(), one at a time, and judges each result by its message
// codes, exit code, section bytes and relocations. An accepted external operand must leave one
// relocation that points past the prefix and opcode bytes, a refused operand must give an error
// and no object, and a name set by .equ must act as its register.
class OrvoDOperands : public OrvoDRun {};

TEST_F(OrvoDOperands, RelocationsMoveWithThePrefixBytes) {
    // The address is the offset of the field's first byte and the width its size in bits. In
    // `ld.iw (ext##),sp` the decoder bytes FD C3 and the opcode bytes ED 73 come first, so the
    // field starts at 4 and fills four bytes, 32 bits.
    const struct {
        const char* statement;
        const char* bytes;
        std::uint32_t address;
        unsigned width;
    } kCases[] = {
        {"ld (ext##),hl", "22 00 00", 1, 16},
        {"ld (ext##),bc", "ED 43 00 00", 2, 16},
        {"ld (ext##),iy", "FD 22 00 00", 2, 16},
        {"ld.ib (ext##),ix", "DD C3 DD 22 00 00 00", 4, 24},
        {"ld.iw (ext##),sp", "FD C3 ED 73 00 00 00 00", 4, 32},
        {"ld.ib a,(ext##)", "DD C3 3A 00 00 00", 3, 24},
        {"jp.ib ext##", "DD C3 C3 00 00 00", 3, 24},
        {"outa.iw (ext##),a", "FD C3 ED D3 00 00 00 00", 4, 32},
        {"ld ix,ext##", "DD 21 00 00", 2, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.statement);
        const RunResult r = assemble(std::string("\t") + c.statement + "\n", {"-pOrvoD", "-P"});
        EXPECT_EQ(r.codes(), "") << output();
        ASSERT_TRUE(r.haveObject);
        const ObjSection* text = r.object.section(".text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(hex(text->data), c.bytes);
        // Asserted rather than expected, because the next lines index element 0.
        ASSERT_EQ(text->relocations.size(), 1u);
        EXPECT_EQ(text->relocations[0].address, c.address);
        EXPECT_EQ(text->relocations[0].fieldWidth(), c.width);
    }
}

TEST_F(OrvoDOperands, BadOperandsNeverCrashAndLeaveNoObject) {
    const char* const kSources[] = {
        "ld", "ld a", "ld a,", "ld (", "ld (ix+", "ld (1234h", "ld (hl", "ld a,\"ab\"", "ld hl,nz", "ld sp,(sp)",
        "ex", "ex af", "ex (bc),a", "ddir ,", "ddir ib,", "jr", "jr nz", "jr nz 5", "calr", "djnz", "djnz 1.5",
        "lea", "lea hl", "lea hl,", "pea", "push", "pop", "bit", "bit 1", "bit x,a", "in", "in a", "out (c)",
        "out (c),", "im", "im x", "rst", "ldctl", "ldctl xsr", "setc", "tst (", "tst (bc)", "addw (",
        "addw (ix", "add hl,", "jp (", "jp (hl", "jp 1.5", "call nz", "inc", "inc (", "inc (ix+", "rlw (sp)",
        "outa (1),b", "inaw a,(1)", "inw sp,(c)", "outw (c),sp", "ld (sp+1),5", "ld (ix+1),sp",
    };
    for (const char* s : kSources) {
        SCOPED_TRACE(s);
        const RunResult r = assemble(std::string("\t") + s + "\n", {"-pOrvoD"});
        // Which error number appears is left open, since the list mixes many kinds of bad operand;
        // a warning alone does not pass.
        EXPECT_NE(r.codes().find('E'), std::string::npos) << output();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.haveObject);
    }
}

// A register symbol stands for its register once defined; used before its
// definition the run fails without an object.
TEST_F(OrvoDOperands, RegisterSymbols) {
    const RunResult early = assemble("\tld a,acc\nacc\t.equ b\n", {"-pOrvoD"});
    EXPECT_NE(early.codes().find('E'), std::string::npos) << output();
    EXPECT_FALSE(early.haveObject);
    const RunResult late = assemble("acc\t.equ b\n\tld a,acc\n", {"-pOrvoD"});
    EXPECT_EQ(late.codes(), "") << output();
    EXPECT_EQ(hex(late.image(".text")), "78");
    // The alias is used once as destination and once as second operand, so both positions must
    // resolve it. The third byte, 02, is the displacement from (sp+2).
    const RunResult pair = assemble("ptr\t.equ ix\n\tld ptr,(sp+2)\n\tex de,ptr\n", {"-pOrvoD"});
    EXPECT_EQ(pair.codes(), "") << output();
    EXPECT_EQ(hex(pair.image(".text")), "DD CB 02 21 ED 13");
}

}  // namespace
}  // namespace orvodtest
