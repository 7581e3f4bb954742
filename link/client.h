// A blocking client of the simulator link, as the IDE's target connection drives a simulator:
// connect, greet, and then requests (ENQ, frame, DC1, reply), polls during a run (SYN) and aborts
// (CAN). Each exchange has one deadline for all its answers, on a clock the caller may give (a test
// moves its own), so a peer that trickles bytes cannot stretch it. One connection, one thread;
// every call returns what went wrong instead of throwing, so a caller can turn it into its own
// message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "link/deadline.h"
#include "link/frame.h"
#include "link/protocol.h"
#include "platform/tcp_link.h"

namespace simlink {

enum class LinkError {
  None,
  NotConnected,   // no connection is open
  ConnectFailed,  // the server could not be reached
  TimedOut,       // an answer was not whole by the exchange's deadline
  Closed,         // the connection ended or failed
  Refused,        // the server answered a request frame with NAK
  Unexpected,     // a control byte the exchange does not allow (LastByte() holds it)
  BadFrame,       // a reply frame whose checksum or end byte is wrong
  BadHandshake,   // the greeting was not answered with the handshake answer and CR
  Abandoned,      // the wait's hook gave the exchange up before its answer came
};

const char* Describe(LinkError error);

// A reply body taken apart: status, second byte, data.
struct Reply {
  uint8_t status = 0;
  uint8_t second = 0;
  Bytes data;
  bool Ok() const { return status == kStatusOk; }
};
// False when the body is shorter than status and second byte.
bool ParseReply(const Bytes& body, Reply& reply);

// What a stop report says: the status (success, or a failed instruction on Velk) and the low 16
// bits of the program counter.
struct StopReport {
  uint8_t status = 0;
  uint16_t pc = 0;
};
// False when the body is not a stop report.
bool ParseStopReport(const Bytes& body, StopReport& report);

class Client {
 public:
  static constexpr int kDefaultTimeoutMs = 5000;

  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects to the host (a name or a dotted address) within the time-out.
  LinkError Connect(const std::string& host, uint16_t port, int timeoutMs = kDefaultTimeoutMs);
  // Takes a connection made elsewhere (a socket pair, a connection a test made).
  void Adopt(platform::TcpConnection connection) { connection_ = std::move(connection); }
  // Ends the connection in order; the server ends its session.
  void Close() { connection_ = platform::TcpConnection(); }
  // Ends the connection with a reset: the server's next receive fails.
  void Reset() { connection_.Reset(); }
  // Ends both directions at once, from any thread: an exchange waiting on another thread ends
  // (Closed) instead of waiting out its deadline. The connection stays to be closed.
  void Interrupt() { connection_.Shutdown(); }
  bool Connected() const { return connection_.Valid(); }
  // The time an exchange may take, unless a call says otherwise.
  void SetTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }
  int Timeout() const { return timeoutMs_; }
  // What the waits do between their slices (see WaitHook); empty: each wait is one read.
  void SetWaitHook(WaitHook hook) { hook_ = std::move(hook); }
  // The clock deadlines are kept on (the machine's monotonic clock unless given); it must outlive
  // the client.
  void SetClock(const Clock& clock) { clock_ = &clock; }
  // timeoutMs from now on the client's clock (negative: the client's time-out).
  Deadline DeadlineIn(int timeoutMs = -1) const { return Deadline(*clock_, Wait(timeoutMs)); }

  // Sends the greeting line and CR; the server answers the handshake answer byte and CR within the
  // time-out (the two bytes that came are left in answer when one is given).
  LinkError Handshake(const std::string& greeting, Bytes* answer = nullptr);

  // The whole request: the request frame, DC1 and the reply, all within timeoutMs (slow commands
  // need longer than the default).
  LinkError Call(uint8_t cls, uint8_t command, const Bytes& data, Reply& reply, int timeoutMs = -1);

  // The steps of an exchange, for callers that drive the protocol themselves. A deadline given
  // is the exchange's: its steps share it, and the time a wait hook held the thread while the
  // server answered is given back to it (ReceiveBy).
  // ENQ with the frame of class, command and data, then the server's ACK to each (Refused on
  // NAK).
  LinkError SendRequest(uint8_t cls, uint8_t command, const Bytes& data);
  // The same with a frame as given, whether sound or not; both answers by the deadline.
  LinkError SendRequestFrame(const Bytes& frame, int answerTimeoutMs = -1);
  LinkError SendRequestFrame(const Bytes& frame, Deadline& deadline);
  // ENQ and the server's ACK: a request frame may follow.
  LinkError Announce();
  LinkError Announce(Deadline& deadline);
  // The server's answer to a request frame: ACK gives None, NAK Refused.
  LinkError ReadFrameAnswer(int timeoutMs = -1);
  LinkError ReadFrameAnswer(Deadline& deadline);
  // DC1 with the ACK of the server's coming ENQ: the server runs the request and sends its reply
  // body, the whole reply by the deadline.
  LinkError Execute(Bytes& body, int timeoutMs = -1);
  LinkError Execute(Bytes& body, Deadline& deadline);
  // SYN during a run: reported false when the server answered SYN (nothing yet), else the body
  // holds the stop report that came.
  LinkError Poll(Bytes& body, bool& reported, int timeoutMs = -1);
  // CAN: the server stops watching the run and answers an empty success reply.
  LinkError Cancel(Bytes& body, int timeoutMs = -1);

  // Single bytes, for diagnosis and for testing servers with what a sound client never sends.
  LinkError SendByte(uint8_t b);
  LinkError SendBytes(const uint8_t* data, size_t n);
  LinkError ReadByte(uint8_t& b, int timeoutMs = -1);
  LinkError ReadByte(uint8_t& b, Deadline& deadline);
  // The last byte received outside a frame.
  uint8_t LastByte() const { return lastByte_; }

  // Sees every control byte and frame that passes, as sent (true) or received (false): a
  // connection's traffic log. A received frame is shown as it came when it checked.
  using Tap = std::function<void(bool sent, const uint8_t* data, size_t n)>;
  void SetTap(Tap tap) { tap_ = std::move(tap); }

 private:
  int Wait(int timeoutMs) const { return timeoutMs < 0 ? timeoutMs_ : timeoutMs; }
  // After the server's ENQ: ACK, the reply frame by the deadline, and ACK (NAK for a frame that
  // does not check); TakeReplyFrame when the ACK went before.
  LinkError ReceiveReplyFrame(Bytes& body, Deadline& deadline);
  LinkError TakeReplyFrame(Bytes& body, Deadline& deadline);
  // Two pieces in one send, each shown to the tap as its own.
  LinkError SendTogether(const uint8_t* first, size_t n, const uint8_t* second, size_t m);
  LinkError Expect(uint8_t wanted, Deadline& deadline);

  platform::TcpConnection connection_;
  int timeoutMs_ = kDefaultTimeoutMs;
  const Clock* clock_ = &SteadyClock();
  uint8_t lastByte_ = 0;
  Tap tap_;
  WaitHook hook_;
};

}  // namespace simlink
