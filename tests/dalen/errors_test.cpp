// Every numbered error of the three instruction sets, one per line of one
// source: the message lines as printed, exit code 1 and no object.
#include "dalen/dalenrun.h"

namespace dalentest {
namespace {

// Joins the rows of a table into one source, assembles it once and compares the complete output
// with text built from the same rows. A row's place in its table is its line number in the source,
// so rows can be added or moved without touching a number. Each row has to cause exactly one
// message, because a second one from the same line would break the comparison.
struct ErrorLine {
    const char* source;
    const char* message;  // the printed line after "t.s: line NNNN: "
};

class DalenErrors : public DalenRun {
protected:
    void runLines(const char* processor, const ErrorLine* lines, std::size_t count) {
        std::string source;
        std::string expected;
        for (std::size_t i = 0; i < count; ++i) {
            // The tab keeps the instruction out of the first column, where a name would stand as a
            // label.
            source += std::string("\t") + lines[i].source + "\n";
            char prefix[48];
            std::snprintf(prefix, sizeof prefix, "t.s: line %04zu: ", i + 1);
            expected += std::string(prefix) + lines[i].message + "\n";
        }
        const RunResult r = assemble(source, {std::string("-p") + processor});
        // The output is compared from its first character, so a change to the banner or its
        // version fails all three tests until this text follows.
        const std::string banner = "Norvane Macro Assembler Version K2.14.\n";
        // One comparison of the whole text also catches messages that are extra, missing or out of
        // order.
        EXPECT_EQ(output(), banner + expected);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.haveObject);
    }
};

// Rows go by rising error number, which makes a gap easy to spot.
const ErrorLine kDalenAErrors[] = {
    {"LD X,100h", "QASM-E0058 Error: Invalid operand"},
    {"ADD A,P0:2", "QASM-E0066 Error: Invalid bank specification"},
    {"ADD A,@D0:0", "QASM-E0067 Error: Invalid addressing mode"},
    {"ADD A,200h", "QASM-E0073 Error: Operand out of range"},
    {"LD P0:0,#256", "QASM-E0074 Error: Effective address operand out of range"},
    {"LD X,#1.5", "QASM-E0083 Error: Fixed-point number '1.500000' is out of range [-1.0,1.0)"},
    {"MPYA 5", "QASM-E0087 Error: Expected a hardware register operand"},
    {"ABS X", "QASM-E0095 Error: Expected hardware register A operand"},
    {"ADD A,@X", "QASM-E0096 Error: Expected a pointer register operand"},
    {"ADD A,P1", "QASM-E0098 Error: Expected a colon (:)"},
    {"MPYA @P1:1 @P0:0", "QASM-E0099 Error: Expected a comma (,)"},
    {"SUB A,@P0:0-", "QASM-E0106 Error: Expected a LOOP modifier"},
    {"MLD Y,@P0:0,MAYBE", "QASM-E0107 Error: Expected a bank switch modifier (ON or OFF)"},
    {"LD A,@A", "QASM-E0118 Error: Destination register cannot be A"},
    {"LD P,X", "QASM-E0119 Error: Destination register cannot be P"},
    {"MPYA A,@P0:0", "QASM-E0120 Error: First operand cannot be register A"},
    {"MLD X,@P0:0", "QASM-E0121 Error: First operand cannot be register X"},
    {"MLD @P0:0,@P1:0", "QASM-E0123 Error: First operand must be a bank 1 register"},
    {"MPYA Y,@P0:1", "QASM-E0124 Error: Second operand must be a bank 0 register"},
    {"LD EXT1,EXT2", "QASM-E0125 Error: Source and destination cannot both be EXTn"},
    {"LD SR,SR", "QASM-E0126 Error: Source and destination cannot both be SR"},
    {"LD X,X", "QASM-E0127 Error: Source and destination cannot both be X"},
};

// Mirrix needs its own table because the same statement can fail differently: LD P,X is error 119
// on DalenA and 133 here. The 1.0 row sits right on the bound, which the range excludes.
const ErrorLine kMirrixErrors[] = {
    {"ADD A,@PAR0", "QASM-E0005 Error: Syntax error"},
    {"CP AL,#1", "QASM-E0058 Error: Invalid operand"},
    {"CP A,P0:2", "QASM-E0066 Error: Invalid bank specification"},
    {"CLR #1", "QASM-E0067 Error: Invalid addressing mode"},
    {"SLL A,2", "QASM-E0073 Error: Operand out of range"},
    {"JP $+40000", "QASM-E0074 Error: Effective address operand out of range"},
    {"ADD A,#1.0", "QASM-E0083 Error: Fixed-point number '1.000000' is out of range [-1.0,1.0)"},
    {"MPYA A,X", "QASM-E0087 Error: Expected a hardware register operand"},
    {"ABS X", "QASM-E0095 Error: Expected hardware register A operand"},
    {"ADD A,@X", "QASM-E0096 Error: Expected a pointer register operand"},
    {"ADD A,P0", "QASM-E0098 Error: Expected a colon (:)"},
    {"CP A,P0:1.5", "QASM-E0110 Error: Expected an absolute integer expression"},
    {"MPYA X,@P0:0", "QASM-E0121 Error: First operand cannot be register X"},
    {"MPYA Y,@P0:0", "QASM-E0122 Error: First operand cannot be register Y"},
    {"MPYA @P0:0,@P1:0", "QASM-E0123 Error: First operand must be a bank 1 register"},
    {"MPYA A,@P0:1", "QASM-E0124 Error: Second operand must be a bank 0 register"},
    {"ADD c,A,@P0:0", "QASM-E0132 Error: Condition code 'c' not legal in this context"},
    {"LD P,X", "QASM-E0133 Error: Register 'P' not legal in this context"},
    {"MOVE @P0:1,@P1:1", "QASM-E0134 Error: Source and destination cannot be the same bank"},
};

// The DalenF case table has the first ten statements too, but checks only their numbers; here the
// wording counts. The two parenthesis errors are checked only here.
const ErrorLine kDalenFErrors[] = {
    {"LD PC,X", "QASM-E0058 Error: Invalid operand"},
    {"LD X,P1:2", "QASM-E0066 Error: Invalid bank specification"},
    {"ADD A,X", "QASM-E0067 Error: Invalid addressing mode"},
    {"IMSK #8", "QASM-E0073 Error: Operand out of range"},
    {"ADD AH,#1.0", "QASM-E0083 Error: Fixed-point number '1.000000' is out of range [-1.0,1.0)"},
    {"ABS X", "QASM-E0095 Error: Expected hardware register A operand"},
    {"LD @X,Y", "QASM-E0096 Error: Expected a pointer register operand"},
    {"LDXS X,100h", "QASM-E0097 Error: Expected immediate address mode"},
    {"LD X,P1 0", "QASM-E0098 Error: Expected a colon (:)"},
    {"ABS eq A", "QASM-E0099 Error: Expected a comma (,)"},
    {"STXS #4 FP),X", "QASM-E0103 Error: Expected a left parenthesis"},
    {"STXS #4(FP X", "QASM-E0104 Error: Expected a right parenthesis"},
};

// std::size takes the count from the table, so a new row is run without any change here.
TEST_F(DalenErrors, DalenA) { runLines("DalenA", kDalenAErrors, std::size(kDalenAErrors)); }
TEST_F(DalenErrors, Mirrix) { runLines("Mirrix", kMirrixErrors, std::size(kMirrixErrors)); }
TEST_F(DalenErrors, DalenF) { runLines("DalenF", kDalenFErrors, std::size(kDalenFErrors)); }

}  // namespace
}  // namespace dalentest
