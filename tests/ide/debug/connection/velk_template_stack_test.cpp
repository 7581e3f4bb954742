// The Velk and VelkPlus start-up templates with a main program grown past the stack they set (and
// past the device database's default stack), linked with debug information: run to a breakpoint
// on the simulator the IDE's connection starts, and on the console simulator from its prompt. The
// working registers are the program's in both, and the program bytes are the linked file's.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "coff/coff.h"
#include "common/scratch_folder.h"
#include "ide/debug/connection/debug_comm_adapter.h"
#include "ide/debug/connection/load_image.h"
#include "ide/debug/processor_debuggers.h"
#include "sim_fixture.h"

namespace {

using conntest::kWait;

constexpr int kNops = 0xC0;          // main's body starts beyond them, past the stacks' bytes
constexpr int kLoads = 64;           // then these register loads, one of two bytes each
constexpr uint32_t kWorkingRegisters = 0x10;  // the templates' register pointer

struct Chip {
  const char* name;
  int simRow;  // index into conntest::Sims()
  const char* qasmProcessor;
  int processorCode;
  uint16_t acceptedId;
  const char* startup;  // the template under the templates' folder
  uint32_t reset;
  const char* familyTable;
  // The stack pointer is the pair SPH:SPL (Velk), else SP of one byte (VelkPlus).
  bool stackPair;
};

struct Case {
  Chip chip;
  bool databaseStack;  // main sets the database's default stack before its call
};

void PrintTo(const Case& k, std::ostream* out) { *out << k.chip.name << (k.databaseStack ? ", database stack" : ""); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The chip's "Default Stack" in the shipped device database; -1 when not read.
long DefaultStack(const Chip& c) {
  sqlite3* db = nullptr;
  long stack = -1;
  if (sqlite3_open_v2(NV_SHIPPED_DEVICEDB, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    const std::string sql = std::string("SELECT \"Default Stack\" FROM \"") + c.familyTable + "\" WHERE \"Chip ID\" = ?1";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, c.name, -1, SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW) stack = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return stack;
}

// main calls a body that runs from low addresses to past 100h and loads every working register,
// the last loads giving r3 55h and r7 0AAh; the run ends on `finish`.
std::string MainSource(const Case& k, long stack) {
  std::string s = "        .global main\n        .global finish\n        .text\nmain:\n";
  char line[96];
  if (k.databaseStack && k.chip.stackPair) {
    std::snprintf(line, sizeof line, "        ld      sph,#0%02Xh\n        ld      spl,#0%02Xh\n",
                  static_cast<unsigned>(stack >> 8 & 0xFF), static_cast<unsigned>(stack & 0xFF));
    s += line;
  } else if (k.databaseStack) {
    std::snprintf(line, sizeof line, "        ld      sp,#0%02Xh\n", static_cast<unsigned>(stack & 0xFF));
    s += line;
  }
  s += "        call    body\nfinish:\n        jr      finish\nbody:\n";
  for (int i = 0; i < kNops; ++i) s += "        nop\n";
  for (int i = 0; i < kLoads; ++i) {
    std::snprintf(line, sizeof line, "        ld      r%d,#0%02Xh\n", i % 16, 0x40 + i);
    s += line;
  }
  s += "        ld      r3,#55h\n        ld      r7,#0AAh\n        ret\n";
  return s;
}

// What the body leaves in the sixteen working registers.
std::vector<uint8_t> ExpectedRegisters() {
  std::vector<uint8_t> r(16);
  for (int i = 0; i < kLoads; ++i) r[i % 16] = static_cast<uint8_t>(0x40 + i);
  r[3] = 0x55;
  r[7] = 0xAA;
  return r;
}

bool RunTool(const std::string& command) { return std::system((command + " >> tools.log 2>&1").c_str()) == 0; }

// The template and main assembled with -g and linked at the chip's reset address, with the hex
// file beside the .ld; the .ld's path.
std::string Build(const Case& k, long stack) {
  std::ofstream("startup.s") << ReadText(std::string(TEMPLATES_DIR) + "/" + k.chip.startup);
  std::ofstream("main.s") << MainSource(k, stack);
  char range[64];
  std::snprintf(range, sizeof range, "range ROM 0%Xh:0FFFh\n", k.chip.reset);
  std::ofstream("prog.lnk") << "startup.o\nmain.o\n" << range;
  const std::string qasm = std::string(QASM_PATH) + " -p" + k.chip.qasmProcessor + " -g -o ";
  if (!RunTool(qasm + "startup.s") || !RunTool(qasm + "main.s") || !RunTool(std::string(QLINK_PATH) + " -A -g -o prog prog.lnk"))
    return "";
  return (std::filesystem::current_path() / "prog.ld").string();
}

// The sixteen registers from 10h of the console's last register display ("\n 10 :  xx xx ...").
std::vector<uint8_t> ConsoleRegisters(const std::string& text) {
  const size_t at = text.rfind("\n 10 :  ");
  if (at == std::string::npos) return {};
  std::istringstream row(text.substr(at + 8, 16 * 3));
  std::vector<uint8_t> out;
  for (unsigned v = 0; out.size() < 16 && (row >> std::hex >> v);) out.push_back(static_cast<uint8_t>(v));
  return out;
}

class VelkTemplateStackTest : public testing::TestWithParam<Case> {
 protected:
  ScratchFolder scratch_{"velkstack"};
};

TEST_P(VelkTemplateStackTest, GrownProgramRunsAlikeOnTheIdesSimulatorAndTheConsole) {
  const Case& k = GetParam();
  const long stack = DefaultStack(k.chip);
  ASSERT_GE(stack, 0) << "no default stack for " << k.chip.name;
  const std::string ld = Build(k, stack);
  ASSERT_FALSE(ld.empty()) << ReadText("tools.log");
  targetconn::Image image;
  ASSERT_TRUE(targetconn::ParseIntelHex(ReadText("prog.hex"), image));
  image = targetconn::Normalize(image);
  ASSERT_EQ(image.size(), 1u);
  ASSERT_EQ(image[0].address, k.chip.reset);
  ASSERT_GT(image[0].address + image[0].bytes.size(), 0x120u);  // past EEh and FFh

  // Through the IDE's connection: downloaded by the debug target, reset, run to `finish`.
  targetconn::NrPandexComm comm;
  conntest::Configure(comm, conntest::Sims()[k.chip.simRow], conntest::FreePort());
  ASSERT_NE(comm.StartComm(), 0);
  targetconn::ConnectionDebugHost host(comm, {k.chip.acceptedId});
  auto target =
      nwb::CreateNorvaneDebugger(k.chip.processorCode, host, std::make_unique<targetconn::DebugCommAdapter>(comm));
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(target->Load(ld));
  while (comm.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(comm.GetCommStatus(), 0) << "download failed";
  int finish = 0;
  ASSERT_TRUE(target->GetSymbolInfo("finish", nullptr, nullptr, &finish, nullptr, nullptr, nullptr));
  ASSERT_NE(comm.SendCommand(targetconn::code::kReset, kWait), 0);
  ASSERT_EQ(target->ReadPC(), k.chip.reset);
  comm.AddBreakPoint(static_cast<uint32_t>(finish));
  ASSERT_NE(comm.SendCommand(targetconn::code::kSetBreakpoint, kWait), 0);
  ASSERT_NE(comm.SendCommand(targetconn::code::kGo, kWait), 0);
  // The run ends at the breakpoint, not at an instruction the simulator refused.
  ASSERT_TRUE(conntest::WaitForStop(comm, 20000));
  const int refused = comm.TakeRefusal();
  ASSERT_TRUE(comm.HasStoppedInBreakPoint()) << "refused with error " << refused << " at " << std::hex
                                             << target->ReadPC();
  EXPECT_EQ(target->ReadPC(), static_cast<uint32_t>(finish));
  std::vector<uint16_t> units(16);
  ASSERT_TRUE(target->ReadMemory(units.data(), kWorkingRegisters, 16, targetconn::code::kReadRegisterFile));
  const std::vector<uint8_t> linked(units.begin(), units.end());
  EXPECT_EQ(linked, ExpectedRegisters());
  // Not one program byte written over by the stack.
  const std::vector<uint8_t>& bytes = image[0].bytes;
  for (size_t at = 0; at < bytes.size(); at += 256) {
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(256, bytes.size() - at));
    std::vector<uint16_t> code(n);
    ASSERT_TRUE(target->ReadMemory(code.data(), image[0].address + static_cast<uint32_t>(at), n,
                                   targetconn::code::kReadCode));
    for (uint32_t i = 0; i < n; ++i)
      ASSERT_EQ(code[i], bytes[at + i]) << "program byte at " << std::hex << image[0].address + at + i;
  }
  comm.StopComm();

  // The console simulator: chip chosen, the hex file loaded, a breakpoint at `finish`, run from
  // the reset address, the registers shown.
  char script[160];
  std::snprintf(script, sizeof script, "I\n%s\nL\nprog\nB\n%X\n0\nG\n%X\nR\nQ\n",
                k.chip.simRow == 2 ? "A" : "B", finish, k.chip.reset);
  std::ofstream("console.in") << script;
  ASSERT_EQ(std::system((std::string("'") + VELKSIM_PATH + "' -CLI < console.in > console.out 2>&1").c_str()), 0);
  const std::string console = ReadText("console.out");
  char hit[64];
  std::snprintf(hit, sizeof hit, "Breakpoint Hit at address : %X", finish);
  ASSERT_NE(console.find(hit), std::string::npos) << console;
  EXPECT_EQ(console.find("Error"), std::string::npos) << console;
  EXPECT_EQ(ConsoleRegisters(console), linked) << console;
}

const Chip kVelk{"Velk", 2, "Velk", nwb::kProcessorVelk, coff::kProcVelk, "velk_startup.s", 0x0C, "Velk family", true};
const Chip kVelkPlus{"VelkPlus", 3, "Velk+", nwb::kProcessorVelkPlus, coff::kProcVelkPlus, "velkplus_startup.s", 0x20,
                     "VelkPlus family", false};

INSTANTIATE_TEST_SUITE_P(Templates, VelkTemplateStackTest,
                         testing::Values(Case{kVelk, false}, Case{kVelk, true}, Case{kVelkPlus, false},
                                         Case{kVelkPlus, true}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.chip.name) +
                                  (info.param.databaseStack ? "DatabaseStack" : "TemplateStack");
                         });

}  // namespace
