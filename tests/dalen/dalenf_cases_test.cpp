// Every DalenF row and operand form assembled alone through the core: the
// words and messages each line must give, the decoder suffixes with their
// warnings in the order S, N, Z, C, P, W.
#include "dalen/dalenrun.h"

namespace dalentest {
namespace {

// Each row becomes a one-line program that runCases assembles by itself, comparing the words left
// in .text and the message numbers with the row. Rows with an error still name words, since the
// image is checked even when no object is written: JP 10000h keeps its first word 4D00, has 0000
// for the refused operand and gives E73. An empty words string means the statement left nothing,
// as for NOP.c. The two tests after the table run check what these rows leave out: the letters
// inside the warnings, and an immediate whose symbol is defined after its use.
const WordCase kDalenFCases[] = {
    // No operand.
    {"CCF", "9402", ""}, {"CGIEF", "9404", ""}, {"COPF", "9408", ""}, {"CSM", "940C", ""}, {"MPY", "5600", ""},
    {"NOP", "0000", ""}, {"RET", "0065", ""}, {"RETD", "0165", ""}, {"RETT", "4065", ""}, {"SCF", "9403", ""},
    {"SGIEF", "9405", ""}, {"SOPF", "9409", ""}, {"SSM", "940D", ""},
    // Optional condition; the default code is 10h. Every condition once.
    {"HLTSW", "4F00", ""}, {"HLTSW z", "4F50", ""}, {"TRAP", "4F01", ""},
    {"TRAP c", "4F41", ""}, {"TRAP eq", "4F51", ""}, {"TRAP f", "4E01", ""}, {"TRAP ge", "4E81", ""},
    {"TRAP gt", "4E91", ""}, {"TRAP le", "4F91", ""}, {"TRAP lt", "4F81", ""}, {"TRAP mi", "4F71", ""},
    {"TRAP nc", "4E41", ""}, {"TRAP ne", "4E51", ""}, {"TRAP nov", "4E61", ""}, {"TRAP nu0", "4E21", ""},
    {"TRAP nu1", "4E31", ""}, {"TRAP nz", "4E51", ""}, {"TRAP ov", "4F61", ""}, {"TRAP plus", "4E71", ""},
    {"TRAP t", "4F01", ""}, {"TRAP u0", "4F21", ""}, {"TRAP u1", "4F31", ""}, {"TRAP ug", "4EA1", ""},
    {"TRAP ule", "4FA1", ""},
    // [condition ","] A or AH.
    {"ABS A", "910F", ""}, {"ABS AH", "9107", ""}, {"ABS eq,A", "915F", ""}, {"DEC A", "910D", ""},
    {"INC A", "910C", ""}, {"RLCC AH", "9101", ""}, {"RND A", "910E", ""}, {"RRCC A", "9108", ""},
    {"SLLCC A", "910B", ""}, {"SRACC A", "910A", ""}, {"ABS X", "9107", "E95"}, {"ABS eq A", "9157", "E99"},
    // Branches: the n suffix, the condition, the program value.
    {"JP 1234h", "4D00 1234", ""}, {"JP c,1234h", "4D40 1234", ""}, {"JP.n 1234h", "4D08 1234", ""},
    {"CALL nc,1234h", "4840 1234", ""}, {"DBC 1234h", "4D01 1234", ""}, {"PBMV 1234h", "4801 1234", ""},
    {"JP 10000h", "4D00 0000", "E73"}, {"JP.c 1234h", "4D00 1234", "W12"}, {"PBMV.n 1234h", "", "E57 E86"},
    // Field instructions.
    {"REP", "5900", ""}, {"REP #10", "580A", ""}, {"REP #255", "58FF", ""}, {"REP #256", "5800", "E73"},
    {"REP #-128", "5880", ""}, {"REP #-129", "5800", "E73"}, {"IMSK #7", "9507", ""}, {"IMSK #8", "9500", "E73"},
    {"IMSK #-4", "9504", ""}, {"DREG #3", "950B", ""}, {"DREG", "9508", "E97"},
    // LD to a bus register, to A or P.
    {"LD X,Y", "0012", ""}, {"LD X,#1234h", "0810 1234", ""}, {"LD X,D1:1", "0317", ""}, {"LD AH,100h", "0700", ""},
    {"LD AH,1FFh", "07FF", ""}, {"LD AH,200h", "0600", "E73"}, {"LD X,100h", "0010", "E58"}, {"LD A,P", "0137", ""},
    {"LD P,A", "0173", ""}, {"LD A,X", "0030", "E58"}, {"LD X,PS1", "1314", ""}, {"LD X,PS", "1210", ""},
    {"LD X,P1:0", "1211", ""}, {"LD X,@P1:1+", "031D", ""}, {"LD X,@P0:0-", "0218", ""}, {"LD X,P1:2", "1211", "E66"},
    {"LD X,P1 0", "1211", "E98"}, {"LD PC,X", "0000", "E58"}, {"LDD X,Y", "0100", "E58"}, {"LD #1,X", "0000", "E58"},
    // LD to PS/PT (single and pair), Dn, Pn and through a pointer.
    {"LD PT0,X", "1415", ""}, {"LD PS PT1,X", "151D", ""}, {"LD PS0,#5", "0841 0005", ""}, {"LD PS1,#5", "0941 0005", ""},
    {"LD PS P1:1,#5", "0991 0005", ""}, {"LD PS P1:1,Y", "1529", ""}, {"LD PS X", "0000", "E58"},
    {"LD D1:0,X", "0417", ""}, {"LD D1:1,#5", "0D07 0005", ""}, {"LD D1:0,P0:0", "0407", "E58"},
    {"LD P1:0,X", "1411", ""}, {"LD P1:0,#5", "1905", ""}, {"LD P1:1,#5", "1D05", ""}, {"LD P1:0,#300", "0811 012C", ""},
    {"LD P1:0,#0.5", "0811 4000", ""}, {"LD P2:0,#255", "1AFF", ""}, {"LD P2:0,#256", "0821 0100", ""},
    {"LD @P0:0+,X", "041C", ""}, {"LD @P1:0,#5", "0C01 0005", ""}, {"LD @P0:0,A", "0400", "E58"}, {"LD @X,Y", "0400", "E96"},
    // Arithmetic on A.
    {"ADD A,P", "8107", ""}, {"ADD.c A,P", "8147", ""}, {"CP A,P", "2117", ""}, {"ADC A,P", "8147", ""},
    {"ADD A,X", "8000", "E67"}, {"CP A,X", "2010", "E67"}, {"DIV A,X", "2E01", ""}, {"DIV A,D1:1", "2F47", ""},
    {"DIV A,@P1:0", "2E41", ""}, {"DIV A,P", "2E00", "E67"}, {"DIV.p A,X", "2E21", ""}, {"ADD A,#1", "8000", "E58"},
    // Arithmetic on AH: registers.
    {"ADD.zc AH,X", "80C1", ""}, {"ADD AH,X", "8001", ""}, {"CP AH,X", "2011", ""}, {"ADD AH,PS1", "9304", ""},
    {"ADD AH,PS", "8000", "E58"}, {"ADD AH,A", "8000", "E58"}, {"ADD AH,D1:1", "8307", ""}, {"CP AH,D1:0", "2217", ""},
    {"ADD AH,P1:1", "9301", ""}, {"CP AH,P1:0", "3211", ""}, {"NOT AH,PS1", "D3C4", ""},
    // Arithmetic on AH: immediates, short and long.
    {"ADD AH,#5", "9835", ""}, {"ADD AH,#1", "9831", ""}, {"ADD AH,#16", "9830", ""}, {"ADD AH,#17", "8800 0011", ""},
    {"ADD AH,#0", "8800 0000", ""}, {"ADD AH,#-1", "8800 FFFF", ""}, {"ADD AH,#0.5", "8800 4000", ""},
    {"ADD AH,#-1.0", "8800 8000", ""}, {"ADD AH,#1.0", "8800 0000", "E83"}, {"ADD AH,#65536", "8800 0000", "E73"},
    {"ADD.c AH,#5", "8840 0005", ""}, {"ADD.p AH,#5", "9935", ""}, {"ADC AH,#5", "8840 0005", ""},
    {"NEG AH,#5", "2880 0005", ""}, {"NOT AH,#5", "C8C0", "E67"}, {"CP AH,#0", "7800", ""}, {"CP AH,#200", "78C8", ""},
    {"CP AH,#255", "78FF", ""}, {"CP AH,#256", "2810 0100", ""}, {"CP AH,#300", "2810 012C", ""},
    {"CP AH,#-1", "2810 FFFF", ""},
    // Arithmetic on AH: pointers and data addresses.
    {"ADD AH,@P1:0+", "820D", ""}, {"CP AH,@P0:0", "2210", ""}, {"ADD.c AH,@P0:0", "8240", ""},
    {"ADD AH,100h", "8700", ""}, {"ADC AH,100h", "8640", "E67"},
    // Arithmetic on another bus register: a count.
    {"ADD X,#16", "9810", ""}, {"ADD.p X,#3", "9913", ""}, {"ADD X,#1", "9811", ""}, {"ADD X,#0", "9810", "E73"},
    {"ADD X,#17", "9810", "E73"}, {"ADD STACK,#1", "8000", "E58"}, {"ADC X,#1", "9850", "E67"},
    {"ADD P0:0,#1", "8000", "E58"},
    // Suffix letters the instruction does not take.
    {"ADD.wpcz X,#1", "9911", "W12 W12 W12"}, {"ADD.s A,P", "8107", "W12"}, {"ADD.zcpw AH,X", "80F1", ""},
    {"ADD.n A,P", "8107", "W12"}, {"NOP.c", "", "E57 E86"}, {"ADD.cc A,P", "", "E57 E86"},
    // CLR and EXP.
    {"CLR A", "A187", ""}, {"CLR X", "A187", "E67"}, {"EXP X", "6E01", ""}, {"EXP @P0:1", "6F40", ""},
    {"EXP D1:0", "6E47", ""}, {"EXP PT1", "7F05", ""}, {"EXP PS", "6E00", "E58"}, {"EXP.w X", "6E11", ""},
    {"EXP.c X", "6E01", "W12"}, {"EXP PDR", "6E00", "E58"}, {"EXP A", "6E00", "E67"},
    // Conditional loads.
    {"LDCC eq,X", "D551", ""}, {"LDCC AH", "D503", "E67"}, {"LDCC X", "D501", ""}, {"LDCC A", "D503", ""},
    {"LDUCC nz,Y", "D652", ""}, {"LDCC STACK", "D505", "E67"}, {"LDCC D0", "D503", "E67"},
    // LEA.
    {"LEA SP,#-4", "2CFC", ""}, {"LEA MAR,#5", "2D05", ""}, {"LEA PT0,#0", "EC00", ""}, {"LEA PT1,#1", "ED01", ""},
    {"LEA P1:1,#127", "AD7F", ""}, {"LEA P0:0,#-128", "8C80", ""}, {"LEA SP,#128", "2C00", "E73"},
    {"LEA X,#1", "0C00", "E67"},
    // Register-file transfers.
    {"LDAE X", "9A21", ""}, {"LDAE STACK", "9A25", ""}, {"LDAE PC", "9A26", "E67"}, {"LDAE D1:1", "9B67", ""},
    {"LDAE #1", "9A20", "E67"}, {"LDCR X", "5B21", ""}, {"LDCR #5", "5A05", ""}, {"LDCR #256", "5A00", "E73"},
    {"LDAE @P1:0", "9A61", ""}, {"LDCR D0:0", "5B23", "E67"}, {"LDRC MDR", "DA28", ""}, {"RDAE Y", "BA22", ""},
    {"RDCR STACK", "7A25", ""}, {"RDRC PDR", "FA2C", ""}, {"LDCR Y", "5B22", ""}, {"LDAE A", "9A23", "E67"},
    // Rotate and mask forms.
    {"SLLI A,X,#3", "6901 7C63", ""}, {"SRLI A,X,#3", "6901 701D", ""}, {"SRLI A,X,#0", "6901 7C00", ""},
    {"SRLI A,X,#31", "6901 0001", ""}, {"RLIMRG X,Y,#1,#2,#3", "7412 0C41", ""},
    {"RLIMSK A,@P0:0,#1,#2,#3", "6C00 0C41", ""}, {"RLMSK A,X", "6101", ""}, {"RLMSK A,@P1:0", "6201", ""},
    {"RLMSK A,D1:1", "6307", ""}, {"RLMRG X,@P0:0", "7210", ""}, {"RLMRG A,@P0:0", "7130", "E58"},
    {"RLMRG X,A", "7013", "E58"}, {"SLLI X,Y,#1", "6800 0000", "E58"}, {"RLMSK.w A,X", "6111", ""},
    {"SLLI A,D1:0,#2", "6C07 7C42", ""}, {"RLMSK A,PH", "6107", "E58"}, {"RLIMRG X,Y,#1,#2,#32", "7412 0041", "E73"},
    // Shifts.
    {"SLL A,X", "6141", ""}, {"SLL AH,PH", "6047", ""}, {"SLL A,PH", "6147", "E58"}, {"SRA A,D1:1", "6387", ""},
    {"SRL.w A,P", "61D7", ""}, {"SRL.c A,P", "61C7", "W12"}, {"SRAI A,@P0:0,#2", "6C80 0002", ""},
    {"SRAI A,D1:0,#31", "6C87 001F", ""}, {"SRAI A,X,#1", "6981 0001", ""}, {"SLL X,Y", "6040", "E58"},
    {"SLL P,X", "6040", "E58"}, {"SLL D0,X", "6040", "E67"}, {"SLL AH,A", "6043", "E58"}, {"SLL AH,@P0:0", "6040", "E58"},
    // Multiplier.
    {"MPYA Y,D0:0", "8523", ""}, {"MPYA.s Y,D0:0", "8423", ""}, {"MPYA X,D0:0", "8000", "E58"},
    {"MLD D0:1,@P1:0+", "B73D", ""}, {"MUL Y,@P2:0-", "E52A", ""}, {"MPYS Y,D0:1", "2423", "E66"},
    {"MLD D0:0,@P1:0", "A030", "E66"}, {"MPYA @P0:1+,D2:0", "97CB", ""}, {"MPYA Y,X", "8420", "E58"},
    // Indexed stores and loads.
    {"STXS #4(FP),X", "FD05", ""}, {"STXS #-1(MAR),X", "FE0F", ""}, {"STXS #15(FP),Y", "FD0F", ""},
    {"STXS #16(FP),X", "FC00", "E73"}, {"STXS #1(SP),X", "FC01", "E58"}, {"STXS 100h,X", "FC00", "E97"},
    {"STXI #1000h(SP),X", "10A1 1000", ""}, {"STXI 100h,X", "1101 0100", ""}, {"STXI #5(FP),Y", "1002 0005", ""},
    {"STXI #5(PC),X", "1000 0005", "E58"}, {"LDXI X,#1000h(SP)", "161A 1000", ""}, {"LDXS Y,#2(FP)", "DD22", ""},
    {"LDXS X,100h", "DC10", "E97"}, {"LDXI X,200h", "1710 0200", ""}, {"LDXS PC,#1(FP)", "DC60", "E58"},
    {"STXS #1(FP),PDR", "FD0D", "E58"},
};

// Adds nothing to DalenRun but a suite name; runCases and the binding of the modules are
// inherited. A SetUp added here must call DalenRun::SetUp, which puts the module entries into
// g_staticModuleEntries.
class DalenFCases : public DalenRun {};

// The section is passed because runCases looks in "code" by default, while DalenF statements land
// in .text. The words of a new row can be worked out from its neighbours. A condition code goes
// into the first word shifted left by four bits: TRAP with code 0 is 4E01, so eq, code 15h, adds
// 150h and gives 4F51, and the default 10h gives 4F01. The second word of RLIMRG holds three
// counts of five bits each, the first one lowest: #1,#2,#3 give 1 + 40h + 0C00h = 0C41.
TEST_F(DalenFCases, EveryRowAndOperandForm) { runCases("DalenF", kDalenFCases, std::size(kDalenFCases), "", ".text"); }

// The warning-12 lines name the letters in the order S, N, Z, C, P, W.
TEST_F(DalenFCases, SuffixWarningsNameTheLettersInOrder) {
    // The letters are typed in another order than the warnings use, so typing order can't pass for
    // printing order. ADD with a count takes P, which adds 0100h and turns 9811 into 9911; the
    // other three letters bring one warning 12 each. The table row for this line checks the words
    // and the number of warnings, this test the letters.
    const RunResult r = assemble("\tADD.wpcz X,#1\n", {"-pDalenF"});
    std::vector<std::string> letters;
    // "Decoder " is 8 characters long, so at + 8 is the letter the warning names, and the step of
    // 8 resumes the search there. Without the step, find would return the same place forever.
    for (std::size_t at = 0; (at = output().find("Decoder ", at)) != std::string::npos; at += 8)
        letters.push_back(output().substr(at + 8, 1));
    // The whole vector is compared, so a fourth letter fails too, which shows that P brought no
    // warning. Typing order would have given W, C, Z.
    EXPECT_EQ(letters, (std::vector<std::string>{"Z", "C", "W"}));
}

// A forward-referenced immediate takes the long form in both passes.
TEST_F(DalenFCases, ForwardImmediateIsLongInBothPasses) {
    // The symbol gets its value on the last line, so the first pass meets both immediates without
    // it. The size chosen then has to stand: if the second pass, knowing 5, went back to the short
    // form, each instruction would shrink by a word and later addresses would differ between the
    // passes. Both instructions are tried because each has a short form of its own.
    const RunResult r = assemble("\tCP AH,#five\n\tLD P1:0,#five\nfive\t.equ 5\n", {"-pDalenF"});
    // Neither an error nor a warning may come from the late definition; a symbol that a later line
    // defines is not undefined.
    EXPECT_EQ(r.codes(), "");
    // With a literal 5 these would be the single words 7805 and 1905, as the short rows of the
    // table show (CP AH,#200 is 78C8). The long forms put the value in a word of its own, hence
    // 0005 twice.
    EXPECT_EQ(words(r.image(".text")), "2810 0005 0811 0005");
}

}  // namespace
}  // namespace dalentest
