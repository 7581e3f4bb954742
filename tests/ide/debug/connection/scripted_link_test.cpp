// The connection against a scripted link server in the test's own process: refused and
// unanswered request frames, replies in pieces, bad reply frames, failure statuses, a wrong
// greeting answer, and a server that stops answering.
#include <atomic>
#include <functional>

#include "link/frame.h"
#include "link/protocol.h"
#include "platform/tcp_link.h"
#include "sim_fixture.h"

namespace conntest {
namespace {

using simlink::Bytes;
using platform::TcpConnection;

constexpr int kServerWaitMs = 5000;
// After its script the server holds the connection until the client is quiet this long.
constexpr int kHoldMs = 300;

// Serves one connection on a free port with a script.
class ScriptedServer {
 public:
  using Script = std::function<void(TcpConnection&)>;
  explicit ScriptedServer(Script script) {
    for (int tries = 0; tries < 20; ++tries) {
      port_ = FreePort();
      if (listener_.Listen(port_) == 0) break;
    }
    thread_ = std::thread([this, script] {
      TcpConnection connection;
      if (listener_.Accept(connection) != 0) return;
      script(connection);
      done_ = true;
      // Hold the connection until the test is over.
      uint8_t b = 0;
      while (connection.ReceiveByte(b, kHoldMs) == platform::ReceiveResult::Byte) {
      }
    });
  }
  ~ScriptedServer() { thread_.join(); }
  uint16_t Port() const { return port_; }
  bool Done() const { return done_; }

 private:
  platform::TcpListener listener_;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

uint8_t Next(TcpConnection& c) {
  uint8_t b = 0xEE;
  c.ReceiveByte(b, kServerWaitMs);
  return b;
}

void Greet(TcpConnection& c, uint8_t answer = simlink::kHandshakeAnswer) {
  while (Next(c) != simlink::kCr) {
  }
  c.SendByte(answer);
  c.SendByte(simlink::kCr);
}

// ENQ from the client, ACK, and the request frame's body.
Bytes TakeRequest(TcpConnection& c) {
  EXPECT_EQ(Next(c), simlink::kEnq);
  c.SendByte(simlink::kAck);
  Bytes body;
  EXPECT_EQ(simlink::ReadFrame(c, kServerWaitMs, simlink::kMaxBodyLength, body), simlink::FrameRead::Valid);
  return body;
}

// DC1, then ENQ, the client's ACK, the reply frame given (in pieces of the size given, 0 whole)
// and the client's answer byte.
uint8_t Reply(TcpConnection& c, const Bytes& frame, size_t piece = 0) {
  EXPECT_EQ(Next(c), simlink::kDc1);
  c.SendByte(simlink::kEnq);
  EXPECT_EQ(Next(c), simlink::kAck);
  if (piece == 0) piece = frame.size();
  for (size_t at = 0; at < frame.size(); at += piece) {
    c.Send(frame.data() + at, std::min(piece, frame.size() - at));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Next(c);
}

Bytes ReplyFrame(const Bytes& body) { return simlink::EncodeFrame(body); }

class ScriptedTest : public testing::Test {
 protected:
  void Attach(ScriptedServer& server) {
    comm_.Config().SetEmulatorType(nwb::emu::kOrvoN);
    ASSERT_EQ(comm_.AttachToServer(server.Port()), 1);
  }
  NrPandexComm comm_;
};

TEST_F(ScriptedTest, ARefusedFrameIsSentAgain) {
  std::atomic<int> frames{0};
  std::atomic<uint8_t> ackOfReply{0};
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    const Bytes first = TakeRequest(c);
    ++frames;
    c.SendByte(simlink::kNak);
    const Bytes second = TakeRequest(c);
    ++frames;
    EXPECT_EQ(first, second);
    c.SendByte(simlink::kAck);
    ackOfReply = Reply(c, ReplyFrame({0, 0, 0x00, 0x12, 0x34, 0x56}));
  });
  Attach(server);
  ASSERT_EQ(comm_.SendCommand(code::kReadPc, kWait), 1);
  EXPECT_EQ(comm_.GetPCAddress(), 0x123456u);
  EXPECT_EQ(frames, 2);
  for (int waited = 0; waited < kServerWaitMs && !server.Done(); waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ackOfReply, simlink::kAck);
}

TEST_F(ScriptedTest, AnUnansweredFrameIsSentAgainAfterASecond) {
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    TakeRequest(c);  // silence, as VelkSim answers a frame that does not check
    TakeRequest(c);
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0}));
  });
  Attach(server);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(comm_.SendCommand(code::kHello, kWait), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(comm_.GetCommStatus(), 1);
}

TEST_F(ScriptedTest, ThreeRefusalsLoseTheLink) {
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    for (int i = 0; i < 3; ++i) {
      TakeRequest(c);
      c.SendByte(simlink::kNak);
    }
  });
  Attach(server);
  EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 0);
  EXPECT_EQ(comm_.GetCommStatus(), 0);
  EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 0);
}

