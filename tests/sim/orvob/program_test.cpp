// The OrvoBSim program as a user runs it: the plug-in beside the program (never the current
// folder), the modes, and console transcripts of the commands whose texts and widths are OrvoB's.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/scratch_folder.h"
#include "orvobsim_run.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoLibrary =
    "\nComponent does not exist.\nCheck whether the file OrvoBTTimers.so exists in the path.\n"
    "Error in creating the instance\n";

// A copy of the program in bin/ with the plug-in form beside it ("" none, "timers" the real one).
std::string CopyProgram(const std::string& form) {
  fs::create_directories("bin");
  fs::copy_file(ORVOBSIM_PATH, "bin/OrvoBSim");
  if (form == "timers") {
    fs::copy_file(ORVOBT_TIMERS_PATH, "bin/OrvoBTTimers.so");
  } else if (!form.empty()) {
    fs::copy_file(std::string(TEST_PLUGIN_FOLDER) + form + "/OrvoBTTimers.so", "bin/OrvoBTTimers.so");
  }
  return (fs::current_path() / "bin/OrvoBSim").string();
}

TEST(Program, LoadsThePluginFromItsOwnFolderWhateverTheArguments) {
  struct Case {
    const char* form;
    const char* loadOutput;
  };
  const Case cases[] = {
      {"", kNoLibrary},
      {"noexport", "Error in getting the address of the CreateInstance functionError in creating the instance\n"},
      {"noinstance", "Error in creating the instance\n"},
      {"timers", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ScratchFolder folder("orvobsim-load");
    // A library in the current folder is never taken.
    fs::copy_file(ORVOBT_TIMERS_PATH, "OrvoBTTimers.so");
    const std::string program = CopyProgram(c.form);
    SimRun run = RunProgram(program, {"-CLI"}, "v\nx\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string(c.loadOutput) +
                           "\nCommand:>\norvob Simulator Ver. 1.0.2\n\nCommand:>\nExiting the simulator......\n\n");
    // Also before the syntax message and before an IDE-mode refusal.
    run = RunProgram(program, {"5000"});
    EXPECT_EQ(run.out, std::string(c.loadOutput) +
                           "\nInvalid Option\nSyntax is: OrvoBSim -CLI [\"HexFile\"] [\"CommandFile\"]\n");
    EXPECT_EQ(run.exitCode, 0);
    run = RunProgram(program, {"0", "host"});
    EXPECT_EQ(run.out, c.loadOutput);
    EXPECT_EQ(run.exitCode, -1);
  }
}

TEST(Program, PortsOutsideTheTcpRangeAreRefused) {
  ScratchFolder folder("orvobsim-ports");
  // Wrapped, 70000 would listen on 4464 and 65536 on a port of the system's choice.
  for (const char* port : {"0", "65536", "70000", "4294967297", "99999999999999999999", "-1"}) {
    SCOPED_TRACE(port);
    const SimRun run = RunOrvoB({port, "host"});
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.out, "");
  }
}

// A decimal number that does not fit 32 bits is an unrecognised run, as a
// hexadecimal one of nine digits is: each command answers both alike.
TEST(Program, NumbersBeyond32BitsAreUnrecognisedRuns) {
  ScratchFolder folder("orvobsim-numbers");
  const std::string commands[] = {"a 0x100 @", "b @", "c 0x100 0x200 @", "d @ 1", "f 0x100 @ 0x41",
                                  "j @", "k @", "m 0x100 0x200 @", "u 0 @", "w \"A\" @"};
  const auto session = [&commands](const std::string& number) {
    std::string input;
    for (const std::string& command : commands) {
      const size_t at = command.find('@');
      input += command.substr(0, at) + number + command.substr(at + 1) + "\n";
    }
    return input + "x\n";
  };
  const std::string hex = "0x100000000";
  const SimRun hexRun = RunOrvoB({"-CLI"}, session(hex));
  for (const std::string decimal : {"4294967296", "10000000000000000", "99999999999999999999"}) {
    SCOPED_TRACE(decimal);
    const SimRun decimalRun = RunOrvoB({"-CLI"}, session(decimal));
    EXPECT_EQ(decimalRun.exitCode, 0);
    std::string expected = hexRun.out;
    size_t marks = 0;
    for (size_t at = expected.find(hex + ": Unrecognized"); at != std::string::npos;
         at = expected.find(hex + ": Unrecognized", at + decimal.size())) {
      expected.replace(at, hex.size(), decimal);
      ++marks;
    }
    EXPECT_EQ(marks, std::size(commands));
    EXPECT_EQ(decimalRun.out, expected);
  }
}

