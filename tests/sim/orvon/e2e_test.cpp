// A program assembled by qasm into a hex load file runs to a breakpoint in the simulator, over
// the console and over the link; so does the bundled sample, assembled to an object and linked
// by qlink.
#include <gtest/gtest.h>

#include <map>

#include "common/link_client.h"
#include "sim/common/intel_hex.h"
#include "sim_runner.h"

namespace simtest {
namespace {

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
  WriteFile("sum.s", kSource);
  const std::string command = std::string(QASM_PATH) + " -pOrvoN -a -g -osum.hex sum.s > qasm.out 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::istringstream symbols(ReadFile("sum.sym"));
  std::string name, kind, address;
  while (symbols >> name >> kind >> address) {
    if (name == "done") return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
  }
  ADD_FAILURE() << "no symbol done";
  return 0;
}

TEST(EndToEnd, AssembledProgramRunsToABreakpointOnTheConsole) {
  ScratchFolder folder("orvonsim-e2e");
  const uint32_t done = Assemble();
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

// The hex file's bytes by address.
std::map<uint32_t, uint8_t> LoadImage(const std::string& file) {
  std::map<uint32_t, uint8_t> image;
  auto loader = sim::IntelHexLoader::Create(file);
  EXPECT_TRUE(loader);
  if (!loader) return image;
  EXPECT_EQ(loader->Load([&](uint32_t a, uint8_t b) { return image.emplace(a, b), true; }), sim::HexLoadResult::Loaded);
  return image;
}

// Writes the image over the link in one block from its lowest address (the image is contiguous).
void ProgramOverTheLink(LinkClient& client, const std::map<uint32_t, uint8_t>& image) {
  const uint32_t first = image.begin()->first;
  ASSERT_EQ(image.rbegin()->first - first + 1, image.size());
  Bytes write = {0, static_cast<uint8_t>(first >> 16), static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first), 0,
                 static_cast<uint8_t>(image.size() - 1)};
  for (const auto& [address, byte] : image) write.push_back(byte);
  EXPECT_EQ(client.Call(8, 0x21, write), (Bytes{0, 0}));
}

// Starts the simulator on the link, writes the image, sets a breakpoint at `done`, runs and
// polls until the stop report names it.
// An ADL program gets that mode after the reset (the mode byte's bit 0), as the IDE's reset gives it.
void RunOverTheLinkToBreakpoint(LinkClient& client, const std::map<uint32_t, uint8_t>& image, uint32_t done,
                                bool adl = false) {
  ASSERT_TRUE(client.Start(ORVONSIM_PATH, {"machine"}, "sim.out"));
  ASSERT_EQ(client.Handshake(), (Bytes{0x06, 0x0D}));
  ProgramOverTheLink(client, image);
  EXPECT_EQ(client.Call(3, 0x00), (Bytes{0, 0}));
  if (adl) {
    EXPECT_EQ(client.Call(10, 0x21, {0, 0, 0x80, 0, 0x01}), (Bytes{0, 0}));
  }
  EXPECT_EQ(client.Call(5, 0x00, {0, 0, static_cast<uint8_t>(done >> 8), static_cast<uint8_t>(done)}), (Bytes{0, 0}));
  EXPECT_EQ(client.Call(11, 0x00), (Bytes{0, 0}));
  const Bytes report = client.AwaitReport();
  EXPECT_EQ(report, (Bytes{0, 8, static_cast<uint8_t>(done >> 8), static_cast<uint8_t>(done)}));
}

TEST(EndToEnd, AssembledProgramRunsToABreakpointOverTheLink) {
  ScratchFolder folder("orvonsim-e2e-link");
  const uint32_t done = Assemble();
  const std::map<uint32_t, uint8_t> image = LoadImage("sum.hex");
  ASSERT_FALSE(image.empty());
  LinkClient client;
  RunOverTheLinkToBreakpoint(client, image, done);
  if (HasFatalFailure()) return;
  const Bytes af = client.Call(9, 0x21, {0, 0, 0, 1});
  ASSERT_EQ(af.size(), 10u);
  EXPECT_EQ(af[8], 0x37);  // A
}

// The bundled sample as the README's main command builds it: assembled to an object file with
// a listing, linked by qlink with the sample's command file into counter.hex and a map. The
// address of `done` (a local label) is its listing offset plus where the map put .text.
uint32_t AssembleAndLinkSample() {
  const std::string samples = SAMPLES_DIR;
  WriteFile("counter.s", ReadFile(samples + "/counter.s"));
  WriteFile("counter.lnk", ReadFile(samples + "/counter.lnk"));
  const std::string assemble = std::string(QASM_PATH) + " -pOrvoN -lcounter.lst -ocounter.o counter.s > qasm.out 2>&1";
  EXPECT_EQ(std::system(assemble.c_str()), 0) << ReadFile("qasm.out");
  const std::string link = std::string(QLINK_PATH) + " counter.lnk > qlink.out 2>&1";
  EXPECT_EQ(std::system(link.c_str()), 0) << ReadFile("qlink.out");
  uint32_t textBase = 0, doneOffset = 0;
  bool haveBase = false, haveDone = false;
  std::istringstream map(ReadFile("counter.map"));
  for (std::string line; std::getline(map, line) && !haveBase;) {
    std::istringstream fields(line);
    std::string name, kind, base;
    if (fields >> name >> kind >> base && name == ".text" && kind == "relocatable") {
      textBase = static_cast<uint32_t>(std::stoul(base, nullptr, 16));
      haveBase = true;
    }
  }
  std::istringstream listing(ReadFile("counter.lst"));
  for (std::string line; std::getline(listing, line) && !haveDone;) {
    std::istringstream fields(line);
    std::string first, word, last;
    fields >> first;
    while (fields >> word) last = word;
    if (last == "done:") {
      doneOffset = static_cast<uint32_t>(std::stoul(first, nullptr, 16));
      haveDone = true;
    }
  }
  EXPECT_TRUE(haveBase && haveDone);
  return textBase + doneOffset;
}

// The sample adds 0 .. limit-1 for each limit of its table 3, 5, 8, 255:
// 3 + 10 + 28 + 32385 = 32426 = 7EAAh in DE.
constexpr uint32_t kSampleTotal = 0x7EAA;

TEST(EndToEnd, LinkedSampleRunsToItsHaltOnTheConsole) {
  ScratchFolder folder("orvonsim-e2e-linked");
  const uint32_t done = AssembleAndLinkSample();
  char commands[64];
  // The sample is ADL code: the run starts in that mode (SR bit 5), as run-sample.sh's does.
  std::snprintf(commands, sizeof commands, "w \"SR\" 0x20\nb 0x%X\ng\np \"DE\"\nx\n", done);
  WriteFile("run.txt", commands);
  const SimRun run = RunSim({"-CLI", "counter.hex", "run.txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  char reached[64];
  std::snprintf(reached, sizeof reached, "\nBreak Point Reached at Address %X", done);
  EXPECT_NE(run.out.find(reached), std::string::npos) << run.out;
  char total[32];
  std::snprintf(total, sizeof total, "\nDE: %06x\n", kSampleTotal);
  EXPECT_NE(run.out.find(total), std::string::npos) << run.out;
  // The total's high byte is not zero, so the long-mode load of the same word ran too.
  std::snprintf(total, sizeof total, "BC   =  %06X", kSampleTotal);
  EXPECT_NE(run.out.find(total), std::string::npos) << run.out;
}

TEST(EndToEnd, LinkedSampleRunsToItsHaltOverTheLink) {
  ScratchFolder folder("orvonsim-e2e-linked-link");
  const uint32_t done = AssembleAndLinkSample();
  const std::map<uint32_t, uint8_t> image = LoadImage("counter.hex");
  ASSERT_FALSE(image.empty());
  LinkClient client;
  RunOverTheLinkToBreakpoint(client, image, done, true);
  if (HasFatalFailure()) return;
  // The register set with only DE (mask bit 2): the mask echoed, then DE in four bytes.
  EXPECT_EQ(client.Call(9, 0x21, {0, 0, 0, 4}),
            (Bytes{0, 0, 0, 0, 0, 4, 0, 0, static_cast<uint8_t>(kSampleTotal >> 8), static_cast<uint8_t>(kSampleTotal)}));
}

}  // namespace
}  // namespace simtest
