// The connection against a scripted link server in the test's own process: refused and
// late-answered request frames, replies in pieces, bad reply frames, failure statuses, a wrong
// greeting answer, a server that stops answering or answers a byte at a time, and replies that
// answer another request.
#include <atomic>
#include <functional>

#include "common/manual_clock.h"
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
  void Attach(ScriptedServer& server, int emulator = nwb::emu::kOrvoN) {
    comm_.Config().SetEmulatorType(emulator);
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

// A frame acknowledged late, within the command's time-out, is waited for and sent once: on the
// stream nothing is lost, and a second copy would reach the server behind the first and be run
// twice. The server stalls 1.5 s (the stall is what is tested, not a synchronisation) and sees
// whether anything came meanwhile. The same on the thread that set a wait hook (the user-interface
// thread): its wait goes in slices with the hook between them, and still sends nothing more.
TEST_F(ScriptedTest, ALateAnswerIsWaitedForAndTheFrameIsSentOnce) {
  constexpr int kStallMs = 1500;
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "a wait hook" : "no wait hook");
    std::atomic<bool> sentAgain{true};
    std::atomic<int> frames{0};
    ScriptedServer server([&](TcpConnection& c) {
      Greet(c);
      TakeRequest(c);
      ++frames;
      uint8_t b = 0;
      sentAgain = c.ReceiveByte(b, kStallMs) != platform::ReceiveResult::TimedOut;
      c.SendByte(simlink::kAck);
      Reply(c, ReplyFrame({0, 0}));
    });
    NrPandexComm comm;
    int pumped = 0;
    if (hooked) comm.SetWaitHook([&] { ++pumped; });
    comm.Config().SetEmulatorType(nwb::emu::kOrvoN);
    ASSERT_EQ(comm.AttachToServer(server.Port()), 1);
    ASSERT_EQ(comm.SendCommand(code::kHello, kWait), 1);
    EXPECT_FALSE(sentAgain);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(comm.GetCommStatus(), 1);
    EXPECT_EQ(pumped > 0, hooked);
    comm.StopComm();
  }
}

// A run's poll and the PC read after its stop, each answered 3 s late on the test's clock (past any
// shorter wait than a command's): both are waited for, the stop is seen and the link stands.
TEST_F(ScriptedTest, ARunsPollAndThePcReadAfterItsStopAreWaitedFor) {
  constexpr auto kLate = std::chrono::milliseconds(3000);
  simtest::ManualClock clock;
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    TakeRequest(c);  // go
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0}));
    EXPECT_EQ(Next(c), simlink::kSyn);
    clock.Advance(kLate);
    const Bytes report = ReplyFrame({0, simlink::kStopReportMark, 0x12, 0x34});
    EXPECT_TRUE(simlink::SendFrameAfterEnq(c, report, kServerWaitMs));
    TakeRequest(c);  // the PC
    clock.Advance(kLate);
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0, 0x00, 0x00, 0x12, 0x34}));
  });
  comm_.SetClock(clock);
  Attach(server);
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  ASSERT_TRUE(WaitForStop(comm_));
  EXPECT_TRUE(comm_.HasPcChanged());
  EXPECT_EQ(comm_.GetPCAddress(), 0x1234u);
  EXPECT_EQ(comm_.GetCommStatus(), 1);
  EXPECT_EQ(comm_.GetLinkLoss(), targetconn::LinkLoss::kNone);
  comm_.StopComm();
  comm_.SetClock(simlink::SteadyClock());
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
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10000));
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

