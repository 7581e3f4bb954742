// The OrvoBSim program over the IDE link: every (class, command) pair of the command set with its
// exact reply, with the timer plug-in loaded beside the program.
#include <gtest/gtest.h>

#include <string>

#include "common/scratch_folder.h"
#include "common/link_client.h"
#include "common/sim_runner.h"

namespace simtest {
namespace {

struct Row {
  uint8_t cls;
  uint8_t command;
  Bytes data;
  Bytes reply;
};

const Bytes kOk = {0, 0};
const Bytes kFailed = {2, 0, 0, 0};
const Bytes kNoClass = {2, 0};

Bytes Zeros(size_t n) { return Bytes(n, 0); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client_.Start(ORVOBSIM_PATH, {"machine"}, "sim.out"));
    ASSERT_EQ(client_.Handshake(), (Bytes{0x06, 0x0D}));
  }
  void RunTable(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      EXPECT_EQ(client_.Call(r.cls, r.command, r.data), r.reply)
          << "class " << int(r.cls) << " command " << int(r.command);
    }
  }
  ScratchFolder folder_{"orvobsim-link"};
  LinkClient client_;
};

TEST_F(LinkTest, EveryClassAndCommandAnswersExactly) {
  std::vector<Row> rows = {
      // Identification and acknowledgements.
      {0, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
      {0, 1, {}, kOk},
      {0, 2, {7}, kOk},
      {0, 4, {}, kOk},
      {0, 3, {}, kFailed},
      {1, 0x55, {}, kOk},
      {2, 0, {}, kOk},
      // Reset.
      {3, 0, {}, kOk},
      {3, 128, {}, kFailed},
      {3, 129, {}, kFailed},
      // Breakpoints.
      {5, 0, {0, 0, 2, 0, 0, 0, 1, 0}, kOk},
      {5, 32, {0, 0, 3, 0, 9}, kOk},  // the trailing byte is ignored
      {4, 0, {0, 0}, {0, 0, 0, 0, 0, 3, 0, 3, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0}},
      {4, 32, {0, 2}, {0, 0, 0, 2, 0, 3, 0, 3, 0, 0, 3, 0}},
      {4, 128, {}, kFailed},
      {6, 1, {0, 0, 2, 0, 0, 0, 0x7F, 0}, kOk},  // the second is not listed
      {4, 0, {0, 0}, {0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1, 0, 0, 0, 3, 0}},
      {6, 0, {}, kOk},
      {4, 0, {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {6, 128, {}, kFailed},
      {6, 129, {}, kFailed},
      {5, 128, {}, kFailed},
      // Physical memory: 4-byte address, 2-byte count, count+1 bytes; six zero bytes lead the read.
      {8, 33, {0, 0x0F, 0xFF, 0xFE, 0, 1, 0xAA, 0xBB}, kOk},
      {7, 33, {0, 0x0F, 0xFF, 0xFE, 0, 1}, Concat({kOk, Zeros(6), {0xAA, 0xBB}})},
      {7, 33, {0, 0x0F, 0xFF, 0xFF, 0, 1}, kFailed},          // the second byte lies beyond 1 MB
      {8, 33, {0, 0x0F, 0xFF, 0xFF, 0, 1, 0xCC, 0xDD}, kFailed},  // ... but the first is written
      {7, 33, {0, 0x0F, 0xFF, 0xFF, 0, 0}, Concat({kOk, Zeros(6), {0xCC}})},
      {7, 33, {0, 0x10, 0, 0, 0, 0}, kFailed},
      {7, 33, {0, 0, 0, 0, 0x01, 0xFC}, kFailed},  // 509 bytes do not fit behind six
      {8, 33, {0, 0, 0x10, 0, 0, 1, 0x11}, kFailed},  // fewer bytes than the count says
      // The external I/O store: 2-byte address; the write wraps at 64 KB, the read does not.
      {8, 34, {0xFF, 0xFF, 0, 1, 0x11, 0x22}, kOk},
      {7, 34, {0xFF, 0xFF, 0, 0}, Concat({kOk, Zeros(4), {0x11}})},
      {7, 34, {0, 0, 0, 0}, Concat({kOk, Zeros(4), {0x22}})},
      {7, 34, {0xFF, 0xFF, 0, 1}, kFailed},
      {7, 34, {0, 0, 0x01, 0xFE}, kFailed},  // 511 bytes do not fit behind four
      // Internal ports: built-in registers, then the timer plug-in's table.
      {7, 32, {0, 0x0C, 0, 4}, Concat({kOk, Zeros(4), {0xFF, 0xFF, 0xFF, 0xFF, 0x00}})},
      {8, 32, {0, 0x0E, 0, 1, 0x12, 0x34}, kOk},
      {8, 32, {0, 0x10, 0, 0, 0xCC}, kOk},  // the end-of-count flags cannot be written
      {7, 32, {0x01, 0x0E, 0, 2}, Concat({kOk, Zeros(4), {0x12, 0x34, 0x0C}})},
      {8, 32, {0, 0x10, 0, 0, 0x00}, kOk},
      {8, 32, {0, 0x3E, 0, 1, 0x5A, 0xA5}, kOk},
      {7, 32, {0, 0x3E, 0, 1}, Concat({kOk, Zeros(4), {0x5A, 0xA5}})},
      {7, 32, {0, 0x11, 0, 0}, Concat({kOk, Zeros(4), {0x00}})},  // not simulated: 0
      {7, 32, {0, 0, 0x01, 0xFE}, kFailed},
      // Registers by mask: bits 0-17 one byte, 18-21 two bytes, big-endian.
      {10, 32,
       {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xD7, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
        0x17, 0x18, 0x21, 0x22, 0x1A, 0x1B, 0x2A, 0x2B, 0x3A, 0x3B, 0x12, 0x34},
       kOk},
      {9, 32, {0xFF, 0xFF, 0xFF, 0xFF},
       {0, 0, 0x00, 0x3F, 0xFF, 0xFF, 0x01, 0xD7, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x11, 0x12, 0x13, 0x14, 0x15,
        0x16, 0x17, 0x18, 0x21, 0x22, 0x1A, 0x1B, 0x2A, 0x2B, 0x3A, 0x3B, 0x12, 0x34}},
      {9, 32, {0, 0x20, 0, 1}, {0, 0, 0, 0x20, 0, 1, 0x01, 0x12, 0x34}},
      {9, 0, {}, {0, 0, 0x12, 0x34}},
      {10, 0, {0xBE, 0xEF}, kOk},
      {9, 0, {}, {0, 0, 0xBE, 0xEF}},
      {9, 32, {0, 0x10, 0, 0}, {0, 0, 0, 0x10, 0, 0, 0x3A, 0x3B}},  // SP
      {10, 32, {0, 0x0C, 0, 0, 0x99}, kFailed},  // a word short
      {9, 32, {0, 0}, kFailed},
      {10, 0, {0x12}, kFailed},
      // I/O control register and the MMU registers.
      {33, 0, {0x5A}, kOk},
      {32, 0, {}, {0, 0, 0x5A}},
      {7, 32, {0, 0x3F, 0, 0}, Concat({kOk, Zeros(4), {0x5A}})},
      {33, 1, {0x07, 0x84, 0x40, 0x10}, kOk},
      {32, 1, {0x07}, {0, 0, 0x84, 0x40, 0x10}},
      {32, 1, {0x06}, {0, 0, 0x40, 0x10}},
      {32, 1, {0x00}, kOk},
      {33, 1, {0x02, 0x41}, kOk},
      {7, 32, {0, 0x38, 0, 2}, Concat({kOk, Zeros(4), {0x41, 0x10, 0x84}})},
      {33, 1, {0x03, 0x85}, kFailed},  // CBAR written, CBR missing
      {32, 1, {0x01}, {0, 0, 0x85}},
      {3, 0, {}, kOk},  // reset: CBAR F0h, CBR and BBR 0
      {32, 1, {0x07}, {0, 0, 0xF0, 0x00, 0x00}},
      {33, 0, {}, kFailed},
      {32, 1, {}, kFailed},
      // Run control commands of their classes that answer failure.
      {11, 128, {}, kFailed},
      {13, 128, {}, kFailed},
  };
  for (uint8_t c : {0, 1, 2, 4, 8, 16}) {
    rows.push_back({7, c, {}, kFailed});
    rows.push_back({8, c, {}, kFailed});
  }
  for (uint8_t c : {1, 2, 4, 8, 33, 128}) rows.push_back({9, c, {}, kFailed});
  for (uint8_t c : {1, 4, 8, 33, 128}) rows.push_back({10, c, {}, kFailed});
  for (uint8_t c = 33; c <= 43; ++c) rows.push_back({5, c, {0, 0, 0, 1}, kFailed});
  for (uint8_t c : {32, 34}) {
    rows.push_back({32, c, {}, kFailed});
    rows.push_back({33, c, {}, kFailed});
  }
  rows.push_back({4, 0, {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}});  // none of class 5's failures listed one
  // Classes without commands of their own.
  for (int c : {14, 18, 24, 25, 31, 34, 35, 36, 37, 38, 200, 255}) rows.push_back({static_cast<uint8_t>(c), 0, {}, kNoClass});
  RunTable(rows);
  // The maximal reads fit the reply exactly.
  EXPECT_EQ(client_.Call(7, 33, {0, 0, 0, 0, 0x01, 0xFB}).size(), 2u + 6 + 508);
  EXPECT_EQ(client_.Call(7, 34, {0, 0, 0x01, 0xFD}).size(), 2u + 4 + 510);
  EXPECT_EQ(client_.Call(7, 32, {0, 0, 0x01, 0xFD}).size(), 2u + 4 + 510);
  client_.Disconnect();
  EXPECT_EQ(client_.WaitExit(), 0);
  const std::string out = ReadFile("sim.out");
  EXPECT_EQ(out.rfind("\n\norvob Simulator - NWB Integrated v1.0Ad\n\nGoing to accept connection\n"
                     "Connection is accepted\n", 0),
            0u)
      << out;
  EXPECT_NE(out.find("\nOn Chip Peripheral at Addr 11 Not Simulated"), std::string::npos);
}

}  // namespace
}  // namespace simtest
