// Every Mirrix row and operand form assembled alone through the core: the
// words and messages each line must give.
#include "dalen/dalenrun.h"

namespace dalentest {
namespace {

// A row holds the source line, the words it must give in hex and the error code it must raise. An
// error row can still expect words: SLL A,2 gives 2000 with E73, the count field left clear. A
// condition normally sits in the low four bits, so eq turns ABS A from 2C00 into 2C01. A pointer
// source needs those bits itself, which leaves the condition two bits higher up: eq is 1, and 1 <<
// 7 turns 4610 into 4690, while c is 4, does not fit and draws E132. MPYA @P1:1,@P0:0 gives A041
// and OFF clears bit 0, giving A040.
const WordCase kMirrixCases[] = {
    // No operand.
    {"CCF", "1001", ""}, {"CIEF", "1008", ""}, {"COPF", "1002", ""}, {"NOP", "0000", ""}, {"NOP0", "0000", ""},
    {"NOP1", "FFFF", ""}, {"SCF", "0E01", ""}, {"SIEF", "0E08", ""}, {"SOPF", "0E02", ""},
    // [condition ","] A or AH [",", count]: every condition once.
    {"ABS A", "2C00", ""}, {"NEG AH", "2E00", ""}, {"NORM A", "1600", ""}, {"RL A", "2200", ""}, {"RR A", "2400", ""},
    {"SRL A", "2800", ""}, {"DEC A", "5C00 0100", ""}, {"INC A", "4C00 0100", ""}, {"INC c,A", "4C04 0100", ""},
    {"SLL A,4", "2010", ""}, {"SRA A,4", "2610", ""}, {"SLL A,1", "2000", ""}, {"SLL A,2", "2000", "E73"},
    {"ABS X", "2C00", "E95"}, {"ABS AL", "2C00", "E95"}, {"NORM eq,A", "1600", "E95"},
    {"ABS c,A", "2C04", ""}, {"ABS eq,A", "2C01", ""}, {"NEG f,A", "2E0F", ""}, {"RL ie,A", "2205", ""},
    {"RR mi,A", "2406", ""}, {"ABS nc,A", "2C03", ""}, {"NEG ne,A", "2E02", ""}, {"RL nie,A", "2207", ""},
    {"RR nov,A", "2408", ""}, {"ABS nu0,A", "2C09", ""}, {"NEG nu1,A", "2E0A", ""}, {"RL nz,A", "2202", ""},
    {"RR ov,A", "240B", ""}, {"ABS pl,A", "2C0C", ""}, {"NEG plus,A", "2E0C", ""}, {"RL t,A", "2200", ""},
    {"RR u0,A", "240D", ""}, {"ABS u1,A", "2C0E", ""}, {"NEG uge,A", "2E03", ""}, {"RL ult,A", "2204", ""},
    {"RR z,A", "2401", ""},
    // [condition].
    {"CLAMP", "2A00", ""}, {"RESET", "0600", ""}, {"RET", "0C00", ""}, {"RETI", "0D00", ""}, {"RET eq", "0C01", ""},
    {"RETI f", "0D0F", ""},
    // Relative targets: from the word after the extension.
    {"JP 1234h", "0800 1232", ""}, {"CALL nz,1234h", "0A02 1232", ""}, {"LOOP 1234h", "1400 1232", ""},
    {"JP $", "0800 FFFE", ""},
    // Arithmetic: first operand and register sources.
    {"ADD A,X", "4050", ""}, {"ADD A,Y", "4060", ""}, {"CP A,X", "1C14", ""}, {"ADD AL,X", "4850", ""},
    {"SUB A,FP", "5080", ""}, {"AND A,IOP", "60C0", ""}, {"OR A,PAR1", "70E0", ""}, {"XOR AH,X", "8050", ""},
    {"TEST A,X", "1E14", ""}, {"ADD A,D1", "460A", ""}, {"ADD A,D1:1", "460B", ""}, {"CP A,D2:1", "1D8D", ""},
    {"ADD A,P1:1", "4130", ""}, {"CP A,P0:0", "1C40", ""}, {"ADD A,P0", "4000", "E98"}, {"CP A,P0:1.5", "1C00", "E110"},
    {"CP A,P0:2", "1C00", "E66"}, {"ADD X,#1", "4000", "E58"}, {"ADD P0:0,#1", "4000", "E95"}, {"CP AL,#1", "1C00", "E58"},
    // Addresses and immediates.
    {"ADD A,100h", "4500 0100", ""}, {"CP A,100h", "1D40 0100", ""}, {"ADD A,-1", "4500 0000", "E73"},
    {"ADD A,#0", "4200", ""}, {"ADD A,#5", "4205", ""}, {"ADD A,#511", "43FF", ""}, {"ADD A,#512", "4400 0200", ""},
    {"ADD A,#600", "4400 0258", ""}, {"ADD A,#-1", "4400 FFFF", ""}, {"ADD A,#0.5", "4400 4000", ""},
    {"ADD A,#-1.0", "4400 8000", ""}, {"ADD A,#1.0", "4400 0000", "E83"}, {"ADD A,#65536", "4400 0000", "E73"},
    {"ADD AL,#1", "4A01", ""}, {"CP A,#0", "1C80", ""}, {"CP A,#63", "1CBF", ""}, {"CP A,#64", "1D00 0040", ""},
    {"CP A,#-1", "1D00 FFFF", ""}, {"ADD NZ,A,#5", "4402 0005", ""},
    // Pointer sources, with a condition moved to bits 7-8.
    {"ADD A,@D1:0", "CD4A 4638", ""}, {"ADD A,@D0:1", "CD49 4638", ""}, {"ADD A,@P1:0+", "4632", ""},
    {"ADD A,@P0:1+LOOP", "4621", ""}, {"ADD A,@P2:0+R", "4644", ""}, {"ADD A,@P3:0-", "463E", ""},
    {"ADD A,@P0:0-LOOP", "4628", ""}, {"ADD A,@IOP 3", "4643", ""}, {"ADD A,@PAR1+", "4639", ""},
    {"ADD A,@@P1:1+", "CD23 4638", ""}, {"ADD A,@PAR0", "4000", "E5"}, {"ADD A,@X", "4000", "E96"},
    {"ADD A,@FP 1", "4000", "E96"}, {"ADD eq,A,@P0:0", "4690", ""}, {"ADD nc,A,D1:0", "478A", ""},
    {"ADD c,A,@P0:0", "4610", "E132"}, {"ADD eq,A,X", "4051", ""},
    // Multiplier.
    {"MPYA @P1:1,@P0:0", "A041", ""}, {"MPYA @P1:1+,@P0:0-", "A469", ""}, {"MLD D0:1,D2:0", "910D", ""},
    {"MPYS D2:1,@P3:0", "B187", ""}, {"MLD A,@P0:0", "9800", ""}, {"MLD SR,D1:0", "9ACA", ""},
    {"MPYA P1:0,D0:0", "AC88", ""}, {"MPYA A,@P0:0,ON", "A801", ""}, {"MPYA @P1:1,@P0:0,OFF", "A040", ""},
    {"MPYA X,@P0:0", "A940", "E121"}, {"MPYA Y,@P0:0", "A980", "E122"}, {"MPYA @P0:0,@P1:0", "A001", "E123"},
    {"MPYA D0:0,D1:0", "A101", "E123"}, {"MPYA A,@P0:1", "A800", "E124"}, {"MPYA A,D1:1", "A80A", "E124"},
    {"MPYA A,X", "A800", "E87"}, {"MPYA A,@X", "A800", "E96"}, {"MPYA #1,D0:0", "", "E87"},
    {"MPYA A,@P0:0,MAYBE", "A800", "E107"},
    // LD to a register.
    {"LD X,Y", "C586", ""}, {"LD A,#5", "C0A0 0005", ""}, {"LD X,D1:1", "C50B", ""}, {"LD X,P1:0", "C592", ""},
    {"LD X,100h", "C5B0 0100", ""}, {"LD X,@A", "CD80 C538", ""}, {"LD X,@D1:0", "CD4A C538", ""},
    {"LD X,@P1:0+", "C522", ""}, {"LD X,@FP -1", "C5FF", ""}, {"LD X,@IOP 2", "C542", ""}, {"LD X,@PAR1+", "C539", ""},
    {"LD X,@@P1:0+", "CD22 C538", ""}, {"LD FP,X", "C885", ""}, {"LD P,X", "D800", "E133"},
    // LD to a data pointer, a pointer, a frame slot, through a pointer.
    {"LD D1:0,X", "F50A", ""}, {"LD D0:1,P", "FA09", ""}, {"LD D0:0,#5", "F088 0005", ""},
    {"LD D0:0,100h", "F888 0100", ""}, {"LD D0:0,PL", "D008", "E133"}, {"LD D0:0,D1:0", "D008", "E58"},
    {"LD P1:0,X", "EA14", ""}, {"LD P0:1,P2:0", "E950", ""}, {"LD P1:1,#5", "F380 0005", ""},
    {"LD P0:0,100h", "E8C0 0100", ""}, {"LD P0:0,D0:0", "C800", "E58"},
    {"LD @FP 3,X", "D943", ""}, {"LD @FP 3,#5", "D003 0005", ""}, {"LD @FP 3,100h", "D403 0100", ""},
    {"LD @FP 3,P1:0", "DC83", ""}, {"LD @FP 40,X", "D028", "E73"},
    {"LD @D1:0,X", "CD4A F538", ""}, {"LD @D1:0,#5", "CD4A F0B8 0005", ""}, {"LD @PAR1+,X", "F539", ""},
    {"LD @IOP 7,X", "F547", ""}, {"LD @IOP 8,X", "D040", "E66"}, {"LD @P1:0+,X", "F522", ""}, {"LD @P1:1,Y", "F603", ""},
    {"LD @A,X", "", "E96"}, {"LD #5,X", "", "E58"}, {"LD @@P0:0,X", "", "E96"},
    // LD to an address.
    {"LD 100h,X", "E050 0100", ""}, {"LD 100h,D1:1", "E60B 0100", ""}, {"LD 100h,P1:0", "E120 0100", ""},
    {"LD 100h,@P1:0+", "E622 0100", ""}, {"LD 100h,@FP -2", "E43E 0100", ""}, {"LD 100h,@IOP 1", "E641 0100", ""},
    {"LD 100h,@PAR0+", "E638 0100", ""}, {"LD 100h,@D1:0", "CD4A E638 0100", ""}, {"LD 100h,#5", "C000 0100", "E58"},
    // Single operand.
    {"BRANCH 1234h", "C4A0 1234", ""}, {"CLR X", "1250", ""}, {"CLR eq,X", "1251", ""}, {"CLR D1:1", "138B", ""},
    {"CLR P1:0", "1320", ""}, {"CLR #1", "1200", "E67"}, {"CLRF #5", "1005", ""}, {"CLRF #255", "10FF", ""},
    {"CLRF #256", "1000", "E73"}, {"CLRF #-1", "1000", "E73"}, {"CLRF X", "1000", "E67"}, {"CPI #0", "0200", ""},
    {"SETF #128", "0E80", ""}, {"REP #0", "0480", ""}, {"REP #63", "04BF", ""}, {"REP #64", "0400", "E73"},
    {"REP #-1", "0400", "E73"}, {"REP X", "0414", ""}, {"REP D1:1", "058B", ""}, {"REP @D1:0", "CD4A 05B8", ""},
    {"REP @P1:1+", "05A3", ""}, {"REP @IOP 7", "05C7", ""}, {"REP @PAR0+", "05B8", ""},
    {"REP @@P1:1+LOOP", "0F1E", ""}, {"REP 5", "0400", "E67"}, {"CLR @P0:0", "1200", "E67"}, {"REP @FP 1", "0400", "E96"},
    // MOVE.
    {"MOVE @P0:0,@P1:1", "3003", ""}, {"MOVE @P0:1,@P1:1", "3043", "E134"}, {"MOVE @P0:0+,D1:1", "380B", ""},
    {"MOVE @PAR0+,@P0:1", "3E01", ""}, {"MOVE D1:0,@PAR1+", "32B9", ""}, {"MOVE D0:2,@P0:0", "3200", "E66"},
    {"MOVE X,@P0:0", "3000", "E96"}, {"MOVE 5,@P0:0", "3000", "E5"},
    // PUSH and POP; POP's indirect forms keep POP's own word.
    {"PUSH X", "1814", ""}, {"POP X", "1A14", ""}, {"PUSH SP", "181C", ""}, {"PUSH D1:1", "198B", ""},
    {"PUSH P1:0", "1848", ""}, {"PUSH 100h", "1920 0100", ""}, {"POP 100h", "1B40 0100", ""}, {"PUSH #5", "1945", ""},
    {"PUSH #31", "195F", ""}, {"PUSH #32", "1900 0020", ""}, {"PUSH #-1", "1900 FFFF", ""}, {"POP #1", "1A00", "E67"},
    {"PUSH @A", "CD80 19B8", ""}, {"POP @A", "CD80 1BB8", ""}, {"PUSH @D1:0", "CD4A 19B8", ""},
    {"POP @D1:0", "CD4A 1BB8", ""}, {"PUSH @P1:0+", "19A2", ""}, {"POP @P1:0+", "1BA2", ""}, {"PUSH @FP -1", "18BF", ""},
    {"PUSH @IOP 3", "19C3", ""}, {"PUSH @PAR1+", "19B9", ""}, {"PUSH @@P1:0+", "CD22 19B8", ""},
    {"POP @@P1:0+", "CD22 1BB8", ""},
};

// Adds no state or helpers of its own; assembling, word formatting and the table loop are
// inherited, and the separate type gives these tests their own suite name.
class MirrixCases : public DalenRun {};

// The relative rows rely on a line starting at address 0: JP 1234h expects 1232, the target less
// the two words of the jump itself. Rows at a field's limit guard the choice between short and
// long forms: ADD A,#511 is one word, 43FF, while #512 becomes 4400 0200, and a condition forces
// the long form even for #5. A source such as @D1:0 takes a CD word and then the word of the
// @PAR0+ form: REP @D1:0 is CD4A 05B8, and REP @PAR0+ alone is 05B8. The count comes from the
// array, so added rows are run too.
TEST_F(MirrixCases, EveryRowAndOperandForm) { runCases("Mirrix", kMirrixCases, std::size(kMirrixCases)); }

// A relative target counts from the word after the extension; one too far
// away in the same section is error 74.
TEST_F(MirrixCases, RelativeTargets) {
    // The two jumps take words 0-1 and 4-5 and the NOPs words 2 and 3, which puts l at 4. The
    // first jump refers forward to a label not yet defined and the second back to its own address,
    // so both signs of displacement are covered in one run.
    RunResult r = assemble("\tJP l\n\tNOP\n\tNOP\nl:\tJP l\n", {"-pMirrix"});
    // Both distances fit easily, so neither jump may raise a message; checked before r is reused
    // below.
    EXPECT_EQ(r.codes(), "");
    // First jump: target 4 less 2, the word after its extension, gives 0002. Second jump: 4 less 6
    // gives -2, stored as FFFE. Counting from the jump's own first word instead would give 0004
    // and 0000.
    EXPECT_EQ(words(r.image("code")), "0800 0002 0000 0000 0800 FFFE");
    // After the two-word jump $ is 2, so far is 40002 and the displacement 40002 - 2 = 40000. That
    // is beyond 32767, the largest positive value of a signed 16-bit word, although 40000 would
    // fit an unsigned one; the row fails if the range check ignores the sign.
    r = assemble("\tJP far\nfar\t.equ $+40000\n", {"-pMirrix"});
    // The whole list of codes is compared, so a second message for the same jump would fail here
    // as well.
    EXPECT_EQ(r.codes(), "E74");
    // The message must also make the run fail, so that a build calling the assembler stops instead
    // of going on with a wrong jump.
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace dalentest
