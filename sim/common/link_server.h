// The simulator link: the framed byte protocol the IDE's target connection speaks, one client
// per session, and the command set that turns (class, command) pairs into operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/frame.h"
#include "link/protocol.h"
#include "platform/tcp_link.h"
#include "sim/common/breakpoints.h"
#include "sim/common/run_control.h"
#include "sim/common/target.h"

namespace sim {

// The protocol's bytes, classes and commands are link/protocol.h's; these are the server's own.
inline constexpr size_t kLinkDataSize = simlink::kLinkDataSize;
inline constexpr uint16_t kMaxBodyLength = simlink::kMaxBodyLength;
// How long the server waits for the rest of a frame once it has begun.
inline constexpr int kFrameTimeoutMs = 5000;
inline constexpr int kRunPollMs = 100;

// The operation slots of a command set in their fixed order. The (class, command) table maps the
// pairs onto them; slots named after a class and command byte have no operation of their own in
// any processor type, and three slots no pair reaches.
enum LinkSlot : int {
  // class 0
  kSlotIdentify, kSlotAcknowledge1, kSlotAcknowledge2, kSlotAcknowledge4,
  // class 3
  kSlotResetTarget, kSlotResetAndGo, kSlotReset80, kSlotReset81,
  // class 4
  kSlotReadBreakpoints, kSlotReadBreakpoints80, kSlotListBreakpoints,
  // class 5
  kSlotSetBreakpoints, kSlotSetBreakpoints80, kSlotAddBreakpoints, kSlotSetBreakpoints21, kSlotSetBreakpoints22,
  kSlotSetBreakpoints23, kSlotSetBreakpoints24, kSlotSetBreakpoints25, kSlotSetBreakpoints26, kSlotSetBreakpoints27,
  kSlotSetBreakpoints28, kSlotSetBreakpoints29, kSlotSetBreakpoints2B, kSlotSetBreakpoints2A,
  // class 6
  kSlotClearAllBreakpoints, kSlotClearBreakpoints80, kSlotClearBreakpoints, kSlotClearBreakpoints81,
  // class 7
  kSlotRead00, kSlotRead01, kSlotRead02, kSlotRead04, kSlotRead08, kSlotRead10, kSlotReadInternalRegisters,
  kSlotReadIo, kSlotReadMemory,
  // class 8
  kSlotWrite00, kSlotWrite01, kSlotWrite02, kSlotWrite04, kSlotWrite08, kSlotWrite10, kSlotWriteInternalRegisters,
  kSlotWriteIo, kSlotWriteMemory,
  // class 9
  kSlotReadPc, kSlotReadRegisters80, kSlotReadRegisters01, kSlotReadRegisters02, kSlotReadRegisters04,
  kSlotReadRegisters08, kSlotReadRegisterMask, kSlotReadRegisterSet,
  // class 10
  kSlotWritePc, kSlotWriteRegisters80, kSlotWriteRegisters01, kSlotWriteRegisters04, kSlotWriteRegisters08,
  kSlotUnreached60, kSlotWriteRegisterMask, kSlotWriteRegisterSet,
  // class 11
  kSlotGo, kSlotGoFrom, kSlotGo80,
  // class 12
  kSlotStop, kSlotStop80,
  // class 13
  kSlotStep, kSlotStep80,
  // classes 32 and 33 (the last two slots are shared by both)
  kSlotReadIoControl, kSlotReadMmu, kSlotUnreached72, kSlotUnreached73, kSlotWriteIoControl, kSlotWriteMmu,
  kSlotControl20, kSlotControl22,
  // class 11 again: the run out of the current routine, behind the slots that keep their places
  kSlotGoOut,
  kSlotCount
};
static_assert(kSlotReadPc == 47 && kSlotGo == 63 && kSlotGoOut == 78, "the slots keep their places");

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

// The processor types of the shared command sets, which other simulators select.
inline constexpr int kCommandSetType1 = 1;
inline constexpr int kCommandSetType2 = 2;
inline constexpr int kCommandSetType3 = 3;

// The command sets of processor types 1 to 3; nullptr for any other type.
std::unique_ptr<LinkCommandSet> CreateSharedCommandSet(int type, RequestRecord& request, ReplyRecord& reply,
                                                       ReplyRecord& stopReport, SimTarget& target, RunControl& run,
                                                       BreakpointList& breakpoints);

// The slot of a (class, command) pair, or -1 when the class has no such command.
int SlotOf(uint8_t cls, uint8_t command);

class LinkServer {
 public:
  LinkServer(RunControl& run, const char* banner) : run_(run), banner_(banner) {}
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

  RunControl& run_;
  const char* banner_;
  LinkCommandSet* commands_ = nullptr;
  platform::TcpConnection connection_;
  RequestRecord request_;
  ReplyRecord reply_;
  ReplyRecord stopReport_;
  bool replyPending_ = false;
  int running_ = 0;
  // The memory writes taken, and the one the process stops itself at (hold_point.h; 0: none).
  int writesTaken_ = 0;
  int holdAtWrite_ = 0;
  // The runs started, and the one after whose answer the process stops itself (0: none).
  int runsStarted_ = 0;
  int holdAfterRun_ = 0;
};

}  // namespace sim
