// The client against a server scripted byte by byte on a loopback port: what each exchange sends,
// and what the client makes of silence, refusals, wrong answers and bad frames.
#include "link/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "common/manual_clock.h"
#include "link/protocol.h"

namespace simlink {
namespace {

// A server that accepts one connection and runs a script on it.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::function<void(platform::TcpConnection&)> script) {
    // The first free port of a range: a listener whose bind failed is dropped whole.
    for (port_ = 40000; port_ < 40400; ++port_) {
      listener_ = std::make_unique<platform::TcpListener>();
      if (listener_->Listen(port_) == 0) break;
    }
    thread_ = std::thread([this, script] {
      platform::TcpConnection connection;
      if (listener_->Accept(connection) == 0) script(connection);
    });
  }
  ~ScriptedServer() { thread_.join(); }
  uint16_t Port() const { return port_; }

 private:
  std::unique_ptr<platform::TcpListener> listener_;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Reads n bytes, or what comes before the end of the connection. The silence that also ends it
// only keeps a client that never sends from hanging the test: it measures nothing.
Bytes Take(platform::TcpConnection& c, size_t n) {
  constexpr int kHangBoundMs = 30000;
  Bytes got;
  uint8_t b = 0;
  while (got.size() < n && c.ReceiveByte(b, kHangBoundMs) == platform::ReceiveResult::Byte) got.push_back(b);
  return got;
}

void Give(platform::TcpConnection& c, const Bytes& bytes) { c.Send(bytes.data(), bytes.size()); }

TEST(LinkClient, CallSendsTheWholeExchangeAndTakesTheReplyApart) {
  Bytes requestSeen, acksSeen;
  {
    ScriptedServer server([&](platform::TcpConnection& c) {
      const Bytes greeting = Take(c, 3);  // "HI" CR
      Give(c, {kHandshakeAnswer, kCr});
      EXPECT_EQ(greeting, (Bytes{'H', 'I', kCr}));
      EXPECT_EQ(Take(c, 1), Bytes{kEnq});
      Give(c, {kAck});
      requestSeen = Take(c, 11);
      Give(c, {kAck});
      EXPECT_EQ(Take(c, 1), Bytes{kDc1});
      Give(c, {kEnq});
      acksSeen = Take(c, 1);
      Give(c, EncodeFrame(Bytes{kStatusOk, 0, 0x12, 0x34}));
      const Bytes last = Take(c, 1);
      acksSeen.insert(acksSeen.end(), last.begin(), last.end());
    });
    Client client;
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 1000), LinkError::None);
    ASSERT_EQ(client.Handshake("HI"), LinkError::None);
    Reply reply;
    ASSERT_EQ(client.Call(kClassReadMemory, memory::kMemory, {0, 0, 0x10, 0}, reply), LinkError::None);
    EXPECT_TRUE(reply.Ok());
    EXPECT_EQ(reply.second, 0);
    EXPECT_EQ(reply.data, (Bytes{0x12, 0x34}));
  }
  EXPECT_EQ(requestSeen, EncodeFrame(Bytes{kClassReadMemory, memory::kMemory, 0, 0, 0x10, 0}));
  EXPECT_EQ(acksSeen, (Bytes{kAck, kAck}));
}

TEST(LinkClient, ReplySplitAtEveryByteOrGluedToItsEnqIsTakenWhole) {
  const Bytes body = {kStatusOk, 0, 0x12, 0x34, 0x56};
  const Bytes frame = EncodeFrame(body);
  // Cut 0: ENQ and the frame in one send, as a server that does not wait for the ACK sends them.
  for (size_t cut = 0; cut < frame.size(); ++cut) {
    Bytes acks;
    Bytes got;
    {
      ScriptedServer server([&](platform::TcpConnection& c) {
        EXPECT_EQ(Take(c, 1), Bytes{kDc1});
        if (cut == 0) {
          Bytes glued = {kEnq};
          glued.insert(glued.end(), frame.begin(), frame.end());
          Give(c, glued);
          acks = Take(c, 2);
          return;
        }
        Give(c, {kEnq});
        acks = Take(c, 1);
        Give(c, Bytes(frame.begin(), frame.begin() + static_cast<long>(cut)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Give(c, Bytes(frame.begin() + static_cast<long>(cut), frame.end()));
        const Bytes last = Take(c, 1);
        acks.insert(acks.end(), last.begin(), last.end());
      });
      Client client;
      ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 1000), LinkError::None);
      EXPECT_EQ(client.Execute(got), LinkError::None) << "cut at " << cut;
    }
    EXPECT_EQ(got, body) << "cut at " << cut;
    EXPECT_EQ(acks, (Bytes{kAck, kAck})) << "cut at " << cut;
  }
}

