// The bundled OrvoB sample (samples/library), assembled by qasm and linked by qlink into a hex
// load file, runs in OrvoBSim to a breakpoint on its routine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "common/scratch_folder.h"
#include "orvobsim_run.h"

namespace simtest {
namespace {

uint32_t SymbolAddress(const std::string& symbols, const std::string& wanted) {
  std::istringstream in(symbols);
  std::string name, kind, address;
  while (in >> name >> kind >> address) {
    if (name == wanted) return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
  }
  ADD_FAILURE() << "no symbol " << wanted;
  return 0;
}

TEST(Sample, AssembledLinkedAndRunToABreakpoint) {
  ScratchFolder folder("orvobsim-sample");
  for (const char* source : {"main", "blink", "delay"}) {
    WriteFile(std::string(source) + ".s", ReadFile(std::string(SAMPLES_PATH) + "/library/" + source + ".s"));
    const std::string assemble = std::string(QASM_PATH) + " -pOrvoB -o " + source + ".s > qasm.out 2>&1";
    ASSERT_EQ(std::system(assemble.c_str()), 0) << ReadFile("qasm.out");
  }
  const std::string link = std::string(QLINK_PATH) + " -q -a -g -o blink main.o blink.o delay.o > qlink.out 2>&1";
  ASSERT_EQ(std::system(link.c_str()), 0) << ReadFile("qlink.out");
  const uint32_t blink = SymbolAddress(ReadFile("blink.sym"), "blink");
  const uint32_t state = blink + 0x15;  // blink's 11 bytes of code, delay's 10, then the data byte
  char commands[128];
  // The second arrival at blink: one toggle of the state byte written out, and a delay, behind.
  std::snprintf(commands, sizeof commands, "b 0x%X 1\ng\np \"SP\"\nd 0x%X 1\nx\n", blink, state);
  WriteFile("run.txt", commands);
  const SimRun run = RunOrvoB({"-CLI", "blink.hex", "run.txt"});
  EXPECT_EQ(run.exitCode, 0);
  char reached[64];
  std::snprintf(reached, sizeof reached, "Brk Pt Reached at Address %X\n", blink);
  EXPECT_NE(run.out.find(reached), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nSP: fefe\n"), std::string::npos) << run.out;  // main's stack with blink's return
  char row[32];
  std::snprintf(row, sizeof row, "\n%06X : 01 ", state);
  EXPECT_NE(run.out.find(row), std::string::npos) << run.out;
}

}  // namespace
}  // namespace simtest