// Stop Running on the thread that set the wait hook (the user-interface thread) while the run's
// watcher holds the link in a poll the target does not answer: that thread pumps at every turn of
// its wait for the watcher. The server answers the poll only once the hook has run a number of
// times (the bound only keeps a wait that does not pump from hanging the test), then takes the stop,
// its poll and the PC read.
TEST_F(ScriptedTest, StopWhileARunsPollIsHeldPumpsTheWaitingThreadMeanwhile) {
  constexpr int kPumpsSeen = 8;
  std::atomic<int> pumped{0}, pumpedWhileHeld{0};
  std::atomic<bool> pollHeld{false};
  ScriptedServer server([&](TcpConnection& c) {
    Greet(c);
    TakeRequest(c);  // go
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0}));
    EXPECT_EQ(Next(c), simlink::kSyn);
    const int before = pumped;
    pollHeld = true;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pumped - before < kPumpsSeen && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pumpedWhileHeld = pumped - before;
    c.SendByte(simlink::kSyn);
    EXPECT_EQ(TakeRequest(c), (Bytes{simlink::kClassStop, simlink::stop::kStop}));
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0}));
    EXPECT_EQ(Next(c), simlink::kSyn);
    c.SendByte(simlink::kSyn);
    TakeRequest(c);  // the PC
    c.SendByte(simlink::kAck);
    Reply(c, ReplyFrame({0, 0, 0x00, 0x00, 0x12, 0x34}));
  });
  comm_.SetWaitHook([&] { ++pumped; });
  Attach(server);
  ASSERT_EQ(comm_.SendCommand(code::kGo, kWait), 1);
  for (int waited = 0; waited < kServerWaitMs && !pollHeld; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(pollHeld);
  ASSERT_EQ(comm_.SendCommand(code::kStop, kWait), 1);
  EXPECT_GE(pumpedWhileHeld, kPumpsSeen);
  EXPECT_EQ(comm_.GetPCAddress(), 0x1234u);
  EXPECT_EQ(comm_.GetLinkLoss(), targetconn::LinkLoss::kNone);
  comm_.StopComm();
}

