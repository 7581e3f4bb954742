#include "link/frame.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "link/protocol.h"

namespace simlink {
namespace {

TEST(LinkFrame, EncodesBodyWithChecksumSoTheSumIsZero) {
  EXPECT_EQ(EncodeFrame(Bytes{0x00, 0x00}), (Bytes{0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03}));
  const Bytes frame = EncodeFrame(Bytes{0x07, 0x21, 0x12, 0xFF});
  ASSERT_EQ(frame.size(), 4 + kFrameOverhead);
  uint8_t sum = 0;
  for (size_t i = 3; i < frame.size() - 1; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  EXPECT_EQ(sum, 0);
  const Bytes big(300, 0xAB);
  const Bytes bigFrame = EncodeFrame(big);
  ASSERT_EQ(bigFrame.size(), big.size() + kFrameOverhead);
  EXPECT_EQ(bigFrame[1], 0x01);
  EXPECT_EQ(bigFrame[2], 0x2C);
}

TEST(LinkFrame, DecodeTellsSoundFromBadFromRefusedFromCut) {
  struct Case {
    const char* name;
    Bytes frame;
    FrameRead result;
    Bytes body;
  };
  const Bytes sound = EncodeFrame(Bytes{9, 0, 1});
  Bytes badSum = sound;
  badSum[badSum.size() - 2] ^= 0xFF;
  Bytes noEtx = sound;
  noEtx.back() = 0x04;
  Bytes tooLong = EncodeFrame(Bytes(kMaxBodyLength + 1, 0));
  const Case cases[] = {
      {"sound", sound, FrameRead::Valid, {9, 0, 1}},
      {"wrong checksum", badSum, FrameRead::BadSum, {9, 0, 1}},
      {"no end byte", noEtx, FrameRead::BadSum, {9, 0, 1}},
      {"length zero", {0x02, 0x00, 0x00, 0x00, 0x03}, FrameRead::Refused, {}},
      {"no start byte", {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03}, FrameRead::Refused, {}},
      {"longer than the limit", tooLong, FrameRead::Refused, {}},
      {"ends early", Bytes(sound.begin(), sound.end() - 1), FrameRead::Cut, {}},
  };
  for (const Case& c : cases) {
    Bytes body;
    EXPECT_EQ(DecodeFrame(c.frame.data(), c.frame.size(), kMaxBodyLength, body), c.result) << c.name;
    EXPECT_EQ(body, c.body) << c.name;
  }
}

// Both ends of a local stream: the reader's connection and the raw socket that feeds it.
struct Feed {
  Feed() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    reader = platform::TcpConnection(fds[0]);
    writer = fds[1];
  }
  ~Feed() { close(writer); }
  void Give(const Bytes& bytes) const { send(writer, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  platform::TcpConnection reader;
  int writer = -1;
};

constexpr int kReadMs = 2000;

TEST(LinkFrame, ReaderTakesAFrameSplitAtEveryByteWithTheNextByteLeftOver) {
  const Bytes body = {kClassWriteMemory, memory::kMemory, 0, 0, 0x10, 0, 0, 2, 0xAA, 0x02, 0x03};
  const Bytes frame = EncodeFrame(body);
  for (size_t cut = 1; cut < frame.size(); ++cut) {
    Feed feed;
    // The head is in the socket before the reader starts, so its first read ends at the cut; the
    // tail comes later, with the next control byte glued to it.
    feed.Give(Bytes(frame.begin(), frame.begin() + static_cast<long>(cut)));
    std::thread tail([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Bytes rest(frame.begin() + static_cast<long>(cut), frame.end());
      rest.push_back(kDc1);
      feed.Give(rest);
    });
    Bytes got;
    EXPECT_EQ(ReadFrame(feed.reader, kReadMs, kMaxBodyLength, got), FrameRead::Valid) << "cut at " << cut;
    EXPECT_EQ(got, body) << "cut at " << cut;
    tail.join();
    uint8_t next = 0;
    EXPECT_EQ(feed.reader.ReceiveByte(next, kReadMs), platform::ReceiveResult::Byte) << "cut at " << cut;
    EXPECT_EQ(next, kDc1) << "cut at " << cut;
  }
}

TEST(LinkFrame, ReaderTakesFramesGluedInOneReadEachToItsOwnEnd) {
  const Bytes first = {kStatusOk, 0, 0x12, 0x34};
  const Bytes second = {kStatusOk, kStopReportMark, 0x01, 0x02};
  Bytes badSum = EncodeFrame(Bytes{kClassStep, step::kStep, 0, 1});
  badSum[badSum.size() - 2] ^= 0x01;
  const Bytes tooLong = EncodeFrame(Bytes(kMaxBodyLength + 1, 0x55));
  Bytes stream;
  for (const Bytes& piece : {EncodeFrame(first), EncodeFrame(second), badSum, tooLong, Bytes{kSyn}, EncodeFrame(first),
                             Bytes{kAck}}) {
    stream.insert(stream.end(), piece.begin(), piece.end());
  }
  Feed feed;
  feed.Give(stream);
  struct Step {
    FrameRead result;
    Bytes body;
  };
  const Step steps[] = {{FrameRead::Valid, first},
                        {FrameRead::Valid, second},
                        {FrameRead::BadSum, {kClassStep, step::kStep, 0, 1}},
                        {FrameRead::Refused, {}},
                        {FrameRead::Refused, {}},  // the SYN is no start byte: taken alone
                        {FrameRead::Valid, first}};
  for (const Step& s : steps) {
    Bytes got;
    EXPECT_EQ(ReadFrame(feed.reader, kReadMs, kMaxBodyLength, got), s.result);
    EXPECT_EQ(got, s.body);
  }
  uint8_t next = 0;
  EXPECT_EQ(feed.reader.ReceiveByte(next, kReadMs), platform::ReceiveResult::Byte);
  EXPECT_EQ(next, kAck);
  // A frame that stops short is cut once the time-out passes, and an ended stream is cut at once.
  feed.Give(Bytes(stream.begin(), stream.begin() + 5));
  Bytes got;
  EXPECT_EQ(ReadFrame(feed.reader, 50, kMaxBodyLength, got), FrameRead::Cut);
  shutdown(feed.writer, SHUT_WR);
  EXPECT_EQ(ReadFrame(feed.reader, kReadMs, kMaxBodyLength, got), FrameRead::Cut);
  EXPECT_TRUE(got.empty());
}

// A server sees a frame that came with its ENQ only when the frame is whole in the buffer; then
// it answers ENQ and frame at once. An answer byte sent ahead of the server's ENQ lets the ENQ
// and the frame go together: the bytes on the wire are the same either way.
TEST(LinkFrame, AFrameOrAnswerSentAheadIsFoundInTheBuffer) {
  const Bytes frame = EncodeFrame(Bytes{kClassStep, step::kStep, 0, 1});
  struct Row {
    const char* name;
    Bytes behindEnq;
    bool waiting;
  };
  const Row rows[] = {{"a whole frame", frame, true},
                      {"a frame cut short", Bytes(frame.begin(), frame.end() - 1), false},
                      {"a control byte", {kSyn}, false},
                      {"nothing", {}, false}};
  for (const Row& row : rows) {
    Feed feed;
    Bytes stream = {kEnq};
    stream.insert(stream.end(), row.behindEnq.begin(), row.behindEnq.end());
    feed.Give(stream);
    uint8_t b = 0;
    ASSERT_EQ(feed.reader.ReceiveByte(b, kReadMs), platform::ReceiveResult::Byte) << row.name;
    EXPECT_EQ(FrameWaiting(feed.reader), row.waiting) << row.name;
  }
  Feed feed;
  feed.Give({kDc1, kAck, kAck});  // DC1, the answer to the ENQ to come, the frame's ACK
  uint8_t b = 0;
  ASSERT_EQ(feed.reader.ReceiveByte(b, kReadMs), platform::ReceiveResult::Byte);
  EXPECT_TRUE(SendFrameAfterEnq(feed.reader, frame, kReadMs));
  Bytes sent(frame.size() + 1);
  EXPECT_EQ(recv(feed.writer, sent.data(), sent.size(), MSG_WAITALL), static_cast<ssize_t>(sent.size()));
  Bytes expected = {kEnq};
  expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(sent, expected);
}

// A receive keeps its own time-out whatever waits came before it on the connection: a long
// wait after a short one (and one for ever) still gets a byte that comes late, and a short wait
// after long ones ends on its time.
TEST(LinkFrame, EachReceiveWaitsItsOwnTime) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  Feed feed;
  uint8_t b = 0;
  Clock::time_point start = Clock::now();
  EXPECT_EQ(feed.reader.ReceiveByte(b, 1000), platform::ReceiveResult::TimedOut);
  EXPECT_GE(ms(Clock::now() - start), 990);
  struct Late {
    int waitMs;     // the receive's time-out (negative: for ever)
    int comesInMs;  // when the byte comes
  };
  for (const Late late : {Late{3000, 1600}, Late{-1, 1300}}) {
    std::thread giver([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(late.comesInMs));
      feed.Give({kAck});
    });
    EXPECT_EQ(feed.reader.ReceiveByte(b, late.waitMs), platform::ReceiveResult::Byte) << late.waitMs;
    giver.join();
  }
  start = Clock::now();
  EXPECT_EQ(feed.reader.ReceiveByte(b, 200), platform::ReceiveResult::TimedOut);
  EXPECT_GE(ms(Clock::now() - start), 190);
  // Far below the earlier receive's 3000 ms, yet with room for a loaded machine.
  EXPECT_LT(ms(Clock::now() - start), 2500);
}

TEST(LinkFrame, BigEndianNumbersOfOneToFourBytes) {
  uint8_t buffer[4] = {};
  PutBigEndian(buffer, 0x12345678, 4);
  EXPECT_EQ(GetBigEndian(buffer, 4), 0x12345678u);
  EXPECT_EQ(buffer[0], 0x12);
  PutBigEndian(buffer, 0xABCDEF, 3);
  EXPECT_EQ(GetBigEndian(buffer, 3), 0xABCDEFu);
  EXPECT_EQ(GetBigEndian(buffer, 1), 0xABu);
}

}  // namespace
}  // namespace simlink