// The time-out runs on the test's clock, which stands still until the server, silent, moves it
// past: a slow machine's late answers are never taken for silence.
TEST(LinkClient, SilenceRefusalAndWrongBytesEachHaveTheirOwnError) {
  simtest::ManualClock clock;
  ScriptedServer server([&](platform::TcpConnection& c) {
    Take(c, 1);                // ENQ
    Give(c, {kAck});
    Take(c, 7);                // the frame
    Give(c, {kNak});           // refused
    Take(c, 2);                // DC1, and the ACK of the ENQ it expects
    Give(c, {kSyn});           // out of turn
    Take(c, 1);                // SYN
    Give(c, {kSyn});           // nothing to report
    Take(c, 1);                // SYN
    Give(c, {kEnq});
    Take(c, 1);                // ACK
    Bytes bad = EncodeFrame(Bytes{0, kStopReportMark, 0x01, 0x02});
    bad[bad.size() - 2] ^= 1;  // wrong checksum
    Give(c, bad);
    Take(c, 1);                // the client's answer to the bad frame
    Take(c, 1);                // SYN, left unanswered
    clock.Advance(std::chrono::milliseconds(301));
    Take(c, 1);                // the end
  });
  Client client;
  client.SetClock(clock);
  client.SetTimeout(300);
  // In slices, so that the wait sees the clock move.
  client.SetWaitHook([] { return true; });
  ASSERT_EQ(client.Connect("localhost", server.Port(), 1000), LinkError::None);
  EXPECT_EQ(client.SendRequest(kClassReadRegisters, registers::kPc, {}), LinkError::Refused);
  Bytes body;
  EXPECT_EQ(client.Execute(body), LinkError::Unexpected);
  EXPECT_EQ(client.LastByte(), kSyn);
  bool reported = true;
  EXPECT_EQ(client.Poll(body, reported), LinkError::None);
  EXPECT_FALSE(reported);
  EXPECT_EQ(client.Poll(body, reported), LinkError::BadFrame);
  EXPECT_EQ(client.Poll(body, reported), LinkError::TimedOut);
  client.Close();
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.Poll(body, reported), LinkError::NotConnected);
}

TEST(LinkClient, HandshakeAnswersAndConnectFailures) {
  // The greeting's answer is two bytes: the handshake answer, then CR; either one wrong is refused.
  const struct {
    Bytes given;
    LinkError expected;
  } rows[] = {
      {{0x41, kCr}, LinkError::BadHandshake},
      {{kHandshakeAnswer, 0x41}, LinkError::BadHandshake},
      {{kHandshakeAnswer, kCr}, LinkError::None},
  };
  for (const auto& row : rows) {
    Bytes answer;
    {
      ScriptedServer server([&](platform::TcpConnection& c) {
        Take(c, 1);
        Give(c, row.given);
      });
      Client client;
      ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 1000), LinkError::None);
      EXPECT_EQ(client.Handshake("", &answer), row.expected) << testing::PrintToString(row.given);
    }
    EXPECT_EQ(answer, row.given);
  }
  Client nobody;
  EXPECT_EQ(nobody.Connect("127.0.0.1", 1, 500), LinkError::ConnectFailed);
  EXPECT_EQ(nobody.Connect("no-such-host.invalid", 5000, 500), LinkError::ConnectFailed);
}

