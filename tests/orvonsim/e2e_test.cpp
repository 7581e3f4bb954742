// A program assembled by qasm into a hex load file runs to a breakpoint in the simulator, over
// the console and over the link.
#include <gtest/gtest.h>

#include <map>

#include "common/link_client.h"
#include "sim/common/intel_hex.h"
#include "sim_runner.h"

namespace simtest {
namespace {

// Adds B to A while B counts from 10 down to 1, leaving 55, or 37h, in A on reaching `done`.
const char* const kSource =
    "        .global start, done\n"
    "        .text\n"
    "start:\n"
    "        ld      sp,8000h\n"
    "        ld      b,10\n"
    "        xor     a\n"
    "loop:\n"
    "        add     a,b\n"
    "        djnz    loop\n"
    "done:\n"
    "        halt\n"
    "        jr      done\n";

// Assembles the source; the address of `done` from the symbol file.
uint32_t Assemble() {
  // The fixed names land in the current folder, so a caller needs its scratch folder first. The
  // run also leaves sum.hex, which both tests load.
  WriteFile("sum.s", kSource);
  const std::string command = std::string(QASM_PATH) + " -pOrvoN -a -g -osum.hex sum.s > qasm.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::istringstream symbols(ReadFile("sum.sym"));
  std::string name, kind, address;
  while (symbols >> name >> kind >> address) {
    if (name == "done") return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
  }
  // This failure does not stop the test, which goes on with address 0.
  ADD_FAILURE() << "no symbol done";
  return 0;
}

TEST(EndToEnd, AssembledProgramRunsToABreakpointOnTheConsole) {
  ScratchFolder folder("orvonsim-e2e");
  const uint32_t done = Assemble();
  // The breakpoint has to be set before the go command, and A is printed only once the run has
  // stopped there.
  char commands[64];
  std::snprintf(commands, sizeof commands, "b 0x%X\ng\np \"A\"\nx\n", done);
  WriteFile("run.txt", commands);
  const SimRun run = RunSim({"-CLI", "sum.hex", "run.txt"});
  EXPECT_EQ(run.exitCode, 0);
  char reached[64];
  std::snprintf(reached, sizeof reached, "\nBreak Point Reached at Address %X", done);
  EXPECT_NE(run.out.find(reached), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nA: 37\n"), std::string::npos) << run.out;  // 10 + 9 + ... + 1
}

TEST(EndToEnd, AssembledProgramRunsToABreakpointOverTheLink) {
  ScratchFolder folder("orvonsim-e2e-link");
  const uint32_t done = Assemble();
  std::map<uint32_t, uint8_t> image;
  auto loader = sim::IntelHexLoader::Create("sum.hex");
  ASSERT_TRUE(loader);
  // The map sorts the bytes by address, whatever order the records come in.
  ASSERT_EQ(loader->Load([&](uint32_t a, uint8_t b) { return image.emplace(a, b), true; }), sim::HexLoadResult::Loaded);
  ASSERT_FALSE(image.empty());
  LinkClient client;
  ASSERT_TRUE(client.Start(ORVONSIM_PATH, {"machine"}, "sim.out"));
  ASSERT_EQ(client.Handshake(), (Bytes{0x06, 0x0D}));
  const uint32_t first = image.begin()->first;
  // Only the lowest address is sent, so the image must have no gaps. The last byte is the size
  // less one: 12 bytes would go out as 0x0B, and more than 256 would not fit.
  Bytes write = {0, static_cast<uint8_t>(first >> 16), static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first), 0,
                 static_cast<uint8_t>(image.size() - 1)};
  for (const auto& [address, byte] : image) write.push_back(byte);
  EXPECT_EQ(client.Call(8, 0x21, write), (Bytes{0, 0}));
  EXPECT_EQ(client.Call(3, 0x00), (Bytes{0, 0}));
  // Only the low 16 bits of `done` are sent, here and in the expected report, so the program must
  // lie below 0x10000.
  EXPECT_EQ(client.Call(5, 0x00, {0, 0, static_cast<uint8_t>(done >> 8), static_cast<uint8_t>(done)}), (Bytes{0, 0}));
  EXPECT_EQ(client.Call(11, 0x00), (Bytes{0, 0}));
  Bytes report;
  // An empty poll means no report yet. After 200 of them the loop gives up and the comparison
  // below fails.
  for (int i = 0; i < 200 && report.empty(); ++i) report = client.Poll();
  EXPECT_EQ(report, (Bytes{0, 8, static_cast<uint8_t>(done >> 8), static_cast<uint8_t>(done)}));
  const Bytes af = client.Call(9, 0x21, {0, 0, 0, 1});
  // Stops here on a short reply, since the next line reads index 8.
  ASSERT_EQ(af.size(), 10u);
  EXPECT_EQ(af[8], 0x37);  // A
}

}  // namespace
}  // namespace simtest