TEST_F(ScriptedTest, AReplyInPiecesIsReadWhole) {
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    TakeRequest(c);
    c.SendByte(simlink::kAck);
    Bytes body = {0, 0, 0x00, 0x00, 0x10, 0x00, 0x00, 0x03};  // address, count, then 4 bytes
    body.insert(body.end(), {0xA1, 0xB2, 0xC3, 0xD4});
    Reply(c, ReplyFrame(body), 1);
  });
  Attach(server);
  MEMSTR m;
  m.address = 0x1000;
  m.count = 4;
  comm_.SetMemoryParams(&m);
  ASSERT_EQ(comm_.SendCommand(code::kReadCode, kWait), 1);
  MEMSTR got;
  comm_.GetMemory(got);
  ASSERT_EQ(got.count, 4u);
  EXPECT_EQ(got.data[0], 0xA1);
  EXPECT_EQ(got.data[3], 0xD4);
}

TEST_F(ScriptedTest, BadRepliesLoseTheLink) {
  struct Case {
    const char* what;
    Bytes frame;
    uint8_t clientAnswer;
  };
  Bytes badSum = ReplyFrame({0, 0});
  badSum[badSum.size() - 2] ^= 0xFF;
  Bytes noEtx = ReplyFrame({0, 0});
  noEtx.back() = 0x04;
  const std::vector<Case> cases = {
      {"wrong check sum", badSum, simlink::kNak},
      {"no end byte", noEtx, simlink::kNak},
      {"body of one byte", ReplyFrame({0}), simlink::kNak},
      {"cut short", Bytes{simlink::kStx, 0x00, 0x04, 0x00, 0x00}, 0xEE},
  };
  for (const Case& k : cases) {
    uint8_t answer = 0;
    {
      ScriptedServer server([&](TcpConnection& c) {
        Greet(c);
        TakeRequest(c);
        c.SendByte(simlink::kAck);
        answer = Reply(c, k.frame);
      });
      comm_.Config().SetEmulatorType(nwb::emu::kOrvoN);
      ASSERT_EQ(comm_.AttachToServer(server.Port()), 1) << k.what;
      EXPECT_EQ(comm_.SendCommand(code::kHello, 1500), 0) << k.what;
      EXPECT_EQ(comm_.GetCommStatus(), 0) << k.what;
      comm_.StopComm();
    }
    EXPECT_EQ(answer, k.clientAnswer) << k.what;
  }
}

TEST_F(ScriptedTest, FailureStatusesFailTheCommandAndKeepTheLink) {
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    for (uint8_t status : {simlink::kStatusFailed, simlink::kStatusVelkError}) {
      TakeRequest(c);
      c.SendByte(simlink::kAck);
      Reply(c, ReplyFrame({status, 0, 0, 0}));
    }
    TakeRequest(c);
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0}));
  });
  Attach(server);
  EXPECT_EQ(comm_.SendCommand(code::kReset, kWait), 0);
  EXPECT_EQ(comm_.GetCommStatus(), 1);
  EXPECT_EQ(comm_.SendCommand(code::kReset, kWait), 0);
  EXPECT_EQ(comm_.GetCommStatus(), 1);
  EXPECT_EQ(comm_.SendCommand(code::kReset, kWait), 1);
}

TEST_F(ScriptedTest, NoReplyWithinTheTimeOutLosesTheLink) {
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    TakeRequest(c);
    c.SendByte(simlink::kAck);
    EXPECT_EQ(Next(c), simlink::kDc1);  // and nothing more
  });
  Attach(server);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(comm_.SendCommand(code::kHello, 300), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_EQ(comm_.GetCommStatus(), 0);
}

TEST_F(ScriptedTest, AWrongGreetingAnswerFailsTheStart) {
  ScriptedServer server([&](TcpConnection& c) { Greet(c, simlink::kNak); });
  comm_.Config().SetEmulatorType(nwb::emu::kOrvoN);
  EXPECT_EQ(comm_.AttachToServer(server.Port()), 0);
  EXPECT_EQ(comm_.GetCommStatus(), 0);
}

TEST_F(ScriptedTest, ARunIsPolledUntilTheStopReport) {
  std::atomic<int> polls{0};
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    // Breakpoint at 0x1234, then go.
    TakeRequest(c);
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0}));
    TakeRequest(c);
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0}));
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Next(c), simlink::kSyn);
      ++polls;
      c.SendByte(simlink::kSyn);
    }
    EXPECT_EQ(Next(c), simlink::kSyn);
    ++polls;
    const Bytes report = ReplyFrame({0, simlink::kStopReportMark, 0x12, 0x34});
    EXPECT_TRUE(simlink::SendFrameAfterEnq(c, report, kServerWaitMs));
    // The PC read after the report: the full width.
    const Bytes pcRead = TakeRequest(c);
    EXPECT_EQ(pcRead, (Bytes{simlink::kClassReadRegisters, simlink::registers::kPc}));
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0, 0x00, 0x00, 0x12, 0x34}));
  });
  Attach(server);
  comm_.AddBreakPoint(0x1234);
  ASSERT_EQ(comm_.SendCommand(code::kSetBreakpoint, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  ASSERT_TRUE(WaitForStop(comm_));
  EXPECT_TRUE(comm_.HasStoppedInBreakPoint());
  EXPECT_EQ(comm_.GetBreakPointPC(), 0x1234u);
  EXPECT_EQ(polls, 6);
}

}  // namespace
}  // namespace conntest
