/*
 * Runs the simulator's command line on small programs and scripted commands, and compares the
 * whole console output with an expected transcript, character for character. A test lists its
 * transcripts; RunTranscripts writes the program, the commands and a spare load file to a scratch
 * folder, starts the simulator and checks exit code and output. The expected text is put together
 * from the prompt, register dump and state helpers, so a change in one of those formats is made in
 * one place. Commands in a transcript build on the state left by the ones before them, so their
 * order matters.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "sim_runner.h"

namespace simtest {
namespace {

// The prompt carries its own leading newline. Two prompts in a row in an expected text therefore
// mean that the command between them printed nothing.
const std::string P = "\nCommand:>";
const std::string kExitText = "\nExiting the simulator......\n\n";
const std::string kLoopError = "\nError in the Command......\n";

// Registers without a parameter are expected to be zero, so a program that changes IX, IY, DE, SPL
// or ADL needs a wider helper. AF is one value with A above the flags: 0x000200 means A is 2 and
// the flag byte is 0.
std::string Dump(uint32_t af, uint32_t bc, uint32_t hl, uint32_t pc, uint32_t sps, uint32_t mb = 0) {
  char text[400];
  std::snprintf(text, sizeof text,
                "\nAF   =  %06X\t    IX   =  000000\t  IY   =  000000\t  ADL  =  0\n"
                "BC   =  %06X\t    DE   =  000000\t  HL   =  %06X\t  MB  =  %02X\n"
                "PC   =  %06X\t    SPL  =  000000\t  SPS  =  %04X\n",
                af, bc, hl, mb, pc, sps);
  return text;
}

// There is no newline after the cycle count; the prompt or message that follows brings its own.
std::string State(const std::string& dump, const std::string& flags, const std::string& instruction, unsigned cycles) {
  return dump + flags + instruction + "Cycle Time " + std::to_string(cycles);
}

const std::string kNoFlags = "S=0  Z=0  H=0  P/V=0  N=0  C=0  \n";

// An empty program still produces a valid load file, and an empty input means that standard input
// ends at once.
struct Transcript {
  const char* name;
  std::vector<uint8_t> program;  // loaded at 0
  std::string commands;
  std::string input;  // standard input after the command file
  std::string out;
};

// The transcripts share one folder and reuse the same file names, so each round overwrites the
// files of the one before. The checks do not abort, so one failing transcript does not hide the
// results of the next.
void RunTranscripts(const std::vector<Transcript>& cases) {
  ScratchFolder folder("orvonsim-console");
  for (const Transcript& t : cases) {
    SCOPED_TRACE(t.name);
    std::string hex;
    // Splits the program into records of at most 16 bytes: 20 bytes would give one record of 16 at
    // address 0 and one of 4 at 0x10. The std::min keeps the last slice inside the vector.
    for (size_t i = 0; i < t.program.size(); i += 16) {
      hex += HexRecord(static_cast<uint32_t>(i),
                       std::vector<uint8_t>(t.program.begin() + i, t.program.begin() + std::min(i + 16, t.program.size())));
    }
    WriteFile("prog.hex", hex + ":00000001FF\n");
    WriteFile("cmds.txt", t.commands);
    // This file is not on the command line; its two bytes at 0x30 reach memory only when a
    // transcript loads it with the l command.
    WriteFile("data.hex", HexRecord(0x30, {0x61, 0x62}) + ":00000001FF\n");
    const SimRun run = RunSim({"-CLI", "prog.hex", "cmds.txt"}, t.input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, t.out);
  }
}

// The values are chosen to show the effect of each step: 0x41 and decimal 66 appear as 41 42, the
// fill puts three 7F bytes at 0x2000, and the move to 0x2001 overwrites the last two, leaving 7F
// 41 42. A compare of zero bytes counts as identical. The last three commands before the exit
// cover missing and surplus arguments.
TEST(ConsoleLanguage, MemoryCommands) {
  RunTranscripts({{"set, show, compare, fill and move",
                   {},
                   "a 0x1000 0x41\n"
                   "a \"mem:\" 0x1001 66\n"
                   "d 0x1000 1\n"
                   "c 0x1000 0x1002 2\n"
                   "f 0x2000 3 0x7F\n"
                   "m 0x1000 0x2001 2\n"
                   "d \"mem:\" 0x2000 1\n"
                   "c 0x100 0x200 0\n"
                   "a\n"
                   "f 0x10\n"
                   "c 0x10 0x20 1 9\n"
                   "x\n",
                   "",
                   P + P + P + "\n001000 : 41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00  AB.. .... .... ...." + P +
                       "\nBlock1\t\t\tBlock2\n00001000  41\t:\t00001002  00\n00001001  42\t:\t00001003  00" + P + P + P +
                       "\n002000 : 7F 41 42 00 00 00 00 00 00 00 00 00 00 00 00 00  .AB. .... .... ...." + P +
                       "\nBlock1\t\t\tBlock2\nIdentical Blocks" + P + "\nAddress is not specified\n" + P +
                       "\nNum of Bytes To be Filled Missing\n" + P + "\nError in the Command\n" + P + kExitText}});
}

// A skip count of 1 lets the first arrival at address 4 pass. BC is 2 then; the loop puts 2 into
// A, jumps back and decrements again, so the stop comes with BC at 1 and A at 2. Deleting ID 1
// does not renumber ID 2, a second breakpoint at the same address is refused, and deleting all is
// silent once but reports an error when none are left.
TEST(ConsoleLanguage, BreakpointsWithSkipCountsAndIds) {
  // LD BC,3; loop: DEC BC; LD A,B; OR C; JR NZ,loop; HALT
  const std::vector<uint8_t> loop = {0x01, 0x03, 0x00, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x76};
  RunTranscripts({{"break, run, list, delete",
                   loop,
                   "b 0x4 1\n"
                   "b 0x4\n"
                   "ls\n"
                   "g\n"
                   "p \"BC\"\n"
                   "b 0x8\n"
                   "lsbreak\n"
                   "k 1\n"
                   "ls\n"
                   "k 7\n"
                   "k all\n"
                   "k all\n"
                   "b\n"
                   "b 0x10 1 2\n"
                   "x\n",
                   "",
                   P + "\n Break Point Set at Address 4: ID 1\n" + P + "\nBreak Point Already Set\n" + P +
                       "ID: 1 BrkPtAddr: 4\n" + P + "\nBreak Point Reached at Address 4" +
                       State(Dump(0x000200, 1, 0, 4, 0), kNoFlags, "78  : LD   A,B\n", 13) + P + "\nBC: 000001\n" + P +
                       "\n Break Point Set at Address 8: ID 2\n" + P + "ID: 1 BrkPtAddr: 4\nID: 2 BrkPtAddr: 8\n" + P + P +
                       "ID: 2 BrkPtAddr: 8\n" + P + "\nBreak Point ID Not Found\n" + P + P + "\nNo Break Points Set\n" + P +
                       "\nError in the command\n" + P + "\nError in the command\n" + P + kExitText}});
}

// A refused write must leave the register alone: 0x100 does not fit into A, which still shows 00,
// while HL takes a full 24-bit value. SP16 appears as SPS in the full dump. The z command clears
// HL and r clears MB, each checked by reading the register back.
TEST(ConsoleLanguage, RegisterCommands) {
  RunTranscripts({{"show, set, reset and zero",
                   {},
                   "w \"A\" 0x100\n"
                   "w \"HL\" 0x123456\n"
                   "p \"HL\"\n"
                   "p \"A\"\n"
                   "w \"SP16\" 0xBEEF\n"
                   "p \"SP16\"\n"
                   "p \"XY\"\n"
                   "w \"XY\" 1\n"
                   "w \"B\"\n"
                   "p all\n"
                   "p \"HL\" 1\n"
                   "z\n"
                   "p \"HL\"\n"
                   "w \"MB\" 0x12\n"
                   "r\n"
                   "p \"MB\"\n"
                   "r 1\n"
                   "x\n",
                   "",
                   P + "\nValue too large to fit into Target Register" + P + P + "\nHL: 123456\n" + P + "\nA: 00\n" + P +
                       P + "\nSP16: beef\n" + P + "\nRegister Not Known To the Simulator\n" + P +
                       "\nRegister Not Known To the Simulator\n" + P + "\n Value to be set not entered\n" + P +
                       Dump(0, 0, 0x123456, 0, 0xBEEF) + P + "\nError in the Show Reg Command\n" + P + P +
                       "\nHL: 000000\n" + P + P + P + "\nMB: 00\n" + P + "\nError in the Command\n" + P + kExitText}});
}

// The list count is in instructions, not bytes: 6 reaches the RET at 0x0C. Stepping over the
// three-byte CALL at 3 stops at 6, after the subroutine has set B to 5 and returned, so SPS is
// back at 0x8000. Going from 6 repeats LD A,1 without resetting the cycle count, which moves from
// 18 to 20.
TEST(ConsoleLanguage, ListTraceStepOverAndGoFrom) {
  // LD SP,8000h; CALL 000Ah; LD A,1; JR $; sub: LD B,5; RET
  const std::vector<uint8_t> program = {0x31, 0x00, 0x80, 0xCD, 0x0A, 0x00, 0x3E, 0x01, 0x18, 0xFE, 0x06, 0x05, 0xC9};
  // Kept in a variable because the step over the call prints this state twice in succession.
  const std::string afterStep = State(Dump(0, 0x000500, 0, 6, 0x8000), kNoFlags, "3E 01  : LD   A,1H\n", 16);
  RunTranscripts({{"list, trace, step over a call, go from",
                   program,
                   "u 0 6\n"
                   "t\n"
                   "s\n"
                   "t\n"
                   "b 0x8\n"
                   "j 0x6\n"
                   "x\n",
                   "",
                   P + "\n000000  310080\t\t\tLD SP,8000H\n000003  CD0A00\t\t\tCALL AH\n000006  3E01\t\t\t\tLD A,1H\n"
                       "000008  18FE\t\t\t\tJR FEH\n00000A  0605\t\t\t\tLD B,5H\n00000C  C9\t\t\t\tRET \n" + P +
                       State(Dump(0, 0, 0, 3, 0x8000), kNoFlags, "CD 0A 00  : CALL   AH\n", 3) + P +
                       "\nBreak Point Reached at Address 6" + afterStep + afterStep + P +
                       State(Dump(0x000100, 0x000500, 0, 8, 0x8000), kNoFlags, "18 FE  : JR   FEH\n", 18) + P +
                       "\n Break Point Set at Address 8: ID 1\n" + P + "\nBreak Point Reached at Address 8" +
                       State(Dump(0x000100, 0x000500, 0, 8, 0x8000), kNoFlags, "18 FE  : JR   FEH\n", 20) + P + kExitText}});
}

// Command words are matched by case and must start the line: a leading space or a capital letter
// makes setmem unrecognised. The number limits are tested on both sides: 4294967295 is accepted
// and stores its low byte FF, while 4294967296 is rejected and 0x1001 stays 00.
// 18446744073709551617 is 2 to the 64th plus 1, so a parser that wrapped round would take it for a
// count of 1.
TEST(ConsoleLanguage, ScannerLoadAndInputHandOver) {
  // Only a transcript that runs x expects the exit text; the first one ends with its input
  // instead. In the hand-over case the x comes from standard input, which shows that the console
  // goes on reading there after EOF. A load needs its file name in quotes, and a missing file is
  // reported without ending the session.
  RunTranscripts({
      {"words out of place and unrecognised runs",
       {},
       " setmem 0x10 1\n"
       "Setmem 0x10 1\n"
       "all\n"
       "e\n"
       "setmem\n"
       "0x12345678901\n"
       "h extra\n"
       "EOF\n",
       "",
       P + "\nsetmem: Unrecognized character sequence" + kLoopError + P + "\nSetmem: Unrecognized character sequence" +
           kLoopError + P + kLoopError + P + kLoopError + P + "\nAddress is not specified\n" + P +
           "\n0x12345678901: Unrecognized character sequence" + kLoopError + P + "\nextra: Unrecognized character sequence" + P},
      {"decimal numbers beyond 32 bits are unrecognised runs",
       {},
       "a 0x1000 4294967295\n"
       "a 0x1001 4294967296\n"
       "a 0x1002 00000000000000000065\n"
       "d 0x1000 1\n"
       "b 10000000000000000\n"
       "d 4294967296 1\n"
       "u 0 4294967296\n"
       "f 0x1000 4294967296 0x41\n"
       "m 0x1000 0x2000 18446744073709551617\n"
       "x\n",
       "",
       // The largest 32-bit value and leading zeros still make numbers.
       P + P + "\n4294967296: Unrecognized character sequence\nValue to be set is not specified\n" + P + P +
           "\n001000 : FF 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00  ..A. .... .... ...." + P +
           "\n10000000000000000: Unrecognized character sequence\nError in the command\n" + P +
           "\n4294967296: Unrecognized character sequence" + kLoopError + P +
           "\n4294967296: Unrecognized character sequence\nError in the command\n" + P +
           "\n4294967296: Unrecognized character sequence\nNum of Bytes To be Filled Missing\n" + kLoopError + P +
           "\n18446744073709551617: Unrecognized character sequence\nNum of Bytes to be Moved Missing\n" + P + kExitText},
      {"EOF hands over to the console",
       {},
       "v\nEOF\n",
       "x\n",
       // The EOF token and the end of its line each give a prompt.
       P + "\nOrvoN Simulator Ver. 1.0.1\n" + P + P + P + kExitText},
      {"load",
       {},
       "l \"data.hex\"\n"
       "d 0x30 1\n"
       "l data.hex\n"
       "l\n"
       "l \"missing.hex\"\n"
       "x\n",
       "",
       P + P + "\n000030 : 61 62 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ab.. .... .... ...." + P +
           "\ndata.hex: Unrecognized character sequence\nError in the file name\n" + P +
           "\nLoad File Name not specified\n" + P + "Failed Loading The File: missing.hex\n" + P + kExitText},
  });
}

}  // namespace
}  // namespace simtest
