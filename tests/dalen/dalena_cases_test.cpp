// Every DalenA row and operand form assembled alone through the core: the
// words and messages each line must give.
#include "dalen/dalenrun.h"

namespace dalentest {
namespace {

const WordCase kDalenACases[] = {
    // No operand.
    {"NOP", "0000", ""}, {"RET", "0065", ""}, {"CCF", "9402", ""}, {"CIEF", "9404", ""},
    {"COPF", "9408", ""}, {"SCF", "9403", ""}, {"SIEF", "9405", ""}, {"SOPF", "9409", ""},
    // [condition ","] A: every condition once, the code in bits 4-8.
    {"ABS A", "9007", ""}, {"ABS NC,A", "9047", ""}, {"RL c,A", "9141", ""}, {"INC eq,A", "9154", ""},
    {"ABS ie,A", "9117", ""}, {"NEG mi,A", "9176", ""}, {"DEC ne,A", "9055", ""}, {"RR nie,A", "9010", ""},
    {"SLL nov,A", "9063", ""}, {"SRA nu0,A", "9022", ""}, {"ABS nu1,A", "9037", ""}, {"INC nz,A", "9054", ""},
    {"DEC ov,A", "9165", ""}, {"NEG pl,A", "9076", ""}, {"RL u0,A", "9121", ""}, {"RR u1,A", "9130", ""},
    {"SLL uge,A", "9143", ""}, {"SRA ult,A", "9042", ""}, {"ABS z,A", "9157", ""},
    {"DEC A", "9005", ""}, {"INC A", "9004", ""}, {"NEG A", "9006", ""}, {"RL A", "9001", ""},
    {"RR A", "9000", ""}, {"SLL A", "9003", ""}, {"SRA A", "9002", ""},
    {"ABS X", "9007", "E95"}, {"ABS NC A", "9047", "E99"}, {"ABS A,X", "9007", "W4"},
    // [condition ","] program address, two words.
    {"JP 1234h", "4C00 1234", ""}, {"CALL ie,1234h", "4910 1234", ""}, {"JP c,0", "4D40 0000", ""},
    {"CALL 0FFFFh", "4800 FFFF", ""}, {"JP -1", "4C00 FFFF", ""}, {"JP 10000h", "4C00 0000", "E73"},
    // A "," source.
    {"ADD A,X", "8001", ""}, {"AND A,D3:0", "A20F", ""}, {"ADD A,D1", "8207", ""}, {"ADD A,D1:1", "8307", ""},
    {"ADD A,P2:1", "9302", ""}, {"ADD A,P1", "9201", "E98"}, {"ADD A,P0:2", "9200", "E66"},
    {"CP A,@P0:0", "6200", ""}, {"OR A,@P1:1+", "C305", ""}, {"XOR A,@P2:0+LOOP", "E20E", ""},
    {"SUB A,@P0:0-LOOP", "2208", ""}, {"SUB A,@P0:0-", "2200", "E106"},
    {"ADD A,@D0:0", "8000", "E67"}, {"ADD A,@@P0:0", "8000", "E67"}, {"ADD A,@A", "8000", "E67"},
    {"ADD A,@X", "8000", "E96"}, {"ADD X,Y", "8000", "E95"},
    // Immediates: short in 0..255, long otherwise.
    {"ADD A,#0", "9800", ""}, {"ADD A,#5", "9805", ""}, {"ADD A,#255", "98FF", ""}, {"ADD A,#256", "8800 0100", ""},
    {"ADD A,#300", "8800 012C", ""}, {"ADD A,#-1", "8800 FFFF", ""}, {"ADD A,#65535", "8800 FFFF", ""},
    {"ADD A,#-32768", "8800 8000", ""}, {"ADD A,#65536", "8800 0000", "E73"}, {"ADD A,#-32769", "8800 0000", "E73"},
    {"ADD A,#'A'", "9841", ""}, {"ADD A,#0.5", "8800 4000", ""}, {"ADD A,#-1.0", "8800 8000", ""},
    {"ADD A,#1.0", "8800 0000", "E83"},
    // Direct data address.
    {"ADD A,100h", "8700", ""}, {"SUB A,1FFh", "27FF", ""}, {"ADD A,200h", "8600", "E73"}, {"ADD A,-1", "8600", "E73"},
    // Multiplier: register and pointer, or two pointers.
    {"MPYA Y,@P0:0", "8420", ""}, {"MPYS Y,@P1:0+", "2425", ""}, {"MLD A,@P2:0+LOOP", "A43E", ""},
    {"MLD Y,@P0:0,ON", "A520", ""}, {"MLD Y,@P0:0,OFF", "A420", ""}, {"MLD Y,@P0:0,MAYBE", "A420", "E107"},
    {"MPYA A,@P0:0", "8430", "E120"}, {"MPYA X,@P0:0", "8410", "E121"}, {"MLD X,@P0:0", "A410", "E121"},
    {"MPYA Y,P0:0", "8420", "E58"}, {"MPYA Y,@D0:0", "8420", "E96"}, {"MPYA Y,@P0:1", "8420", "E124"},
    {"MPYA @P1:1,@P0:0", "9710", ""}, {"MLD @P0:1+,@P2:0+LOOP", "B74E", ""},
    {"MPYS @P2:1-LOOP,@P1:0,OFF", "36A1", ""}, {"MPYA @P0:1,@P0:0,ON", "9700", ""},
    {"MLD @P0:0,@P1:0", "B700", "E123"}, {"MPYA @P1:1,@P0:1", "9710", "E124"}, {"MPYA @P1:1 @P0:0", "9710", "E99"},
    {"MPYA @P1:1,P0:0", "9710", "E58"}, {"MPYA D0,@P0:0", "", "E87"}, {"MPYA 5", "", "E87"},
    // LD to a bus register.
    {"LD X,Y", "0012", ""}, {"LD A,X", "0031", ""}, {"LD EXT7,X", "00F1", ""}, {"LD X,D1:1", "0317", ""},
    {"LD Y,P1:0", "1221", ""}, {"LD X,@D2:1", "0B1B", ""}, {"LD X,@@P2:0+", "0A16", ""}, {"LD X,@A", "4A10", ""},
    {"LD A,@A", "0030", "E118"}, {"LD X,#1234h", "0810 1234", ""}, {"LD X,#5", "0810 0005", ""},
    {"LD X,#0.5", "0810 4000", ""}, {"LD X,#-1.0", "0810 8000", ""}, {"LD X,#1.0", "0810 0000", "E83"},
    {"LD A,100h", "0700", ""}, {"LD X,100h", "0010", "E58"}, {"LD A,200h", "0600", "E73"},
    {"LD P,X", "0000", "E119"}, {"LD EXT1,EXT2", "0090", "E125"}, {"LD SR,SR", "0040", "E126"}, {"LD X,X", "0010", "E127"},
    // LD to a data pointer, a pointer register, through a pointer, to memory.
    {"LD D1:1,X", "0517", ""}, {"LD D0:0,#5", "0C03 0005", ""}, {"LD D0:0,@P0:0", "0000", "E87"}, {"LD D0,X", "0000", "E98"},
    {"LD P1:0,X", "1411", ""}, {"LD P2:1,Y", "1522", ""}, {"LD P1:0,#5", "1905", ""}, {"LD P1:1,#5", "1D05", ""},
    {"LD P0:0,#255", "18FF", ""}, {"LD P0:0,#256", "1800", "E74"}, {"LD P0:1,#511", "1CFF", ""}, {"LD P0:1,#512", "1C00", "E74"},
    {"LD @P0:0+,X", "0414", ""}, {"LD @P1:1,#5", "0D01 0005", ""}, {"LD @P0:0,D0", "0000", "E58"},
    {"LD @X,Y", "", "E96"}, {"LD @D0:0,X", "", "E96"}, {"LD #5,X", "", "E58"},
    {"LD 1FFh,A", "0FFF", ""}, {"LD 0,A", "0E00", ""}, {"LD 200h,A", "0E00", "E73"}, {"LD 10h,X", "0E10", "E95"},
    // PUSH and POP.
    {"PUSH X", "0051", ""}, {"PUSH EXT0", "0058", ""}, {"PUSH D1:1", "0357", ""}, {"PUSH P0:1", "1350", ""},
    {"PUSH @D0:1", "0B53", ""}, {"PUSH @P1:0+", "0255", ""}, {"PUSH @@P0:0+LOOP", "0A5C", ""}, {"PUSH @A", "4A50", ""},
    {"PUSH #5", "0850 0005", ""}, {"PUSH #0.5", "0850 4000", ""}, {"PUSH 5", "0050", "E67"},
    {"POP X", "0015", ""}, {"POP A", "0035", ""}, {"POP D1:1", "0557", ""}, {"POP P1:0", "1451", ""},
    {"POP @P0:1+LOOP", "055C", ""}, {"POP #1", "0050", "E67"}, {"POP @D0:0", "0050", "E67"}, {"POP @A", "0050", "E67"},
    {"POP @@P0:0", "0050", "E67"}, {"POP 5", "0050", "E67"},
};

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