// One deadline for the whole exchange: a reply whose bytes each come well within the command's
// time-out, but whose whole takes longer, fails the command and drops the link, as for a server
// that says nothing; so does a reply that comes in time after an acknowledgement that took most
// of the time. The test's clock moves before the server's bytes; no real time passes.
TEST_F(ScriptedTest, AnExchangePastItsDeadlineLosesTheLink) {
  using std::chrono::milliseconds;
  struct Row {
    const char* what;
    int timeoutMs;
    milliseconds beforeAck, beforeReply, perReplyByte;
  };
  const Row rows[] = {
      {"a reply byte every 3 s", kWait, milliseconds(0), milliseconds(0), milliseconds(3000)},
      {"acknowledged after 0.6 of the time, the reply after another 0.6", 1000, milliseconds(600),
       milliseconds(600), milliseconds(0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    simtest::ManualClock clock;
    ScriptedServer server([&](TcpConnection& c) {
      Greet(c);
      TakeRequest(c);
      clock.Advance(row.beforeAck);
      c.SendByte(simlink::kAck);
      EXPECT_EQ(Next(c), simlink::kDc1);
      clock.Advance(row.beforeReply);
      Bytes bytes = {simlink::kEnq};
      const Bytes frame = ReplyFrame({0, 0, 0x00, 0x00, 0x12, 0x34});
      bytes.insert(bytes.end(), frame.begin(), frame.end());
      for (uint8_t b : bytes) {
        clock.Advance(row.perReplyByte);
        if (!c.SendByte(b)) break;
      }
    });
    comm_.SetClock(clock);
    Attach(server);
    EXPECT_EQ(comm_.SendCommand(code::kReadPc, row.timeoutMs), 0);
    EXPECT_EQ(comm_.GetCommStatus(), 0);
    EXPECT_EQ(comm_.SendCommand(code::kHello, kWait), 0);
    comm_.StopComm();
    comm_.SetClock(simlink::SteadyClock());  // the test's clock ends with the row
  }
}

// Sound replies that answer some other request: shown as the one asked for they would be wrong
// data, so the link is dropped instead. Each case answers its requests with the bodies given; the
// last one is the wrong one.
TEST_F(ScriptedTest, AReplyToAnotherRequestLosesTheLink) {
  // A breakpoint list page: start, total (twice), addresses from 0x100 on.
  auto page = [](uint16_t start, uint16_t total, int n) {
    Bytes body = {0, 0, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                  static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total),
                  static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total)};
    for (int i = 0; i < n; ++i) body.insert(body.end(), {0, 0, 0x01, static_cast<uint8_t>(start + i)});
    return body;
  };
  // An OrvoN register set of the mask given, every register's bytes present.
  auto registers = [](uint32_t mask) {
    Bytes body = {0, 0, static_cast<uint8_t>(mask >> 24), static_cast<uint8_t>(mask >> 16),
                  static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(mask)};
    body.resize(body.size() + 53, 0x11);  // ten 4-byte registers, SPS, two more of 4, three bytes
    return body;
  };
  const Bytes readAt1000 = {0, 0, 0x00, 0x00, 0x10, 0x00, 0x00, 0x03, 1, 2, 3, 4};
  const std::initializer_list<uint8_t> kOrvoBPrefix = {0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    int command;
    std::vector<Bytes> replies;
    int emulator = nwb::emu::kOrvoN;
  };
  auto withEcho = [&](std::initializer_list<uint8_t> prefix, size_t dataBytes) {
    Bytes body = {0, 0};
    body.insert(body.end(), prefix);
    body.resize(body.size() + dataBytes, 0x5A);
    return body;
  };
  const std::vector<Case> cases = {
      {"memory from another address", code::kReadCode, {withEcho({0x00, 0x00, 0x20, 0x00, 0x00, 0x03}, 4)}},
      {"memory of another count", code::kReadCode, {withEcho({0x00, 0x00, 0x10, 0x00, 0x00, 0x07}, 4)}},
      {"more memory than asked for", code::kReadCode, {withEcho({0x00, 0x00, 0x10, 0x00, 0x00, 0x03}, 8)}},
      // OrvoB's prefix echoes nothing: the length alone tells a reply to another read.
      {"less OrvoB memory than asked for", code::kReadCode, {withEcho(kOrvoBPrefix, 3)}, nwb::emu::kOrvoB},
      {"more OrvoB memory than asked for", code::kReadCode, {withEcho(kOrvoBPrefix, 8)}, nwb::emu::kOrvoB},
      {"other registers", code::kReadRegisters, {registers(0x0000FFFE)}},
      {"breakpoint pages that repeat", code::kReadBreakpoints, {page(0, 300, 127), page(0, 300, 127)}},
      {"breakpoint pages past the total", code::kReadBreakpoints, {page(0, 130, 127), page(127, 130, 5)}},
      {"breakpoint total that changes", code::kReadBreakpoints, {page(0, 300, 127), page(127, 200, 73)}},
  };
  // Greets, then answers each request with the next body; reads ask for 4 bytes at 0x1000.
  auto answering = [](std::vector<Bytes> replies) {
    return [replies](TcpConnection& c) {
      Greet(c);
      for (const Bytes& body : replies) {
        TakeRequest(c);
        c.SendByte(simlink::kAck);
        Reply(c, ReplyFrame(body));
      }
    };
  };
  MEMSTR m;
  m.address = 0x1000;
  m.count = 4;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedServer server(answering(k.replies));
    Attach(server, k.emulator);
    comm_.SetMemoryParams(&m);
    EXPECT_EQ(comm_.SendCommand(k.command, kWait), 0);
    EXPECT_EQ(comm_.GetCommStatus(), 0);
    comm_.StopComm();
  }
  // The same requests answered soundly: the data as asked for, the list whole and in order.
  ScriptedServer server(answering({readAt1000, registers(targetconn::orvon_mask::kAll), page(0, 300, 127),
                                   page(127, 300, 127), page(254, 300, 46)}));
  Attach(server);
  comm_.SetMemoryParams(&m);
  ASSERT_EQ(comm_.SendCommand(code::kReadCode, kWait), 1);
  comm_.GetMemory(m);
  EXPECT_EQ(m.data[3], 4);
  ASSERT_EQ(comm_.SendCommand(code::kReadRegisters, kWait), 1);
  ASSERT_EQ(comm_.SendCommand(code::kReadBreakpoints, kWait), 1);
  std::vector<uint32_t> list;
  comm_.ReceiveBreakPoint(list);
  ASSERT_EQ(list.size(), 300u);
  EXPECT_EQ(list[299], 0x100u + static_cast<uint8_t>(254 + 45));
  comm_.StopComm();
  // An OrvoB read answered with as many bytes as asked for.
  ScriptedServer orvoB(answering({withEcho(kOrvoBPrefix, 4)}));
  Attach(orvoB, nwb::emu::kOrvoB);
  comm_.SetMemoryParams(&m);
  ASSERT_EQ(comm_.SendCommand(code::kReadCode, kWait), 1);
  comm_.GetMemory(m);
  EXPECT_EQ(m.count, 4u);
  EXPECT_EQ(m.data[3], 0x5A);
}

}  // namespace
}  // namespace conntest
