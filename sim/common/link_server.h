// The simulator link: the framed byte protocol the IDE's target connection speaks, one client
// per session, and the command set that turns (class, command) pairs into operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/tcp_link.h"
#include "sim/common/breakpoints.h"
#include "sim/common/run_control.h"
#include "sim/common/target.h"

namespace sim {

// Control bytes.
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kEnq = 0x05;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kDc1 = 0x11;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kSyn = 0x16;
inline constexpr uint8_t kCan = 0x18;
inline constexpr uint8_t kCr = 0x0D;
// The server's answer to the client's greeting line, the same for every simulator.
inline constexpr uint8_t kHandshakeAnswer = 0x06;

inline constexpr size_t kLinkDataSize = 514;
inline constexpr uint16_t kMaxBodyLength = kLinkDataSize + 2;
inline constexpr uint8_t kStatusOk = 0;
inline constexpr uint8_t kStatusFailed = 2;
inline constexpr uint8_t kStopReportMark = 8;
// How long the server waits for the rest of a frame once it has begun.
inline constexpr int kFrameTimeoutMs = 5000;
inline constexpr int kRunPollMs = 100;

// The frame around a payload: STX, length (high, low), payload, checksum, ETX. The checksum makes
// the byte sum of payload and checksum 0 modulo 256.
std::vector<uint8_t> EncodeFrame(const uint8_t* payload, size_t length);

enum class FrameRead {
  Valid,    // payload holds the frame's payload
  BadSum,   // read whole, but the checksum or the end byte is wrong; payload holds the payload
  Refused,  // no STX, or a length below class and command or above the limit (read to its end)
  Cut,      // the connection closed, or a byte did not come within the time-out
};

// Reads one frame whole however the peer's bytes are split: STX, the length, then length + 2
// bytes, each byte within the time-out, so a frame's bytes are never taken for control bytes.
FrameRead ReadWholeFrame(platform::TcpConnection& connection, int timeoutMs, size_t maxPayload,
                         std::vector<uint8_t>& payload);

// ENQ, the peer's answer byte, the frame, and the peer's ACK; false when the connection failed or
// the frame was not acknowledged.
bool SendFrameAfterEnq(platform::TcpConnection& connection, const std::vector<uint8_t>& frame, int timeoutMs);

struct RequestRecord {
  uint16_t dataLength = 0;
  uint8_t cls = 0;
  uint8_t command = 0;
  uint8_t data[kLinkDataSize] = {};
};

struct ReplyRecord {
  uint16_t bodyLength = 0;
  uint8_t status = 0;
  uint8_t second = 0;
  uint8_t data[kLinkDataSize] = {};
};

uint32_t GetBigEndian(const uint8_t* data, int n);
void PutBigEndian(uint8_t* destination, uint32_t value, int n);

// The operations of the link, by slot. A processor's command set overrides Execute for its own
// slots and hands the rest to the base.
class LinkCommandSet {
 public:
  LinkCommandSet(RequestRecord& request, ReplyRecord& reply, ReplyRecord& stopReport, SimTarget& target,
                 RunControl& run, BreakpointList& breakpoints)
      : request_(request), reply_(reply), stopReport_(stopReport), target_(target), run_(run), breakpoints_(breakpoints) {}
  virtual ~LinkCommandSet() = default;

  // Runs one slot: 0, or -1 for failure; the reply's body length is the data bytes written.
  virtual int Execute(int slot);
  void BuildStopReport();

 protected:
  int Unsupported() {
    reply_.bodyLength = 0;
    return -1;
  }
  int Succeed() {
    reply_.bodyLength = 0;
    return 0;
  }
  // Blocks of a storage space: address (addressBytes), count (2), count+1 bytes. The read puts the
  // address and count before the bytes, or zeros in their place when echo is false, and fails when
  // they do not fit the reply; the write ANDs each byte's address with wrap.
  int ReadBlock(int space, int addressBytes, bool echo);
  int WriteBlock(int space, int addressBytes, uint32_t wrap);
  int ReadMemoryBlock(bool echo) { return ReadBlock(kMemorySpace, 4, echo); }
  int WriteMemoryBlock() { return WriteBlock(kMemorySpace, 4, 0xFFFFFFFF); }
  RequestRecord& request_;
  ReplyRecord& reply_;
  ReplyRecord& stopReport_;
  SimTarget& target_;
  RunControl& run_;
  BreakpointList& breakpoints_;
};

// The command sets of processor types 1 to 3, which other simulators select; nullptr for any
// other type.
std::unique_ptr<LinkCommandSet> CreateSharedCommandSet(int type, RequestRecord& request, ReplyRecord& reply,
                                                       ReplyRecord& stopReport, SimTarget& target, RunControl& run,
                                                       BreakpointList& breakpoints);

// The slot of a (class, command) pair, or -1 when the class has no such command.
int SlotOf(uint8_t cls, uint8_t command);

class LinkServer {
 public:
  LinkServer(SimTarget& target, RunControl& run, BreakpointList& breakpoints, const char* banner)
      : target_(target), run_(run), breakpoints_(breakpoints), banner_(banner) {}
  void SetCommandSet(LinkCommandSet* commands) { commands_ = commands; }
  RequestRecord& Request() { return request_; }
  ReplyRecord& Reply() { return reply_; }
  ReplyRecord& StopReport() { return stopReport_; }

  // The whole session on 127.0.0.1:port; 0 when it ends on the client's side, else the error number.
  int Run(uint16_t port);
  // Answers the request record into the reply record through the class's handler (also
  // without a connection, for tests and fuzzing).
  void HandleClass();

 private:
  void ReceiveFrame();
  void Execute();
  void SendReply();
  void Abort();
  bool SendFrame(const ReplyRecord& record);
  void NoticeEndOfRun();
  void EndSession();

  SimTarget& target_;
  RunControl& run_;
  BreakpointList& breakpoints_;
  const char* banner_;
  LinkCommandSet* commands_ = nullptr;
  platform::TcpConnection connection_;
  RequestRecord request_;
  ReplyRecord reply_;
  ReplyRecord stopReport_;
  bool replyPending_ = false;
  int running_ = 0;
};

}  // namespace sim
