// Statements that fail in one pass only keep the size the other pass gave
// them: every processor's module (the console assembler has them all) on
// sources whose sizes once differed between the passes, which ended in an
// internal error or a phase error after the right message. What follows each
// statement (a label, a reservation past the image's end and a unit) shows
// any size that still differs.
#include <gtest/gtest.h>

#include <string>

#include "asmfixture.h"
#include "consolerun.h"

namespace {

// The messages of a run as "code@line", one per line, without the banner.
std::string messages(const std::string& out) {
    std::string result;
    for (std::size_t at = out.find("QASM-"); at != std::string::npos; at = out.find("QASM-", at + 1)) {
        const std::size_t line = out.rfind("line ", at);
        result += out.substr(at + 5, 5) + "@" + out.substr(line + 5, 4) + "\n";
    }
    return result;
}

struct Case {
    const char* processor;
    const char* source;
    const char* messages;
};

class PassSizes : public AsmRunTest {
protected:
    // Each source with `tail` behind it: exit 1 and the messages expected
    // (none: exit 0).
    void runCases(const Case* begin, const Case* end, const std::string& tail) {
        for (const Case* c = begin; c != end; ++c) {
            SCOPED_TRACE(std::string(c->processor) + ": " + c->source);
            write("s.s", c->source + tail);
            const ConsoleRun r = runCommand(std::string(QASM_BIN) + " -q -p" + c->processor + " -os.o s.s");
            EXPECT_EQ(r.code, *c->messages ? 1 : 0) << r.out;
            EXPECT_EQ(messages(r.out), c->messages) << r.out;
        }
    }
};

constexpr const char* kTail = "after:\t.byte 1\n\t.space 10000h\n\t.byte 2\n";

// "$" keeps in pass 2 the kind it had in pass 1 where an origin further on
// makes the section absolute: ".space $" is refused in both passes.
TEST_F(PassSizes, LocationBeforeTheOriginThatMakesTheSectionAbsolute) {
    const char* processors[] = {"OrvoN", "OrvoB", "OrvoD", "OrvoDS", "Velk", "VelkRe", "Velk+", "DalenF", "Mirrix",
                                "DalenA", "PavoJ", "DalenB", "DalenC", "DalenD", "Tolq"};
    for (const char* p : processors) {
        const Case cases[] = {
            {p, "\t.byte 1\n\t.space $\n\t.org $\n\t.byte 2\n", "E0110@0002\n"},
            {p, "\t.byte 1\nhere\t.equ $\n\t.org 10h\n\t.space here\n\t.byte 2\n", "E0110@0004\n"},
        };
        runCases(std::begin(cases), std::end(cases), kTail);
    }
}

// A register operand still undefined in pass 2 is its error alone; the
// statement keeps pass 1's form.
TEST_F(PassSizes, UndefinedOperandsOfVelkAndDalenC) {
    const Case cases[] = {
        {"Velk", "\tld ptbout,r7\n", "E0012@0001\n"},
        {"Velk", "\tLD R300,R5\n", "E0012@0001\n"},
        {"Velk", "\tLD R-1,R5\n", "E0012@0001\n"},
        {"Velk+", "\tld ptbout,r7\n", "E0012@0001\n"},
        {"Velk+", "\tLD R300,R5\n", "E0012@0001\n"},
        {"Velk+", "\tLD R-1,R5\n", "E0012@0001\n"},
        {"Velk+", "\tld (undef)+1,r7\n", "E0012@0001\n"},
        {"Velk+", "\tld undef(r2),r1\n", "E0012@0001\n"},
        {"Velk+", "\tld r1,undef(r2)\n", "E0012@0001\n"},
        {"DalenC", "\tSPLK undef,20h\n", "E0012@0001\n"},
        {"DalenC", "\tSPLK #undef,20h\n", "E0012@0001\n"},
        {"DalenC", "\tADD #undef\n", "E0012@0001\n"},
        {"DalenC", "\tLAR undef,#5\n", "E0012@0001\n"},
        {"DalenC", "\tLAR AR3,#undef\n", "E0012@0001\n"},
        {"DalenC", "\tLST #undef,20h\n", "E0012@0001\n"},
        {"DalenC", "\tBZ undef\n", "E0012@0001\n"},
        {"DalenB", "\tLARK undef,5\n", "E0012@0001\n"},
    };
    runCases(std::begin(cases), std::end(cases), kTail);
}

// The displacement of a relative jump far beyond its reach is refused, not
// computed in a 32-bit signed integer that overflows.
TEST_F(PassSizes, MirrixDisplacementsBeyondThirtyTwoBits) {
    const Case cases[] = {
        {"Mirrix", "\tJP $+80000000h\n", "E0074@0001\n"},
        {"Mirrix", "\tCALL $+80000000h\n", "E0074@0001\n"},
        {"Mirrix", "\tJP $-80000000h\n", "E0074@0001\n"},
        // From an absolute section the address is known: out of reach too.
        {"Mirrix", "\t.org 100h\n\tJP 80000100h\n", "E0074@0002\n"},
        {"Mirrix", "\t.org 100h\n\tJP 8100h\n", ""},
    };
    runCases(std::begin(cases), std::end(cases), "");
}

}  // namespace
