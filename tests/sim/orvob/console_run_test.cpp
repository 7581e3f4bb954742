// Console transcripts of running programs: the state display after a trace, breakpoints with skip
// counts, step over a call and a return, a stop on undecodable bytes, and Ctrl+C.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/scratch_folder.h"
#include "orvobsim_run.h"

namespace simtest {
namespace {

// The end-of-file record of Intel HEX, which closes each program file written below.
constexpr const char* kEnd = ":00000001FF\n";

// Joins the state display as the console prints it. The parts bring their own line breaks and the
// cycle count ends without one, so the text that follows must start with a newline.
std::string State(const std::string& registers, const std::string& flags, const std::string& instruction,
                  unsigned cycles) {
  return registers + flags + instruction + "Cycle Time " + std::to_string(cycles);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one character after the start of a match, so overlapping matches count too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ConsoleRun, TraceShowsTheStateAndTheNextInstruction) {
  ScratchFolder folder("orvobsim-trace");
  WriteFile("code.hex", HexRecord(0, {0x3E, 0x12, 0x00}) + kEnd);  // LD A,12H; NOP
  // The trace executes LD A,12H: AF becomes 1200, PC moves to 2 and 2 cycles are counted. The
  // instruction shown is the NOP still to be executed.
  const SimRun run = RunOrvoB({"-CLI", "code.hex"}, "t\nx\n");
  EXPECT_EQ(run.exitCode, 0);
  // The whole transcript is compared. Commands are not echoed, so output follows the prompt
  // directly.
  EXPECT_EQ(run.out, "\nCommand:>" +
                         State("AF   =  1200\tBC   =  0000\tDE   =  0000\tHL   =  0000\t\n"
                               "IX   =  0000\tIY   =  0000\tPC   =  0002\tSP   =  0000\n",
                               "S=0  Z=0  H=0  P/V=0  N=0  C=0  \n", "00  : NOP   \n", 2) +
                         "\nCommand:>\nExiting the simulator......\n\n");
}

TEST(ConsoleRun, BreakpointWithSkipCountStopsOnItsThirdArrival) {
  ScratchFolder folder("orvobsim-break");
  // 100: LD B,5; 102: NOP; 103: DJNZ 102; 105: HALT.
  WriteFile("loop.hex", HexRecord(0x100, {0x06, 0x05, 0x00, 0x10, 0xFD, 0x76}) + kEnd);
  // The first arrival at 102 comes from LD B, the next two from taken DJNZs. The third stops
  // before its NOP executes, when B has gone from 5 to 3, hence BC 0300 and 2 + 2 * (1 + 5) = 14
  // cycles.
  const SimRun run = RunOrvoB({"-CLI", "loop.hex"}, "b 0x102 2\nj 0x100\np \"B\"\nls\nx\n");
  EXPECT_EQ(run.exitCode, 0);
  // LD B,n 2 cycles, then twice NOP 1 and a taken DJNZ 3+2.
  EXPECT_EQ(run.out, "\nCommand:>\n Break Point Set at Address 102: ID 1\n"
                     "\nCommand:>Breakpoint reached\nBrk Pt Reached at Address 102\n" +
                         State("AF   =  0000\tBC   =  0300\tDE   =  0000\tHL   =  0000\t\n"
                               "IX   =  0000\tIY   =  0000\tPC   =  0102\tSP   =  0000\n",
                               "S=0  Z=0  H=0  P/V=0  N=0  C=0  \n", "00  : NOP   \n", 14) +
                         "\nCommand:>\nB: 03\n"
                         "\nCommand:>ID: 1 BrkPtAddr: 102\n"
                         "\nCommand:>\nExiting the simulator......\n\n");
}

TEST(ConsoleRun, StepOverRunsACallToItsReturnAddressAndStepsAReturn) {
  ScratchFolder folder("orvobsim-stepover");
  // 200: CALL 210; 203: NOP ... 210: LD A,7; RET.
  WriteFile("call.hex", HexRecord(0x200, {0xCD, 0x10, 0x02, 0x00}) + HexRecord(0x210, {0x3E, 0x07, 0xC9}) + kEnd);
  // The first s starts on the CALL and runs the routine until it is back at 203. The a commands
  // then put the return address 0203 at 7FFE, low byte first, and PC is set to the RET at 212, so
  // the second s meets a return with a known stack.
  const SimRun run = RunOrvoB({"-CLI", "call.hex"},
                              "w \"SP\" 0x8000\nw \"PC\" 0x200\ns\np \"A\"\np \"SP\"\n"
                              "a 0x7FFE 0x03\na 0x7FFF 0x02\nw \"SP\" 0x7FFE\nw \"PC\" 0x212\ns\np \"PC\"\np \"SP\"\nx\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Count(run.out, "Brk Pt Reached at Address 203\n"), 1u) << run.out;
  // A is 7 only if the routine's body ran, and SP is back at 8000 only if its RET popped the
  // address.
  EXPECT_NE(run.out.find("\nA: 07\n\nCommand:>\nSP: 8000\n"), std::string::npos) << run.out;
  // The return is one step: the state follows once, no breakpoint is involved.
  EXPECT_NE(run.out.find("PC   =  0203\tSP   =  8000\n"), std::string::npos) << run.out;
  // The RET took PC to 203 and raised SP by two, from 7FFE to 8000.
  EXPECT_NE(run.out.find("\nPC: 0203\n\nCommand:>\nSP: 8000\n"), std::string::npos) << run.out;
  // Counted without an address, so a breakpoint stop anywhere during the second s would make it
  // two.
  EXPECT_EQ(Count(run.out, "Brk Pt Reached"), 1u);
}

TEST(ConsoleRun, UndecodableBytesStopARunAndAStepChangesNothing) {
  ScratchFolder folder("orvobsim-undecodable");
  WriteFile("bad.hex", HexRecord(0x100, {0x00, 0xED, 0xFF}) + kEnd);  // NOP, then ED FF
  const SimRun run = RunOrvoB({"-CLI", "bad.hex"}, "j 0x100\nt\nx\n");
  EXPECT_EQ(run.exitCode, 0);
  // One string serves both commands. The run executes the NOP, for 1 cycle and PC 101, and stops
  // on ED FF; the trace then fails on the same bytes and must leave PC and the cycle count as they
  // were.
  const std::string state = State("AF   =  0000\tBC   =  0000\tDE   =  0000\tHL   =  0000\t\n"
                                  "IX   =  0000\tIY   =  0000\tPC   =  0101\tSP   =  0000\n",
                                  "S=0  Z=0  H=0  P/V=0  N=0  C=0  \n", "\nerror in the stream!\n", 1);
  EXPECT_EQ(run.out, "\nCommand:>\nUndefined instruction at Address 101\n" + state +
                         "\nCommand:>\nUndefined instruction at Address 101\n" + state +
                         "\nCommand:>\nExiting the simulator......\n\n");
}

TEST(ConsoleRun, CtrlCStopsARunAndTheConsoleGoesOn) {
  ScratchFolder folder("orvobsim-ctrlc");
  // The displacement FE is -2, so the jump at 100 goes from 102 back to itself. PC is therefore
  // 0100 wherever the interrupt lands, which the checks below rely on.
  WriteFile("spin.hex", HexRecord(0x100, {0x18, 0xFE}) + kEnd);  // JR $
  // The commands after j run only if the console survives the interrupt, so the printed PC and the
  // exit text prove that it went on.
  WriteFile("cmds.txt", "j 0x100\np \"PC\"\nx\n");
  // Interrupts until the stop shows (one may come before the run has begun).
  const std::string command = std::string("'") + ORVOBSIM_PATH +
                              "' -CLI spin.hex cmds.txt > out.txt 2>&1 & p=$!; "
                              "for i in $(seq 200); do sleep 0.05; kill -INT $p 2>/dev/null; "
                              "grep -q 'Ctrl+C is pressed' out.txt && break; done; wait $p";
  // The simulator runs in the background while the loop sends an interrupt every 0.05 s, at most
  // 200 times, about ten seconds. The closing wait makes the simulator's exit status that of the
  // shell.
  const int status = std::system(command.c_str());
  // std::system returns a wait status, so the exit code can be read only after WIFEXITED holds.
  // Zero means that the simulator left normally and was not killed by the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string out = ReadFile("out.txt");
  // The state display must follow the Ctrl+C message directly.
  EXPECT_NE(out.find("\nCtrl+C is pressed\nAF   =  "), std::string::npos) << out;
  EXPECT_NE(out.find("PC   =  0100\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\nPC: 0100\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nExiting the simulator......\n\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace simtest
