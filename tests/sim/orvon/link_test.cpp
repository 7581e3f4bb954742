/*
 * Drives the simulator's machine mode as a separate process over its byte-level link and checks
 * replies, run reports and exit behaviour. A request goes ENQ, frame, DC1, with the server
 * answering ACK, ACK, ENQ and then its own reply frame, which the client acknowledges. Starting a
 * run is answered at once; where it stopped is learned later by polling. Server state lasts for
 * the whole connection, so the order of requests within a test matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/link_client.h"
#include "sim_runner.h"

namespace simtest {
namespace {

// Reply payloads, without framing. A failed command has four bytes and an unsupported class has
// two, so the length tells the two apart although both begin with 02h.
const Bytes kOk = {0x00, 0x00};
const Bytes kFailed = {0x02, 0x00, 0x00, 0x00};
const Bytes kUnsupportedClass = {0x02, 0x00};

// The class and command are the first two payload bytes of the request frame, and data follows
// them. The reply is the whole expected payload, status bytes included.
struct Exchange {
  const char* name;
  uint8_t cls, command;
  Bytes data;
  Bytes reply;
};

// Starts a new server process for each test, so breakpoints, registers and memory do not carry
// over from one test to the next. A failed assertion in SetUp keeps the test body from running.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client_.Start(ORVONSIM_PATH, {"machine"}, (folder_.path() / "sim.out").string()));
    ASSERT_EQ(client_.Handshake(), (Bytes{0x06, 0x0D}));
  }
  std::string Output() { return ReadFile((folder_.path() / "sim.out").string()); }
  // Polls until a reply frame comes (the server looks at the run after each control byte).
  Bytes PollForStop() { return client_.AwaitReport(); }
  // Rows share one server, so later rows may read what earlier ones wrote. A mismatch does not
  // stop the table; after a failed write, look at the first failure before the ones that follow.
  void RunTable(const std::vector<Exchange>& table) {
    for (const Exchange& e : table) {
      EXPECT_EQ(client_.Call(e.cls, e.command, e.data), e.reply) << e.name;
    }
  }

  // Declared before the client so that it is destroyed after it: the output file's folder must
  // outlast the client.
  ScratchFolder folder_{"orvonsim-link"};
  LinkClient client_;
};

TEST_F(LinkTest, EveryClassAndCommandAnswersItsBytes) {
  // Memory, I/O and internal register counts are sent as the number of bytes less one: 0, 3 goes
  // with four data bytes. Register sets are chosen by a bit mask, with values in order from the
  // lowest bit: 1401h has bits 0, 10 and 12, so four bytes of AF, two of SPS and four of PC
  // follow. Breakpoints set as 200h, 100h are listed in ascending order, and listing from index 1
  // still reports 2 in both count fields. The row that returns to 16-bit mode undoes the 03h
  // written before it.
  RunTable({
      {"identify", 0, 0x00, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}},
      {"acknowledge 01", 0, 0x01, {9}, kOk},
      {"acknowledge 02", 0, 0x02, {}, kOk},
      {"acknowledge 04", 0, 0x04, {}, kOk},
      {"class 0 unknown command", 0, 0x03, {}, kFailed},
      {"class 1 any command", 1, 0x77, {}, kOk},
      {"class 2 any command", 2, 0x00, {}, kOk},
      {"class 20 unsupported", 20, 0x00, {}, kUnsupportedClass},
      {"class 34 unsupported", 34, 0x01, {}, kUnsupportedClass},
      {"class 30 has no entry", 30, 0x00, {}, kUnsupportedClass},
      {"class 200 has no entry", 200, 0x00, {}, kUnsupportedClass},
      {"reset target", 3, 0x00, {}, kOk},
      {"class 3 80h", 3, 0x80, {}, kFailed},
      {"class 3 81h", 3, 0x81, {}, kFailed},
      {"write memory", 8, 0x21, {0, 0, 0x10, 0, 0, 3, 0x11, 0x22, 0x33, 0x44}, kOk},
      {"read memory", 7, 0x21, {0, 0, 0x10, 0, 0, 3}, {0, 0, 0, 0, 0x10, 0, 0, 3, 0x11, 0x22, 0x33, 0x44}},
      {"write memory short of its data", 8, 0x21, {0, 0, 0x10, 0, 0, 3, 0x11}, kFailed},
      {"read memory above the space", 7, 0x21, {0, 0xFF, 0xFF, 0xFF, 0, 1}, kFailed},
      {"read memory too long for a reply", 7, 0x21, {0, 0, 0, 0, 0x01, 0xFC}, kFailed},
      {"write I/O", 8, 0x22, {0x10, 0, 0, 3, 0xA, 0xB, 0xC, 0xD}, kOk},
      {"read I/O", 7, 0x22, {0x10, 0, 0, 3}, {0, 0, 0x10, 0, 0, 3, 0xA, 0xB, 0xC, 0xD}},
      {"write internal registers", 8, 0x20, {0, 0x23, 0, 1, 0x5A, 0xA5}, kOk},
      {"read internal registers", 7, 0x20, {0x01, 0x23, 0, 1}, {0, 0, 0, 0x23, 0, 1, 0x5A, 0xA5}},
      {"class 7 unsupported command", 7, 0x00, {}, kFailed},
      {"class 8 unsupported command", 8, 0x10, {}, kFailed},
      {"write I, R and the mode byte", 10, 0x21, {0, 0, 0xE0, 0, 0x12, 0x34, 0x03}, kOk},
      {"read I, R and the mode byte", 9, 0x21, {0, 0, 0xC0, 0}, {0, 0, 0, 0, 0xC0, 0, 0x34, 0x03}},
      {"back to 16-bit mode", 10, 0x21, {0, 0, 0x80, 0, 0x00}, kOk},
      {"write AF, SPS and PC", 10, 0x21, {0, 0, 0x14, 0x01, 0, 0x12, 0x34, 0x56, 0xBE, 0xEF, 0, 0, 0x01, 0x00}, kOk},
      // Bits above MB's (bit 16) are ignored.
      {"read AF, SPS, PC, I and MB", 9, 0x21, {0xFF, 0xFF, 0x34, 0x01},
       {0, 0, 0, 0x01, 0x34, 0x01, 0, 0x12, 0x34, 0x56, 0xBE, 0xEF, 0, 0, 0x01, 0x00, 0x12, 0x00}},
      {"write MB", 10, 0x21, {0, 0x01, 0, 0, 0x12}, kOk},
      {"read MB", 9, 0x21, {0, 0x01, 0, 0}, {0, 0, 0, 0x01, 0, 0, 0x12}},
      {"MB back to 0", 10, 0x21, {0, 0x01, 0, 0, 0x00}, kOk},
      {"write register set short of its values", 10, 0x21, {0, 0, 0, 0x01, 0, 0}, kFailed},
      {"write PC", 10, 0x00, {0, 0, 0x01, 0x00}, kOk},
      {"read PC", 9, 0x00, {}, {0, 0, 0, 0, 0x01, 0x00}},
      {"class 9 80h", 9, 0x80, {}, kFailed},
      {"class 10 20h", 10, 0x20, {}, kFailed},
      {"set breakpoints (a remainder is ignored)", 5, 0x00, {0, 0, 2, 0, 0, 0, 1, 0, 0xAB, 0xCD}, kOk},
      {"read breakpoints", 4, 0x00, {0, 0}, {0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1, 0, 0, 0, 2, 0}},
      {"list breakpoints from index 1", 4, 0x20, {0, 1}, {0, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 0}},
      {"add breakpoints", 5, 0x20, {0, 0, 3, 0}, kOk},
      {"clear one breakpoint", 6, 0x01, {0, 0, 1, 0, 0, 0, 9, 9}, kOk},
      {"read what is left", 4, 0x00, {0, 0}, {0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 0, 0, 0, 3, 0}},
      {"clear all breakpoints", 6, 0x00, {}, kOk},
      {"read an empty list", 4, 0x00, {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"class 4 80h", 4, 0x80, {}, kFailed},
      {"class 5 80h", 5, 0x80, {}, kFailed},
      {"class 6 80h", 6, 0x80, {}, kFailed},
      {"step two instructions", 13, 0x00, {0, 2}, kOk},
      {"the program counter after the steps", 9, 0x00, {}, {0, 0, 0, 0, 0x01, 0x02}},
      {"class 13 80h", 13, 0x80, {}, kFailed},
      {"class 11 80h", 11, 0x80, {}, kFailed},
      {"class 32 00h", 32, 0x00, {}, kFailed},
      {"class 33 20h", 33, 0x20, {}, kFailed},
  });
}

TEST_F(LinkTest, RunToABreakpointWithPolling) {
  // 100h: NOP; NOP; NOP; JP 0100h
  RunTable({{"program", 8, 0x21, {0, 0, 1, 0, 0, 5, 0, 0, 0, 0xC3, 0x00, 0x01}, kOk},
            {"breakpoint", 5, 0x00, {0, 0, 1, 2}, kOk},
            {"pc", 10, 0x00, {0, 0, 1, 0}, kOk},
            {"go", 11, 0x00, {}, kOk}});
  // The last two bytes are the stop address, 0102h.
  EXPECT_EQ(PollForStop(), (Bytes{0x00, 0x08, 0x01, 0x02}));
  EXPECT_EQ(client_.Poll(), Bytes{});  // nothing more to report
  // PC still points at the breakpoint, so the run stops before the instruction there is executed.
  EXPECT_EQ(client_.Call(9, 0x00), (Bytes{0, 0, 0, 0, 0x01, 0x02}));
}

// Cancel ends the watching, not the run: polls stay empty until class 12 stops the program, and
// then the report appears. The program is a JP to its own address, so the stop address is 0100h no
// matter when the stop arrives.
TEST_F(LinkTest, StopAnEndlessLoopAndCancelDuringARun) {
  RunTable({{"program", 8, 0x21, {0, 0, 1, 0, 0, 2, 0xC3, 0x00, 0x01}, kOk},
            {"go from", 11, 0x01, {0, 0, 1, 0}, kOk}});
  EXPECT_EQ(client_.Poll(), Bytes{});
  EXPECT_EQ(client_.Cancel(), kOk);
  EXPECT_EQ(client_.Poll(), Bytes{});  // still running, no longer watched
  EXPECT_EQ(client_.Call(12, 0x00), kOk);
  EXPECT_EQ(client_.Poll(), (Bytes{0x00, 0x08, 0x01, 0x00}));
  // Stop's failing form still leaves the stop report for the next poll.
  EXPECT_EQ(client_.Call(12, 0x80), kFailed);
  EXPECT_EQ(client_.Poll(), (Bytes{0x00, 0x08, 0x01, 0x00}));
}

TEST_F(LinkTest, ResetAndGoReportsItsStopLikeGo) {
  // The breakpoint is set first because command 01h of class 3 starts running by itself, leaving
  // no moment in between to add one.
  RunTable({{"breakpoint", 5, 0x00, {0, 0, 0, 5}, kOk}, {"reset and go", 3, 0x01, {}, kOk}});
  EXPECT_EQ(PollForStop(), (Bytes{0x00, 0x08, 0x00, 0x05}));
}

TEST_F(LinkTest, RejectedFramesThenRetryAndSplitFrames) {
  Bytes bad = Frame({0, 0x00});
  // A frame ends with the checksum and then the end byte, so the checksum is second from last.
  bad[bad.size() - 2] ^= 0xFF;  // checksum
  EXPECT_EQ(client_.SendRequest(bad), 0x15);
  // The rejected frame still replaced the request: DC1 runs class 0, command 0.
  EXPECT_EQ(client_.Execute(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}));
  EXPECT_EQ(client_.SendRequest({0x02, 0x00, 0x00, 0x00, 0x03}), 0x15);  // length 0
  Bytes noEtx = Frame({9, 0});
  noEtx.back() = 0x04;
  EXPECT_EQ(client_.SendRequest(noEtx), 0x15);
  // The length field says 210h, so 528 data bytes, a checksum and an end byte follow. They are all
  // sent because leftover bytes would be taken as the start of the next exchange.
  Bytes tooLong = {0x02, 0x02, 0x10};
  tooLong.resize(3 + 0x210 + 2, 0);
  EXPECT_EQ(client_.SendRequest(tooLong), 0x15);  // read to its end, then refused
  EXPECT_EQ(client_.SendRequest({0x01}), 0x15);   // not a frame
  // The retry, sent a byte at a time.
  EXPECT_EQ(client_.SendRequest(Frame({10, 0x00, 0, 0, 0x02, 0x00}), 1), 0x06);
  EXPECT_EQ(client_.Execute(), kOk);
  // Reading PC back as 0200h shows that the frame sent in single bytes was carried out, not just
  // acknowledged.
  EXPECT_EQ(client_.Call(9, 0x00), (Bytes{0, 0, 0, 0, 0x02, 0x00}));
}

TEST_F(LinkTest, RequestsSplitAtEveryByteOrGluedInOneSend) {
  // Gives up at the first failed read and returns what it has, so a missing answer shows as a
  // short result in the comparison.
  auto take = [&](size_t n) {
    Bytes got;
    uint8_t b = 0;
    while (got.size() < n && client_.ReadByte(b)) got.push_back(b);
    return got;
  };
  const Bytes frame = Frame({10, 0x00, 0, 0, 0x01, 0x23});  // write PC
  // Starts at 1 and stops before the size so that neither half is empty. The frame is 11 bytes,
  // six of payload and five of framing, which makes ten cuts.
  for (size_t cut = 1; cut < frame.size(); ++cut) {
    ASSERT_TRUE(client_.SendByte(simlink::kEnq));
    ASSERT_EQ(take(1), Bytes{simlink::kAck}) << "cut at " << cut;
    client_.SendBytes(Bytes(frame.begin(), frame.begin() + static_cast<long>(cut)));
    // Gives the first half time to arrive by itself; two sends in a row could otherwise be joined
    // and the split would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    client_.SendBytes(Bytes(frame.begin() + static_cast<long>(cut), frame.end()));
    ASSERT_EQ(take(1), Bytes{simlink::kAck}) << "cut at " << cut;
    ASSERT_EQ(client_.Execute(), kOk) << "cut at " << cut;
  }
  // Two whole exchanges glued in one send, every answer byte the server waits for included: the
  // server answers each in turn from what one read took.
  Bytes glued;
  // The client's two ACKs after DC1 answer the server's ENQ and its reply frame. They are sent
  // ahead of time, so the server must keep unread bytes for later steps instead of dropping them.
  for (const Bytes& piece : {Bytes{simlink::kEnq}, Frame({10, 0x00, 0, 0, 0x02, 0x00}),
                             Bytes{simlink::kDc1, simlink::kAck, simlink::kAck, simlink::kEnq}, Frame({9, 0x00}),
                             Bytes{simlink::kDc1, simlink::kAck, simlink::kAck}}) {
    glued.insert(glued.end(), piece.begin(), piece.end());
  }
  ASSERT_TRUE(client_.SendBytes(glued));
  // Each request: ACK to the ENQ, ACK to the frame, ENQ after DC1 and the reply frame.
  Bytes expected;
  for (const Bytes& piece : {Bytes{simlink::kAck, simlink::kAck, simlink::kEnq}, Frame(kOk),
                             Bytes{simlink::kAck, simlink::kAck, simlink::kEnq}, Frame({0, 0, 0, 0, 0x02, 0x00})}) {
    expected.insert(expected.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(take(expected.size()), expected);
  // An ordinary call afterwards shows that no stray byte was left on either side.
  EXPECT_EQ(client_.Call(9, 0x00), (Bytes{0, 0, 0, 0, 0x02, 0x00}));
}

TEST_F(LinkTest, ClientThatDisconnectsMidRunEndsTheSession) {
  RunTable({{"program", 8, 0x21, {0, 0, 1, 0, 0, 2, 0xC3, 0x00, 0x01}, kOk},
            {"go from", 11, 0x01, {0, 0, 1, 0}, kOk}});
  client_.Disconnect();
  // Waiting for the exit comes before reading the output, so that the file is complete. It also
  // shows that the endless loop does not keep the process alive.
  EXPECT_EQ(client_.WaitExit(), 0);
  EXPECT_NE(Output().find("no character is received"), std::string::npos);
  EXPECT_EQ(Output().find("function returned error"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // output begins with the banner.
  EXPECT_EQ(Output().rfind("\n\nOrvoN Simulator - NWB Integrated v1.0Ab\n\nGoing to accept connection\n"
                           "Connection is accepted\n", 0),
            0u);
}

// A connection that breaks (a reset, so the receive itself fails) is told apart from one the
// client closed: its own message, and the endless run is still stopped before the process ends.
TEST_F(LinkTest, BrokenConnectionMidRunIsAReceiveError) {
  RunTable({{"program", 8, 0x21, {0, 0, 1, 0, 0, 2, 0xC3, 0x00, 0x01}, kOk},
            {"go from", 11, 0x01, {0, 0, 1, 0}, kOk}});
  client_.Reset();
  EXPECT_EQ(client_.WaitExit(), 0);
  const std::string out = Output();
  // The leading line break is part of the message; the full output is printed on a mismatch.
  EXPECT_NE(out.find("\n function returned error"), std::string::npos) << out;
  EXPECT_EQ(out.find("no character is received"), std::string::npos) << out;
}

TEST_F(LinkTest, UnknownControlByteEndsTheSession) {
  // 07h is not a control byte the link uses. The server ends as it does for a closed connection,
  // with the same message and exit code 0, even though a byte did arrive.
  client_.SendByte(0x07);
  EXPECT_EQ(client_.WaitExit(), 0);
  EXPECT_NE(Output().find("no character is received"), std::string::npos);
}

}  // namespace
}  // namespace simtest
