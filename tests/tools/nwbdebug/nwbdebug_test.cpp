// nwbdebug transcripts: scripts against each family's simulator, answered line by line, and the
// driver's exit codes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/free_port.h"
#include "common/scratch_folder.h"
#include "common/sim_runner.h"

namespace {

using simtest::HexRecord;

using simtest::FreePort;

simtest::SimRun Drive(const std::vector<std::string>& args, const std::string& script) {
  return simtest::RunProgram(NWBDEBUG_PATH, args, script);
}

struct Transcript {
  const char* family;
  const char* simulator;
  const char* machine;
  std::string script;
  std::string answers;
};

class NwbdebugTest : public testing::Test {
 protected:
  ScratchFolder scratch_{"nwbdebug"};
};

TEST_F(NwbdebugTest, SessionsPerFamily) {
  // Two no-operations and a jump back to the first at 1000h; a breakpoint on the second.
  const std::string orvoLoop =
      "send 71 1000 0 0 18 FC\nsend 65 1000 4\nsend 5 1001\nsend 4\nsend 64 1000\nsend 55\nwait 5000\nsend 56\n";
  const std::string orvoAnswers = "ok\nok 0 0 18 FC\nok\nok 1001\nok\nok\nbreak 1001\nok 1001\n";
  const std::string velkLoop =
      "send 71 1000 FF FF 8B FC\nsend 65 1000 4\nsend 5 1001\nsend 4\nsend 64 1000\nsend 55\nwait 5000\nsend 56\n";
  const std::string velkAnswers = "ok\nok FF FF 8B FC\nok\nok 1001\nok\nok\nbreak 1001\nok 1001\n";
  const std::string steps = "send 13\nwait 100\nsend 39\nwait 100\nwait 10\nsend 21\nsend 4\nsend 34\nquit\n";
  const std::string stepAnswers = "ok\nstop 1002\nok\nstop 1000\nrunning\nok\nok\nok 2\nbye\n";
  const std::vector<Transcript> cases = {
      {"OrvoN", "OrvoNSim", "localhost", orvoLoop + steps, orvoAnswers + stepAnswers},
      {"OrvoB", "OrvoBSim", "localhost", orvoLoop + steps, orvoAnswers + stepAnswers},
      {"Velk", "VelkSim", "1", velkLoop + steps, velkAnswers + stepAnswers},
      {"VelkPlus", "VelkSim", "5", velkLoop + steps, velkAnswers + stepAnswers},
  };
  for (const Transcript& t : cases) {
    const simtest::SimRun run = Drive({t.family, t.simulator, std::to_string(FreePort()), t.machine}, t.script);
    EXPECT_EQ(run.exitCode, 0) << t.family << run.err;
    EXPECT_EQ(run.out, t.answers) << t.family;
  }
}

TEST_F(NwbdebugTest, LoadRunAndStopAnEndlessLoop) {
  // 200h: a jump to itself; the rest of the file fills 100h bytes from 300h.
  std::string hex = HexRecord(0x0200, {0x18, 0xFE});
  for (int at = 0; at < 0x100; at += 16) hex += HexRecord(static_cast<uint16_t>(0x300 + at), std::vector<uint8_t>(16, 1));
  simtest::WriteFile("program.hex", hex + ":00000001FF\n");
  simtest::WriteFile("bad.hex", ":0100000001FF\n");
  const std::string script =
      "load program.hex\nsend 65 300 2\nsend 64 200\nsend 55\nwait 50\nsend 56\nsend 12\nwait 100\n"
      "load bad.hex\nload program.ld\nsend 119\nsend 13 zz\nfrobnicate\n";
  const simtest::SimRun run = Drive({"OrvoN", "OrvoNSim", std::to_string(FreePort()), "localhost"}, script);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Check sum: 18h + FEh + 100h ones = 216h; 102h bytes.
  EXPECT_EQ(run.out,
            "ok 216 102\nok 1 1\nok\nok\nrunning\nfailed\nok\nstop 200\n"
            "failed\nfailed\nfailed\nusage: numbers are hexadecimal\nunknown: frobnicate\n");
}

TEST_F(NwbdebugTest, ExitCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  };
  const std::string port = std::to_string(FreePort());
  const std::vector<Case> cases = {
      {"no arguments", {}, 2, ""},
      {"unknown family", {"DalenA", "OrvoNSim", port, "localhost"}, 2, ""},
      {"port not a number", {"OrvoN", "OrvoNSim", "12x", "localhost"}, 2, ""},
      {"port out of range", {"OrvoN", "OrvoNSim", "70000", "localhost"}, 2, ""},
      {"no such simulator", {"OrvoN", "NoSuchSim", port, "localhost"}, 1, "failed\n"},
      {"end of input without quit", {"Velk", "VelkSim", port, "1"}, 0, "ok\n"},
  };
  for (const Case& k : cases) {
    const simtest::SimRun run = Drive(k.args, "send 0\n");
    EXPECT_EQ(run.exitCode, k.exitCode) << k.what;
    EXPECT_EQ(run.out, k.out) << k.what;
  }
}

}  // namespace