TEST(LinkClient, StopReportsAndReplies) {
  StopReport report;
  EXPECT_TRUE(ParseStopReport({kStatusOk, kStopReportMark, 0x01, 0x02}, report));
  EXPECT_EQ(report.status, kStatusOk);
  EXPECT_EQ(report.pc, 0x0102);
  EXPECT_TRUE(ParseStopReport({kStatusFailedInstruction, kStopReportMark, 0x00, 0x31}, report));
  EXPECT_EQ(report.status, kStatusFailedInstruction);
  EXPECT_EQ(report.pc, 0x0031);
  // A stop report is four bytes whatever ended the run; a fifth is no report.
  EXPECT_FALSE(ParseStopReport({kStatusFailedInstruction, kStopReportMark, 0x00, 0x31, 0x08}, report));
  EXPECT_FALSE(ParseStopReport({kStatusOk, kStopReportMark, 0x00, 0x31, 0x08}, report));
  EXPECT_FALSE(ParseStopReport({kStatusOk, 0, 0x01, 0x02}, report));
  EXPECT_FALSE(ParseStopReport({kStatusOk, kStopReportMark}, report));
  Reply reply;
  EXPECT_FALSE(ParseReply({kStatusOk}, reply));
  EXPECT_TRUE(ParseReply({kStatusFailed, 0, 0xAA, 0xBB}, reply));
  EXPECT_FALSE(reply.Ok());
  EXPECT_EQ(reply.data, (Bytes{0xAA, 0xBB}));
}

// The reply's deadline holds for the whole reply: a server that sends a byte now and then is cut
// off once the exchange's time is up, however short each pause. The clock is the test's: the
// server moves it before each byte.
TEST(LinkClient, ATrickledReplyMustBeWholeByTheDeadline) {
  struct Row {
    const char* name;
    std::chrono::milliseconds perByte;
    LinkError expected;
  };
  // ENQ and a 7-byte frame within 20 s: eight bytes at 1 s each come in time, at 3 s they do not.
  const Row rows[] = {{"a byte a second", std::chrono::seconds(1), LinkError::None},
                      {"a byte every three seconds", std::chrono::seconds(3), LinkError::TimedOut}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    simtest::ManualClock clock;
    Bytes sent;
    ScriptedServer server([&](platform::TcpConnection& c) {
      EXPECT_EQ(Take(c, 1), Bytes{kDc1});
      sent = {kEnq};
      const Bytes frame = EncodeFrame(Bytes{kStatusOk, 0});
      sent.insert(sent.end(), frame.begin(), frame.end());
      for (uint8_t b : sent) {
        clock.Advance(row.perByte);
        Give(c, {b});
      }
      Take(c, 2);  // the client's acknowledgements, or the end of the connection
    });
    Client client;
    client.SetClock(clock);
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 1000), LinkError::None);
    Bytes body;
    EXPECT_EQ(client.Execute(body, 20000), row.expected);
    if (row.expected == LinkError::None) {
      EXPECT_EQ(body, (Bytes{kStatusOk, 0}));
    }
    client.Close();
  }
}

}  // namespace
}  // namespace simlink

namespace simlink {
namespace {

// A clock that moves on by a step each time it is read while `step` is set, as a loaded machine's
// moves while the reading thread is off the processor: a deadline that has time left when a wait
// begins has passed when the wait ends, however soon the byte came.
class SteppingClock final : public Clock {
 public:
  TimePoint Now() const override { return start_ + std::chrono::milliseconds(elapsedMs_ += stepMs_.load()); }
  void Step(std::chrono::milliseconds step) { stepMs_ = step.count(); }

 private:
  const TimePoint start_ = std::chrono::steady_clock::now();
  mutable std::atomic<long long> elapsedMs_{0};
  std::atomic<long long> stepMs_{0};
};

// A lone answer byte that comes after the exchange's deadline is too late, whether the wait is one
// read or goes in slices with a hook between them (the user-interface thread's waits), and it stays
// for the next read, whether it came before the wait ended or after: the clock passes the 20 s
// deadline while the wait for the ACK is under way (each reading moves it 15 s). And a long wait
// within the deadline runs the hook at every slice: the server answers only once the hook has run
// a number of times, so a wait that ran it once and then read on blocked would see the answer with
// the hook run once. The clock stands still then: no deadline passes but by the test's say.
TEST(LinkClient, ALoneAnswerByteAfterTheDeadlineIsTooLateWithOrWithoutAWaitHook) {
  constexpr int kSlicesSeen = 8;
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "waits in slices with a hook" : "one read");
    SteppingClock clock;
    std::atomic<int> hookRuns{0};
    ScriptedServer server([&](platform::TcpConnection& c) {
      EXPECT_EQ(Take(c, 1), Bytes{kEnq});
      Give(c, {kAck});
      EXPECT_EQ(Take(c, 1), Bytes{kEnq});
      const int runsBefore = hookRuns;
      // The bound only keeps a wait that does not run its hook from hanging the test.
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (hooked && hookRuns - runsBefore < kSlicesSeen && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Give(c, {kAck});
    });
    Client client;
    client.SetClock(clock);
    if (hooked) client.SetWaitHook([&] {
        ++hookRuns;
        return true;
      });
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 1000), LinkError::None);
    clock.Step(std::chrono::seconds(15));
    Deadline soon = client.DeadlineIn(20000);
    EXPECT_EQ(client.Announce(soon), LinkError::TimedOut);
    clock.Step(std::chrono::seconds(0));
    // The late ACK, out of the way of the next exchange.
    uint8_t late = 0;
    EXPECT_EQ(client.ReadByte(late, 20000), LinkError::None);
    EXPECT_EQ(late, kAck);
    const int runsBefore = hookRuns;
    Deadline later = client.DeadlineIn(20000);
    EXPECT_EQ(client.Announce(later), LinkError::None);
    if (hooked) {
      EXPECT_GE(hookRuns - runsBefore, kSlicesSeen);
    }
    client.Close();
  }
}

