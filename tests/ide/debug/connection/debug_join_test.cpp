// A debug target of the debug core over a real simulator connection: a sample assembled with
// debug information and linked (counter.s for the Orvo families, the Velk sample for Velk), loaded through the target (reader, download chain, connection),
// a breakpoint set at a source line, a run, and the stop read back as a PC and a source line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "coff/coff.h"
#include "common/scratch_folder.h"
#include "ide/debug/connection/debug_comm_adapter.h"
#include "ide/debug/processor_debuggers.h"
#include "sim_fixture.h"

namespace {

using conntest::kWait;

struct Family {
  const char* name;
  int processorCode;
  const char* qasmProcessor;
  int simRow;  // index into conntest::Sims()
  const char* sample;  // under the samples folder
  uint16_t acceptedId;
  // Source lines dropped from the sample ("|"-separated texts): what the family's assembler does
  // not know, and the ADL mode, which the simulator's reset does not give.
  const char* dropLine;
  // The breakpoint's line: the first holding `text` after the first holding `after`.
  const char* after;
  const char* text;
  // The line the run starts from.
  const char* startText;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The 1-based line of the first line holding the text, after `after` when given.
int LineOf(const std::string& source, const std::string& text, const std::string& after = "") {
  std::istringstream in(source);
  std::string line;
  bool seen = after.empty();
  for (int n = 1; std::getline(in, line); ++n) {
    if (!seen) {
      seen = line.find(after) != std::string::npos;
      continue;
    }
    if (line.find(text) != std::string::npos) return n;
  }
  return 0;
}

// Assembles the sample (lines holding one of dropLine's "|"-separated texts removed) with -g and links it; the .ld path.
std::string BuildSample(const Family& f, std::string& source) {
  std::istringstream in(ReadText(std::string(SAMPLES_DIR) + "/" + f.sample));
  std::string line, dropped;
  source.clear();
  while (std::getline(in, line)) {
    for (std::istringstream names(f.dropLine); !line.empty() && std::getline(names, dropped, '|');)
      if (!dropped.empty() && line.find(dropped) != std::string::npos) line = "";
    source += line + "\n";
  }
  const std::string name = std::filesystem::path(f.sample).stem().string();
  std::ofstream(name + ".s") << source;
  std::string cmd = std::string(QASM_PATH) + " -p" + f.qasmProcessor + " -g -o " + name + ".s > qasm.log 2>&1";
  if (std::system(cmd.c_str()) != 0) return "";
  cmd = std::string(QLINK_PATH) + " -g -o prog " + name + ".o > qlink.log 2>&1";
  if (std::system(cmd.c_str()) != 0) return "";
  return (std::filesystem::current_path() / "prog.ld").string();
}

class DebugJoinTest : public testing::TestWithParam<Family> {
 protected:
  ScratchFolder scratch_{"debugjoin"};
};

TEST_P(DebugJoinTest, BreakAtSourceLineStopsThere) {
  const Family& f = GetParam();
  std::string source;
  const std::string ld = BuildSample(f, source);
  ASSERT_FALSE(ld.empty()) << ReadText("qasm.log") << ReadText("qlink.log");

  targetconn::NrPandexComm comm;
  conntest::Configure(comm, conntest::Sims()[f.simRow], conntest::FreePort());
  ASSERT_NE(comm.StartComm(), 0);
  targetconn::ConnectionDebugHost host(comm, {f.acceptedId});
  auto target = nwb::CreateNorvaneDebugger(f.processorCode, host, std::make_unique<targetconn::DebugCommAdapter>(comm));
  ASSERT_NE(target, nullptr);

  ASSERT_TRUE(target->Load(ld));
  while (comm.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(comm.GetCommStatus(), 0) << "download failed";
  ASSERT_TRUE(target->HasLineInfo());

  const int line = LineOf(source, f.text, f.after);
  ASSERT_GT(line, 0);
  uint32_t address = 0;
  ASSERT_TRUE(target->AddressFromLine(std::filesystem::path(f.sample).filename().string(), line, address));
  uint32_t start = 0;
  ASSERT_TRUE(target->AddressFromLine(std::filesystem::path(f.sample).filename().string(),
                                      LineOf(source, f.startText), start));
  ASSERT_LT(start, address);

  // The downloaded code is in the simulator: the byte at start, read through the adapter, is the
  // linked file's (a load instruction, neither the simulator's cleared memory nor a Velk no-op).
  uint16_t first = 0;
  ASSERT_TRUE(target->ReadMemory(&first, static_cast<uint32_t>(start), 1, targetconn::code::kReadCode));
  EXPECT_NE(first, 0);
  EXPECT_NE(first, 0xFF);

  comm.AddBreakPoint(address);
  ASSERT_NE(comm.SendCommand(targetconn::code::kSetBreakpoint, kWait), 0);
  ASSERT_TRUE(target->WritePC(static_cast<uint32_t>(start)));
  ASSERT_NE(comm.SendCommand(targetconn::code::kGo, kWait), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!comm.HasStoppedInBreakPoint() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(comm.HasStoppedInBreakPoint());
  comm.ClearStopFlags();

  EXPECT_EQ(target->ReadPC(), address);
  std::string file;
  int stopLine = 0;
  ASSERT_TRUE(target->LineFromAddress(target->ReadPC(), file, stopLine));
  EXPECT_EQ(std::filesystem::path(file).filename(), std::filesystem::path(f.sample).filename());
  EXPECT_EQ(stopLine, line);
  comm.StopComm();
}

INSTANTIATE_TEST_SUITE_P(Families, DebugJoinTest,
                         testing::Values(Family{"OrvoN", nwb::kProcessorOrvoN, "OrvoN", 0, "counter.s",
                                                coff::kProcOrvoB, ".assume", "accumulate:", "push    hl", "ld      sp,stack_top"},
                                         Family{"OrvoB", nwb::kProcessorOrvoB, "OrvoB", 1, "counter.s",
                                                coff::kProcOrvoB, "ld.lil|.assume", "accumulate:", "push    hl", "ld      sp,stack_top"},
                                         Family{"Velk", nwb::kProcessorVelk, "Velk", 2, "velk/bcdsum.s",
                                                coff::kProcVelk, "", "start:", "add     r0, r1", "ld      r0, #15h"}),
                         [](const testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