namespace {

// The sample as 16-bit code (its ADL line dropped): the simulator's reset leaves that mode, and
// the scripts set no other.
std::string SixteenBitSample() {
  std::ifstream sample(SAMPLES_DIR "/counter.s");
  std::string text, line;
  while (std::getline(sample, line)) text += (line.find(".assume") == std::string::npos ? line : "") + "\n";
  return text;
}

TEST_F(NwbdebugTest, TheAssembledSampleRunsToItsRoutineAndItsEnd) {
  simtest::WriteFile("counter.s", SixteenBitSample());
  const simtest::SimRun assembled = simtest::RunProgram(QASM_PATH, {"-pOrvoN", "-a", "-ocounter.hex", "counter.s"});
  ASSERT_EQ(assembled.exitCode, 0) << assembled.out << assembled.err;
  // accumulate is at 33h, the closing halt loop at 30h; the total (7EAAh) is kept at 3Fh.
  const std::string script =
      "load counter.hex\nsend 5 33\nsend 64 0\nsend 55\nwait 5000\nsend 13\nwait 100\nsend 21\nsend 55\n"
      "wait 200\nsend 12\nwait 100\nsend 65 3F 2\nquit\n";
  const simtest::SimRun run = Drive({"OrvoN", "OrvoNSim", std::to_string(FreePort()), "localhost"}, script);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The stop finds the program in its closing loop: on the halt (30h) or the jump back (31h).
  std::string out = run.out;
  const size_t stop = out.find("stop 3", out.find("running"));
  ASSERT_NE(stop, std::string::npos) << out;
  EXPECT_TRUE(out[stop + 6] == '0' || out[stop + 6] == '1') << out;
  out[stop + 6] = 'X';
  EXPECT_EQ(out, "ok 1793 42\nok\nok\nok\nbreak 33\nok\nstop 34\nok\nok\nrunning\nok\nstop 3X\nok AA 7E\nbye\n");
}

}  // namespace

namespace {

// A module with debug information for two globals: an int and a char.
constexpr const char* kWatchModule =
    "\t.file\t\"watch.c\"\n"
    "\t.data\n"
    "\t.sym\t_g, _g, 4, 2, 16\n"
    "\t.global _g\n"
    "_g:\t.word 1234h\n"
    "\t.sym\t_c, _c, 2, 2, 8\n"
    "\t.global _c\n"
    "_c:\t.byte 41h\n";

// The 1-based number of the first line of the text holding `what` after a line holding `after`.
int LineAfter(const std::string& text, const std::string& after, const std::string& what) {
  std::istringstream in(text);
  std::string line;
  bool seen = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!seen) seen = line.find(after) != std::string::npos;
    else if (line.find(what) != std::string::npos) return n;
  }
  return 0;
}

TEST_F(NwbdebugTest, AnAbsoluteFileWithDebugInformationAnswersLinesAddressesAndWatches) {
  const std::string source = SixteenBitSample();
  simtest::WriteFile("counter.s", source);
  simtest::WriteFile("watch.s", kWatchModule);
  for (const char* module : {"counter.s", "watch.s"}) {
    const simtest::SimRun assembled = simtest::RunProgram(QASM_PATH, {"-pOrvoN", "-g", "-o", module});
    ASSERT_EQ(assembled.exitCode, 0) << assembled.out << assembled.err;
  }
  const simtest::SimRun linked = simtest::RunProgram(QLINK_PATH, {"-g", "-o", "prog", "counter.o", "watch.o"});
  ASSERT_EQ(linked.exitCode, 0) << linked.out << linked.err;

  // accumulate's first instruction (its push) is at 33h.
  const std::string line = std::to_string(LineAfter(source, "accumulate:", "push"));
  const std::string file = (std::filesystem::current_path() / "counter.s").string();
  const std::string script =
      "load prog.ld\naddress counter.s " + line + "\nline 33\nline FFFFFF\naddress counter.s 9999\n"
      "address nosuch.s 10\nsend 5 33\nsend 64 0\nsend 55\nwait 5000\nline 33\n"
      "watch g\nwatch c\nwatch nosuch\nwatch g[\nwatch g+\n"
      "line\nline zz\naddress counter.s\naddress counter.s 0\nwatch\nload nosuch.ld\nquit\n";
  const simtest::SimRun run = Drive({"OrvoN", "OrvoNSim", std::to_string(FreePort()), "localhost"}, script);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The download: the sample's bytes (check sum 1793h, 42h bytes, as from its hex file) and the
  // module's three (34h, 12h, 41h).
  EXPECT_EQ(run.out,
            "ok 181A 45\n33\n" + file + " " + line + "\nnone\nnone\nnone\nok\nok\nok\nbreak 33\n" + file + " " +
                line + "\n"
                "g = 4660 \nc = 65 \n Unknown variable in the expression \n Not an array variable \n"
                " Expression Error \n"
                "usage: line <address>\nusage: numbers are hexadecimal\nusage: address <file> <line>\n"
                "usage: address <file> <line>\nusage: watch <expression>\nfailed\nbye\n");
}

}  // namespace