TEST(Program, ConsoleModesAndFiles) {
  ScratchFolder folder("orvobsim-modes");
  WriteFile("cmds.txt", "v\nx\n");
  SimRun run = RunOrvoB({"-cli", "missing.hex", "cmds.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "\nLoader: Unsupported file type\n");
  EXPECT_EQ(run.out, "\n File Type Not supported\nCommand:>\norvob Simulator Ver. 1.0.2\n\nCommand:>"
                     "\nExiting the simulator......\n\n");
  WriteFile("empty.hex", ":00000001FF\n");
  run = RunOrvoB({"-CLI", "empty.hex", "missing.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "\n could not open the command file");
  // End of input ends the console quietly.
  run = RunOrvoB({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "\nCommand:>");
}

TEST(Program, RegistersByNameWithTheMmuRegisters) {
  ScratchFolder folder("orvobsim-regs");
  const SimRun run = RunOrvoB({"-CLI"},
                              "w \"CBR\" 0x12\np \"CBR\"\np \"CBAR\"\nw \"HL\" 0xBEEF\np \"H\"\np \"HL\"\n"
                              "w \"A\" 0x100\np \"XY\"\nw \"BBR\" 0x34\nz\np all\nr\np \"CBR\"\np \"BBR\"\nx\n");
  EXPECT_EQ(run.exitCode, 0);
  const std::string expected =
      "\nCommand:>"
      "\nCommand:>\nCBR: 12\n"
      "\nCommand:>\nCBAR: f0\n"  // reset at start
      "\nCommand:>"
      "\nCommand:>\nH: be\n"
      "\nCommand:>\nHL: beef\n"
      "\nCommand:>\nValue too large to fit into Target Register"
      "\nCommand:>\nRegister Not Known To the Simulator\n"
      "\nCommand:>"
      "\nCommand:>"  // zero all registers: the pairs, IX, IY, PC and SP
      "\nCommand:>AF   =  0000\tBC   =  0000\tDE   =  0000\tHL   =  0000\t\n"
      "IX   =  0000\tIY   =  0000\tPC   =  0000\tSP   =  0000\n"
      "\nCommand:>"  // reset clears CBR and BBR
      "\nCommand:>\nCBR: 00\n"
      "\nCommand:>\nBBR: 00\n"
      "\nCommand:>\nExiting the simulator......\n\n";
  EXPECT_EQ(run.out, expected);
}

TEST(Program, MemoryCommandsTakePhysicalAddresses) {
  ScratchFolder folder("orvobsim-memory");
  // An extended linear address record puts the data at 1:2000h.
  WriteFile("far.hex", HexRecord(0, {0x00, 0x01}, 4) + HexRecord(0x2000, {0xAB, 0x43}) + ":00000001FF\n");
  const SimRun run = RunOrvoB({"-CLI", "far.hex"},
                              "d 0x12000 1\na 0xFFFFF 0x5A\nd 0xFFFF0 1\na 0x100000 1\n"
                              "a 0x100 1\nc 0x100 0x200 2\nf 0x300 2 0x41\nm 0x300 0x1FFFF 2\nc 0x300 0x1FFFF 2\nx\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "linear address 0x   1\n");
  const std::string expected =
      "\nCommand:>\n012000 : AB 43 00 00 00 00 00 00 00 00 00 00 00 00 00 00  .C.. .... .... ...."
      "\nCommand:>"
      "\nCommand:>\n0FFFF0 : 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A  .... .... .... ...Z"
      "\nCommand:>\nCould not Set the memory...\n"
      "\nCommand:>"
      "\nCommand:>\nBlock1\t\t\tBlock2\n0100  01\t:\t0200  00"
      "\nCommand:>"
      "\nCommand:>"
      "\nCommand:>\nBlock1\t\t\tBlock2\nIdentical Blocks"
      "\nCommand:>\nExiting the simulator......\n\n";
  EXPECT_EQ(run.out, expected);
}

TEST(Program, ListShowsSixteenBitAddresses) {
  ScratchFolder folder("orvobsim-list");
  // NOP; LD A,12H; RLC (IX+5); then ED FF, which no row matches.
  WriteFile("code.hex", HexRecord(0x100, {0x00, 0x3E, 0x12, 0xDD, 0xCB, 0x05, 0x06, 0xED, 0xFF}) + ":00000001FF\n");
  const SimRun run = RunOrvoB({"-CLI", "code.hex"}, "u 0x100 4\nx\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "\nCommand:>\n"
            "0100  00\t\t\t\tNOP \n"
            "0101  3E12\t\t\t\tLD A,12H\n"
            "0103  DDCB0506\t\t\tRLC (IX+5)\n"
            "\nError In Stream!\n"
            "\nCommand:>\nExiting the simulator......\n\n");
}

}  // namespace
}  // namespace simtest