// The exchange's time-out counts the server's silence, not the time the waiting thread spent in its
// hook (a box the user reads while a command waits): a whole call whose answer came while the hook
// held the thread past the deadline (the test's clock moved 30 s of a 20 s time-out) is taken, its
// every later read included (the frame's ACKs, then DC1's ENQ and the reply frame in pieces); a
// server silent while the hook held the thread past the deadline has timed out.
TEST(LinkClient, TheTimeOutCountsTheServersSilenceNotTheHooksHold) {
  const Bytes replyBody = {kStatusOk, 0, 0x12, 0x34, 0x56, 0x78};
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answered while the hook held the thread" : "silent while the hook held the thread");
    simtest::ManualClock clock;
    std::atomic<bool> holding{false}, answered{false};
    ScriptedServer server([&](platform::TcpConnection& c) {
      const Bytes request = EncodeFrame(Bytes{kClassReadMemory, memory::kMemory, 0, 0, 0x10, 0});
      EXPECT_EQ(Take(c, 1 + request.size()).size(), 1 + request.size());
      if (!answers) {
        Take(c, 1);  // nothing more: the client ends the connection
        return;
      }
      while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Give(c, {kAck});
      Give(c, {kAck});
      answered = true;
      EXPECT_EQ(Take(c, 2), (Bytes{kDc1, kAck}));
      const Bytes frame = EncodeFrame(replyBody);
      Give(c, {kEnq});
      // The reply in pieces, each likely a read of its own.
      for (size_t at = 0; at < frame.size(); at += 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Give(c, Bytes(frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(std::min(at + 3, frame.size()))));
      }
      EXPECT_EQ(Take(c, 1), Bytes{kAck});
    });
    Client client;
    client.SetClock(clock);
    int hookRuns = 0;
    client.SetWaitHook([&] {
      if (hookRuns++ == 0) {
        holding = true;
        while (answers && !answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.Advance(std::chrono::milliseconds(30000));
      }
      return true;
    });
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 1000), LinkError::None);
    Reply reply;
    const LinkError got = client.Call(kClassReadMemory, memory::kMemory, {0, 0, 0x10, 0}, reply, 20000);
    if (answers) {
      EXPECT_EQ(got, LinkError::None);
      EXPECT_EQ(reply.data, (Bytes{0x12, 0x34, 0x56, 0x78}));
    } else {
      EXPECT_EQ(got, LinkError::TimedOut);
      EXPECT_EQ(hookRuns, 1);
    }
    client.Close();
  }
}

// A hook that gives the wait up ends it at once with its own error, the peer still silent.
TEST(LinkClient, AWaitHookGivesTheWaitUp) {
  ScriptedServer server([&](platform::TcpConnection& c) {
    EXPECT_EQ(Take(c, 1), Bytes{kEnq});
    Take(c, 1);  // nothing more: the client ends the connection
  });
  Client client;
  int hookRuns = 0;
  client.SetWaitHook([&] { return ++hookRuns < 3; });
  ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 1000), LinkError::None);
  Deadline deadline = client.DeadlineIn(20000);
  EXPECT_EQ(client.Announce(deadline), LinkError::Abandoned);
  EXPECT_EQ(hookRuns, 3);
  client.Close();
}

}  // namespace
}  // namespace simlink
