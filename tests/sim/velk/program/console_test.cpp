// Console transcripts: a script of input lines in, the exact console text out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/scratch_folder.h"
#include "sim/velk/program/sim_fixture.h"

namespace velk::test {
namespace {

// Printed before each command is read, so a transcript is this text repeated with each command's
// output in between. Typed input is not echoed and never shows in it.
const std::string kPrompt = "\n\n\t\t\t\t Velk/VelkPlus Simulator \n\n\n\nEnter the Command(H/h for Help) :-";
const std::string kQuit = "\n\n\t Quit The Simulator......ok!\n\n";

// MenuLoop returns at Q or when the input runs out, so the whole script has been used before the
// text is compared.
std::string RunScript(ScriptedSim& s) {
    s.sim.MenuLoop();
    return s.Text();
}

TEST(VelkConsole, Breakpoints) {
    // Sets 1A0 with a skip count of 2, then tries G (not hex), 10000 (above FFFF) and 100 with a
    // count of 10000, and sets 20. E lists, C clears one address and K clears all.
    ScriptedSim s("B\n1A0\n2\nB\nG\nB\n10000\nB\n100\n10000\nB\n20\n0\nE\nC\n1A0\nC\n55\nK\nK\nQ\n");
    const std::string set = "\n\n\tSet Break Points \n\n\n\tBreak Point Address ( in hex 0x0000 - 0xffff): ";
    const std::string count = "\n\n\tEnter the Number of times to skip before Stop (in hex  0x0000 - 0xffff)\t:";
    const std::string clear = "\n\n\tClear Break Points \n\n\n\tBreak Point Address ( in hex 0x0000 - 0xffff) :";
    // The list shows 20 before 1A0, the newest first. 100 is missing because a refused count drops
    // the whole breakpoint, and a refused address ends the command before the count is asked for.
    EXPECT_EQ(RunScript(s), kPrompt + set + count +
                          kPrompt + set + "\nERROR : Invalid Address " +
                          kPrompt + set + "\nERROR : breakpoint address out of range" +
                          kPrompt + set + count + "\nERROR : Count value is out of range" +
                          kPrompt + set + count +
                          kPrompt + "\n\tBreakPoint Address = 0x20\n\tBreakPoint Address = 0x1a0\n" +
                          kPrompt + clear +
                          kPrompt + clear + "\n\nERROR : Sorry. Could not find the breakpoint" +
                          kPrompt + "\n\tAll BreakPoints are Deleted" +
                          kPrompt + "\n\tNo BreakPoints are set" + kPrompt + kQuit);
}

TEST(VelkConsole, MemoryCommands) {
    // Numbers are read as hex, so the D command with FC and 10 shows sixteen bytes, four to a row.
    // F at FFFF with 2 bytes and D at FFF0 with 20 both run past FFFF and are refused; F stops
    // there without asking for the value.
    ScriptedSim s("M\n0\n12\nM\n10000\nM\n20\n100\nF\n100\n8\nAA\nF\nFFFF\n2\nD\nFC\n10\nD\nFFF0\n20\nD\nFFFE\n1\nQ\n");
    const std::string alter = "\n\t\t Alter Memory \n\n\tMemory Address to be altered ( in hex 0x0000 - 0xffff)\t: ";
    const std::string value = "\n\tNew Value ( in hex 0x00 - 0xff ) : ";
    const std::string fill = "\n\t\tFill Memory\n\n\tMemory Address ( in hex 0x0000 - 0xffff)\t: ";
    const std::string fillCount = "\n\n\tNumber of Bytes (in hex 0x0000 - 0xffff)\t: ";
    const std::string fillValue = "\n\n\tValue to Fill (in hex 0x00 - 0xff )\t: ";
    const std::string show = "\n\n\tStarting Memory Address ( in hex 0x0000 - 0xFFFF) : ";
    const std::string showCount = "\n\n\tNumber of Bytes (in hex 0x0000 - 0xFFFF)\t:";
    // The last dump asks for one byte at FFFE but prints a full row, which wraps past FFFF: its
    // third byte is address 0000, where the first command stored 12.
    EXPECT_EQ(RunScript(s), kPrompt + alter + value +
                          kPrompt + alter + "\nERROR : Invalid Address. Address is out of range" +
                          kPrompt + alter + value + "\nERROR : Invalid Data. Data is out of range" +
                          kPrompt + fill + fillCount + fillValue +
                          kPrompt + fill + fillCount + "\nERROR : Invalid Address. Address is out of range." +
                          kPrompt + show + showCount +
                          "\n\t00FC :  FF  FF  FF  FF\n\t0100 :  AA  AA  AA  AA"
                          "\n\t0104 :  AA  AA  AA  AA\n\t0108 :  FF  FF  FF  FF" +
                          kPrompt + show + showCount + "\nERROR : Invalid memory address. address is out of range." +
                          kPrompt + show + showCount + "\n\tFFFE :  FF  FF  12  FF" + kPrompt + kQuit);
    EXPECT_EQ(s.sim.Core().ProgramMemory()[0], 0x12);
    // 100 does not fit a byte and is refused, not cut down to 00, so the memory keeps its FF.
    EXPECT_EQ(s.sim.Core().ProgramMemory()[0x20], 0xFF);
}

TEST(VelkConsole, ChipSettingsVersionPcAndReset) {
    // Z is no choice in the family menu, so the menu is shown again; the lower-case a then picks
    // Velk. W prints that family's settings.
    ScriptedSim s("I\nZ\na\nW\nP\n1234\nV\nX\nP\nxyz\nQ\n");
    const std::string choose = "\nA. Velk\nB. Velk Plus\nC. Exit\n\nEnter Your Choice :";
    EXPECT_EQ(RunScript(s), kPrompt + "\n\tChip Family Selection\n" + choose + "\nInvalid Option.\n\n" + choose +
                          kPrompt +
                          "\n\tReset Address  : 000C\n\tRom Size       : FFFF\n\tRom Start      : 0000"
                          "\n\tRam Size       : FFFF\n\tRam Start      : 1000\n\tReg file size  : 0FFF"
                          "\n\tReg file start : 0000\n\tChip ID        : Velk" +
                          kPrompt + "\n\t\tNew PC ( in hex 0x0000 - 0xffff ) : " +
                          kPrompt + "\n\n\t\t Velk/VelkPlus Simulator 1.5Ad" +
                          kPrompt + "\n\tThe Simulator is Reset" +
                          kPrompt + "\n\t\tNew PC ( in hex 0x0000 - 0xffff ) : \nERROR : Invalid Address " +
                          kPrompt + kQuit);
    // P set 1234, and X brought the PC back to Velk's reset address 000C. The refused "xyz"
    // afterwards left it alone.
    EXPECT_EQ(s.sim.Core().Pc(), 0x0C);
}

TEST(VelkConsole, AlterRegisterAndInvalidOption) {
    // The bad register address ends the command before the value is asked for. An empty line
    // counts as an invalid option, just like Z.
    ScriptedSim s("A\n30\n5A\nA\n100\nA\n30\n1FF\nZ\n\nQ\n");
    const std::string title = "\n\n\tAlter Register Contents\n\n\tLogical Register Address ( in hex 0x00 - 0xff ) : ";
    const std::string value = "\n\tValue to be stored ( in hex ( 0x00 - 0xff )\t) :";
    EXPECT_EQ(RunScript(s), kPrompt + title + value +
                          kPrompt + title + "\nERROR : Invalid register address" +
                          kPrompt + title + value + "\nERROR : Invalid Data" +
                          kPrompt + "\n\n\tInvalid Option Entered\n" +
                          kPrompt + "\n\n\tInvalid Option Entered\n" + kPrompt + kQuit);
    // 1FF was refused and not cut down to FF, so the first value is still there.
    EXPECT_EQ(s.sim.Core().RegisterFile()[0x30], 0x5A);
}

TEST(VelkConsole, LoadRunBreakpointAndFailure) {
    ScratchFolder folder("velkcon");
    // 20: NOP, NOP, HALT; 300: an undefined opcode.
    WriteFile("prog.hex", ":03002000FFFF7F00\n:010300000F00\n:00000001FF\n");
    // The run from 20 stops at 21 before executing it. The run from 21 is not stopped by the
    // breakpoint at its own start and goes on to the HALT. X then resets and also drops the
    // breakpoint, which is why the run from 300 begins with the warning.
    ScriptedSim s("L\nprog\nB\n21\n0\nG\n20\nG\n21\nX\nG\n300\nL\nabsent\nQ\n");
    const std::string load = "\n\n\tLoad Hex File  ( without extension ) : ";
    const std::string set = "\n\n\tSet Break Points \n\n\n\tBreak Point Address ( in hex 0x0000 - 0xffff): "
                            "\n\n\tEnter the Number of times to skip before Stop (in hex  0x0000 - 0xffff)\t:";
    const std::string go = "\n\tGo From ( in hex )\t: ";
    const std::string warn = "\n\nWarning : No BreakPoints Set. ";
    EXPECT_EQ(RunScript(s), kPrompt + load + kPrompt + set +
                          kPrompt + go + "\nBreakpoint Hit at address : 21\n" +
                          kPrompt + go +
                          kPrompt + "\n\tThe Simulator is Reset" +
                          kPrompt + warn + go + "\nError executing instruction. Error Code = 3"
                                         "Error. Invalid operand or invalid instruction. Check the Settings" +
                          kPrompt + load + "\n Error: Could not open the absent.hex file" + kPrompt + kQuit);
    // A failing instruction leaves the PC on itself, not on the address after it.
    EXPECT_EQ(s.sim.Core().Pc(), 0x300);
    EXPECT_EQ(s.sim.Core().Halted(), 0u);  // cleared by X
}

TEST(VelkConsole, EndOfInputEndsQuietly) {
    // The input ends after the breakpoint address, while the count is being asked for. The loop
    // then stops without an error and without the quit text.
    ScriptedSim s("V\nB\n20\n");
    EXPECT_EQ(RunScript(s), kPrompt + "\n\n\t\t Velk/VelkPlus Simulator 1.5Ad" + kPrompt +
                          "\n\n\tSet Break Points \n\n\n\tBreak Point Address ( in hex 0x0000 - 0xffff): "
                          "\n\n\tEnter the Number of times to skip before Stop (in hex  0x0000 - 0xffff)\t:");
}

TEST(VelkConsole, StopRequestEndsARun) {
    ScratchFolder folder("velkcon");
    // The jump is two bytes long, so its offset counts from 22, and FE is -2, which leads back to
    // 20. Only a stop request can end this run.
    ScriptedSim s("M\n20\n8B\nM\n21\nFE\nG\n20\nQ\n");  // JR always to itself
    // Atomic because this thread writes it while the stopper reads it.
    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        // As Ctrl+C would come, until the script has ended: the run's end
        // clears the request, and a request at the prompt ends the next run
        // before its first instruction.
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            StopRequestHandler();
        }
    });
    // Does not return until the script reaches Q, so the stopper has to be running already.
    const std::string text = RunScript(s);
    finished = true;
    stopper.join();
    // Cleared only after the join: until then the thread could still raise one more request, which
    // would end the first run of a later test.
    ClearStopRequest();
    // The menu follows directly on the start address prompt, so a stopped run prints no message of
    // its own.
    EXPECT_NE(text.find("\n\tGo From ( in hex )\t: " + kPrompt + kQuit), std::string::npos);
    // Holds whenever the request arrives, since the loop's only instruction sits at 20 and leads
    // back to it.
    EXPECT_EQ(s.sim.Core().Pc(), 0x20);
}

}  // namespace
}  // namespace velk::test
