#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "common/free_port.h"
#include "sim_runner.h"

namespace simtest {
namespace {

constexpr const char* kPrompt = "\nCommand:>";
constexpr const char* kSyntax = "\nInvalid Option\nSyntax is: OrvoNSim -CLI [\"HexFile\"] [\"CommandFile\"]\n";
constexpr const char* kExit = "\nExiting the simulator......\n\n";

struct ModeCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  int exitCode;
  std::string out;
  std::string err;
};

TEST(ProgramModes, CommandLineForms) {
  ScratchFolder folder("orvonsim-modes");
  WriteFile("prog.hex", HexRecord(0x0000, {0x3E, 0x42}) + ":00000001FF\n");
  WriteFile("cmds.txt", "v\nx\n");
  const std::string version = "\nOrvoN Simulator Ver. 1.0.1\n";
  const std::vector<ModeCase> cases = {
      {"no argument, input ends", {}, "", 0, kPrompt, ""},
      {"-CLI, commands from standard input", {"-CLI"}, "v\n", 0, std::string(kPrompt) + version + kPrompt, ""},
      {"-cli in any case", {"-cLi"}, "x\n", 0, std::string(kPrompt) + kExit, ""},
      {"one argument that is not -CLI", {"5000"}, "", 0, kSyntax, ""},
      {"three arguments, the first not -CLI", {"a", "b", "c"}, "", 0, kSyntax, ""},
      {"port 0", {"0", "host"}, "", -1, "", ""},
      {"a port that is not a number", {"abc", "host"}, "", -1, "", ""},
      // No TCP port has these numbers: refused, never wrapped onto another port.
      {"port 65536", {"65536", "host"}, "", -1, "", ""},
      {"port 70000", {"70000", "host"}, "", -1, "", ""},
      {"a port beyond 64 bits", {"99999999999999999999", "host"}, "", -1, "", ""},
      {"a negative port", {"-5000", "host"}, "", -1, "", ""},
      {"a hex file that cannot be opened", {"-CLI", "missing.hex"}, "", 0,
       std::string("\n File Type Not supported") + kPrompt, "\nLoader: Unsupported file type\n"},
      {"a command file that cannot be opened", {"-CLI", "prog.hex", "missing.txt"}, "", 0,
       "\n could not open the command file", ""},
      {"hex file and command file", {"-CLI", "prog.hex", "cmds.txt"}, "", 0,
       std::string(kPrompt) + version + kPrompt + kExit, ""},
      {"more arguments are ignored", {"-CLI", "prog.hex", "cmds.txt", "x", "y"}, "", 0,
       std::string(kPrompt) + version + kPrompt + kExit, ""},
      {"a command file without exit hands over to standard input", {"-CLI", "prog.hex", "novexit.txt"}, "v\n", 0,
       std::string(kPrompt) + version + kPrompt + version + kPrompt, ""},
  };
  WriteFile("novexit.txt", "v\n");
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SimRun run = RunSim(c.args, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// IDE mode with no client waits for ever: the runner kills it at its deadline and fails the test,
// and what it printed by then is the banner, its line end and the wait for the connection. The
// deadline leaves the sanitized simulator room to print all that on a machine whose cores are all
// busy (at 1.5 s it once had printed nothing yet).
TEST(ProgramModes, AProgramThatHangsIsKilledAtTheDeadline) {
  ScratchFolder folder("orvonsim-deadline");
  const std::string port = std::to_string(FreePort());
  SimRun run;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(run = RunProgram(ORVONSIM_PATH, {port, "host"}, "", std::chrono::seconds(6)),
                          "was killed");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(run.exitCode, kTimedOut);
  EXPECT_EQ(run.out, "\n\nOrvoN Simulator - NWB Integrated v1.0Ab\n\nGoing to accept connection\n");
}

}  // namespace
}  // namespace simtest
