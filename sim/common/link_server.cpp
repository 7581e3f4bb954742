#include "sim/common/link_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace sim {

namespace {

constexpr int kRunningPoll = 1;
constexpr int kStopped = 3;

struct ClassSlots {
  uint8_t command;
  int slot;
};

}  // namespace

uint32_t GetBigEndian(const uint8_t* data, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = (value << 8) | data[i];
  return value;
}

void PutBigEndian(uint8_t* destination, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) destination[i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
}

std::vector<uint8_t> EncodeFrame(const uint8_t* payload, size_t length) {
  std::vector<uint8_t> frame;
  frame.reserve(length + 5);
  frame.push_back(kStx);
  frame.push_back(static_cast<uint8_t>(length >> 8));
  frame.push_back(static_cast<uint8_t>(length));
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) {
    frame.push_back(payload[i]);
    sum = static_cast<uint8_t>(sum + payload[i]);
  }
  frame.push_back(static_cast<uint8_t>(-sum));
  frame.push_back(kEtx);
  return frame;
}

FrameRead ReadWholeFrame(platform::TcpConnection& connection, int timeoutMs, size_t maxPayload,
                         std::vector<uint8_t>& payload) {
  payload.clear();
  auto next = [&](uint8_t& b) { return connection.ReceiveByte(b, timeoutMs) == platform::ReceiveResult::Byte; };
  uint8_t stx = 0, high = 0, low = 0;
  if (!next(stx)) return FrameRead::Cut;
  if (stx != kStx) return FrameRead::Refused;
  if (!next(high) || !next(low)) return FrameRead::Cut;
  const size_t n = (static_cast<size_t>(high) << 8) | low;
  const bool fits = n >= 2 && n <= maxPayload;
  // The payload, checksum and end byte are read even when the length is refused.
  uint8_t sum = 0, b = 0;
  for (size_t i = 0; i < n + 2; ++i) {
    if (!next(b)) {
      payload.clear();
      return FrameRead::Cut;
    }
    if (!fits) continue;
    if (i < n) payload.push_back(b);
    if (i <= n) sum = static_cast<uint8_t>(sum + b);
  }
  if (!fits) return FrameRead::Refused;
  return sum == 0 && b == kEtx ? FrameRead::Valid : FrameRead::BadSum;
}

bool SendFrameAfterEnq(platform::TcpConnection& connection, const std::vector<uint8_t>& frame, int timeoutMs) {
  if (!connection.SendByte(kEnq)) return false;
  uint8_t answer = 0;
  if (connection.ReceiveByte(answer, timeoutMs) != platform::ReceiveResult::Byte) return false;
  if (!connection.Send(frame.data(), frame.size())) return false;
  return connection.ReceiveByte(answer, timeoutMs) == platform::ReceiveResult::Byte && answer == kAck;
}

int SlotOf(uint8_t cls, uint8_t command) {
  static const std::vector<std::vector<ClassSlots>> kTable = [] {
    std::vector<std::vector<ClassSlots>> t(34);
    t[0] = {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x04, 3}};
    t[3] = {{0x00, 4}, {0x01, 5}, {0x80, 6}, {0x81, 7}};
    t[4] = {{0x00, 8}, {0x80, 9}, {0x20, 10}};
    t[5] = {{0x00, 11}, {0x80, 12}, {0x20, 13}, {0x21, 14}, {0x22, 15}, {0x23, 16}, {0x24, 17}, {0x25, 18},
            {0x26, 19}, {0x27, 20}, {0x28, 21}, {0x29, 22}, {0x2B, 23}, {0x2A, 24}};
    t[6] = {{0x00, 25}, {0x80, 26}, {0x01, 27}, {0x81, 28}};
    t[7] = {{0x00, 29}, {0x01, 30}, {0x02, 31}, {0x04, 32}, {0x08, 33}, {0x10, 34}, {0x20, 35}, {0x22, 36}, {0x21, 37}};
    t[8] = {{0x00, 38}, {0x01, 39}, {0x02, 40}, {0x04, 41}, {0x08, 42}, {0x10, 43}, {0x20, 44}, {0x22, 45}, {0x21, 46}};
    t[9] = {{0x00, 47}, {0x80, 48}, {0x01, 49}, {0x02, 50}, {0x04, 51}, {0x08, 52}, {0x20, 53}, {0x21, 54}};
    t[10] = {{0x00, 55}, {0x80, 56}, {0x01, 57}, {0x04, 58}, {0x08, 59}, {0x20, 61}, {0x21, 62}};
    t[11] = {{0x00, 63}, {0x01, 64}, {0x80, 65}};
    t[12] = {{0x00, 66}, {0x80, 67}};
    t[13] = {{0x00, 68}, {0x80, 69}};
    t[32] = {{0x00, 70}, {0x01, 71}, {0x20, 76}, {0x22, 77}};
    t[33] = {{0x00, 74}, {0x01, 75}, {0x20, 76}, {0x22, 77}};
    return t;
  }();
  if (cls >= kTable.size()) return -1;
  for (const ClassSlots& s : kTable[cls]) {
    if (s.command == command) return s.slot;
  }
  return -1;
}

void LinkCommandSet::BuildStopReport() {
  const uint32_t pc = target_.ProgramCounter();
  stopReport_.data[0] = static_cast<uint8_t>(pc >> 8);
  stopReport_.data[1] = static_cast<uint8_t>(pc);
  stopReport_.bodyLength = 2;
}

int LinkCommandSet::Execute(int slot) {
  reply_.bodyLength = 0;
  const uint8_t* in = request_.data;
  const uint32_t length = request_.dataLength;
  const int pcBytes = target_.Profile().linkPcBytes;
  switch (slot) {
    case 0: {
      static constexpr uint8_t kIdentity[8] = {0, 0, 0, 0, 0, 0, 0x01, 0x02};
      for (int i = 0; i < 8; ++i) reply_.data[i] = kIdentity[i];
      reply_.bodyLength = 8;
      return 0;
    }
    case 1:
    case 2:
    case 3:
      return 0;
    case 4:
      target_.ResetRegisters();
      return 0;
    case 5:
      target_.ResetRegisters();
      return run_.GoUntilStop() == 0 ? 0 : -1;
    case 8:
    case 10: {
      const uint32_t start = length >= 2 ? GetBigEndian(in, 2) : 0;
      const uint32_t count = breakpoints_.Count();
      PutBigEndian(reply_.data, start, 2);
      PutBigEndian(reply_.data + 2, count, 2);
      PutBigEndian(reply_.data + 4, count, 2);
      uint32_t at = 6;
      for (uint32_t i = start; i < count && at + 4 <= kLinkDataSize; ++i) {
        uint32_t address = 0;
        if (!breakpoints_.At(i, address)) return -1;
        PutBigEndian(reply_.data + at, address, 4);
        at += 4;
      }
      reply_.bodyLength = static_cast<uint16_t>(at);
      return 0;
    }
    case 11:
    case 13:
      for (uint32_t i = 0; i + 4 <= length; i += 4) breakpoints_.Add(GetBigEndian(in + i, 4), 0);
      return 0;
    case 25:
      breakpoints_.ClearAll();
      return 0;
    case 27:
      for (uint32_t i = 0; i + 4 <= length; i += 4) breakpoints_.Remove(GetBigEndian(in + i, 4));
      return 0;
    case 47:
      PutBigEndian(reply_.data, target_.ProgramCounter(), pcBytes);
      reply_.bodyLength = static_cast<uint16_t>(pcBytes);
      return 0;
    case 55:
      if (length < static_cast<uint32_t>(pcBytes)) return -1;
      target_.SetProgramCounter(GetBigEndian(in, pcBytes));
      return 0;
    case 63:
      return run_.GoUntilStop() == 0 ? 0 : -1;
    case 64:
      if (length < static_cast<uint32_t>(pcBytes)) return -1;
      target_.SetProgramCounter(GetBigEndian(in, pcBytes));
      return run_.GoUntilStop() == 0 ? 0 : -1;
    case 66:
      run_.SignalStop();
      run_.JoinRun();
      BuildStopReport();
      stopReport_.bodyLength += 2;
      stopReport_.status = kStatusOk;
      stopReport_.second = kStopReportMark;
      return 0;
    case 68:
      if (length < 2) return -1;
      run_.StepInstructions(GetBigEndian(in, 2));
      return 0;
    default:
      return Unsupported();
  }
}

int LinkCommandSet::ReadBlock(int space, int addressBytes, bool echo) {
  reply_.bodyLength = 0;
  const uint32_t header = static_cast<uint32_t>(addressBytes) + 2;
  if (request_.dataLength < header) return -1;
  const uint32_t address = GetBigEndian(request_.data, addressBytes);
  const uint32_t count = GetBigEndian(request_.data + addressBytes, 2);
  if (count + 1 > kLinkDataSize - header) return -1;
  PutBigEndian(reply_.data, echo ? address : 0, addressBytes);
  PutBigEndian(reply_.data + addressBytes, echo ? count : 0, 2);
  // The address does not wrap: a byte beyond the space fails the read.
  for (uint32_t i = 0; i <= count; ++i) {
    if (!target_.ReadMemoryByte(space, address + i, reply_.data[header + i])) return -1;
  }
  reply_.bodyLength = static_cast<uint16_t>(header + count + 1);
  return 0;
}

int LinkCommandSet::WriteBlock(int space, int addressBytes, uint32_t wrap) {
  reply_.bodyLength = 0;
  const uint32_t header = static_cast<uint32_t>(addressBytes) + 2;
  if (request_.dataLength < header) return -1;
  const uint32_t address = GetBigEndian(request_.data, addressBytes);
  const uint32_t count = GetBigEndian(request_.data + addressBytes, 2);
  if (request_.dataLength < header + count + 1) return -1;
  for (uint32_t i = 0; i <= count; ++i) {
    if (!target_.WriteMemoryByte(space, (address + i) & wrap, request_.data[header + i])) return -1;
  }
  return 0;
}

namespace {

class LinkCommandsType1 : public LinkCommandSet {
 public:
  using LinkCommandSet::LinkCommandSet;
  int Execute(int slot) override {
    switch (slot) {
      case 29: case 30: case 38: case 39: case 49: case 50: case 51: case 57:
        return Succeed();
      default:
        return LinkCommandSet::Execute(slot);
    }
  }
};

class LinkCommandsType2 : public LinkCommandSet {
 public:
  using LinkCommandSet::LinkCommandSet;
  int Execute(int slot) override {
    switch (slot) {
      case 35: case 36: case 44: case 45: case 53: case 61: case 70: case 71: case 74: case 75:
        return Succeed();
      case 37:
        return ReadMemoryBlock(false);
      case 46:
        return WriteMemoryBlock();
      default:
        return LinkCommandSet::Execute(slot);
    }
  }
};

class LinkCommandsType3 : public LinkCommandSet {
 public:
  using LinkCommandSet::LinkCommandSet;
  int Execute(int slot) override {
    switch (slot) {
      case 37:
        return ReadMemoryBlock(true);
      case 46:
        return WriteMemoryBlock();
      case 49: case 51: case 57: case 58: case 72: case 73: case 76: case 77:
        return Succeed();
      default:
        return LinkCommandSet::Execute(slot);
    }
  }
};

}  // namespace

std::unique_ptr<LinkCommandSet> CreateSharedCommandSet(int type, RequestRecord& request, ReplyRecord& reply,
                                                       ReplyRecord& stopReport, SimTarget& target, RunControl& run,
                                                       BreakpointList& breakpoints) {
  switch (type) {
    case 1: return std::make_unique<LinkCommandsType1>(request, reply, stopReport, target, run, breakpoints);
    case 2: return std::make_unique<LinkCommandsType2>(request, reply, stopReport, target, run, breakpoints);
    case 3: return std::make_unique<LinkCommandsType3>(request, reply, stopReport, target, run, breakpoints);
    default: return nullptr;
  }
}

void LinkServer::EndSession() {
  run_.SignalStop();
  run_.JoinRun();
}

int LinkServer::Run(uint16_t port) {
  std::printf("%s\n", banner_);
  std::fflush(stdout);
  platform::TcpListener listener;
  if (const int error = listener.Listen(port); error != 0) return error;
  std::printf("Going to accept connection\n");
  std::fflush(stdout);
  if (const int error = listener.Accept(connection_); error != 0) {
    std::printf("Not able to receive the connection\n");
    return error;
  }
  std::printf("Connection is accepted\n");
  std::fflush(stdout);
  // Handshake: the greeting line up to CR, then the answer byte and CR.
  for (;;) {
    uint8_t b = 0;
    if (connection_.ReceiveByte(b, -1) != platform::ReceiveResult::Byte || b == kCr) break;
  }
  if (!connection_.SendByte(kHandshakeAnswer) || !connection_.SendByte(kCr)) return EPIPE;
  running_ = 0;
  for (;;) {
    uint8_t control = 0;
    const platform::ReceiveResult got = connection_.ReceiveByte(control, -1);
    if (got == platform::ReceiveResult::Failed) {
      // The connection broke rather than being closed: say so and let a user at the console read
      // it before the process ends (nobody can answer when standard input is not a terminal).
      std::printf("\n function returned error");
      std::fflush(stdout);
      if (platform::StandardInputIsTerminal()) std::getchar();
      EndSession();
      return 0;
    }
    if (got != platform::ReceiveResult::Byte) {
      // The client went away (also in the middle of a run): end the session cleanly.
      std::printf("no character is received");
      std::fflush(stdout);
      EndSession();
      return 0;
    }
    switch (control) {
      case kEnq: ReceiveFrame(); break;
      case kDc1: Execute(); break;
      case kSyn: SendReply(); break;
      case kCan: Abort(); break;
      default:
        std::printf("no character is received");
        std::fflush(stdout);
        EndSession();
        return 0;
    }
    if (running_ == kRunningPoll && run_.WaitStopped(kRunPollMs)) NoticeEndOfRun();
  }
}

void LinkServer::NoticeEndOfRun() {
  running_ = 0;
  run_.JoinRun();
  replyPending_ = true;
  commands_->BuildStopReport();
  stopReport_.bodyLength += 2;
  stopReport_.status = kStatusOk;
  stopReport_.second = kStopReportMark;
}

void LinkServer::ReceiveFrame() {
  if (!connection_.SendByte(kAck)) return;
  std::vector<uint8_t> payload;
  const FrameRead got = ReadWholeFrame(connection_, kFrameTimeoutMs, kMaxBodyLength, payload);
  if (got == FrameRead::Valid || got == FrameRead::BadSum) {
    // A frame read whole replaces the request even when it is refused.
    request_.cls = payload[0];
    request_.command = payload[1];
    request_.dataLength = static_cast<uint16_t>(payload.size() - 2);
    std::copy(payload.begin() + 2, payload.end(), request_.data);
  }
  connection_.SendByte(got == FrameRead::Valid ? kAck : kNak);
}

void LinkServer::HandleClass() {
  const uint8_t cls = request_.cls;
  if (cls == 1 || cls == 2) {
    reply_.bodyLength = 2;
    reply_.status = kStatusOk;
    reply_.second = 0;
    return;
  }
  const int slot = SlotOf(cls, request_.command);
  const bool hasCommands = cls <= 13 || cls == 32 || cls == 33;
  if (!hasCommands) {
    reply_.bodyLength = 2;
    reply_.status = kStatusFailed;
    reply_.second = 0;
    return;
  }
  if (cls == 11) running_ = kRunningPoll;
  if (cls == 12) running_ = kStopped;
  // ResetAndGo starts a run like Go, so its stop report arrives the same way.
  if (cls == 3 && request_.command == 0x01) running_ = kRunningPoll;
  const int result = slot < 0 ? -1 : commands_->Execute(slot);
  if (result != 0) {
    reply_.bodyLength = 4;
    reply_.status = kStatusFailed;
    reply_.data[0] = 0;
    reply_.data[1] = 0;
  } else {
    reply_.bodyLength = static_cast<uint16_t>(reply_.bodyLength + 2);
    reply_.status = kStatusOk;
  }
  reply_.second = 0;
  if ((cls == 11 || (cls == 3 && request_.command == 0x01)) && result != 0) running_ = 0;
  if (cls == 12) replyPending_ = true;
}

void LinkServer::Execute() {
  HandleClass();
  SendFrame(reply_);
}

bool LinkServer::SendFrame(const ReplyRecord& record) {
  std::vector<uint8_t> payload;
  payload.reserve(record.bodyLength);
  for (uint32_t i = 0; i < record.bodyLength; ++i) {
    payload.push_back(i == 0 ? record.status : i == 1 ? record.second : record.data[i - 2]);
  }
  return SendFrameAfterEnq(connection_, EncodeFrame(payload.data(), payload.size()), kFrameTimeoutMs);
}

void LinkServer::SendReply() {
  if (replyPending_) {
    replyPending_ = false;
    SendFrame(stopReport_);
    return;
  }
  std::printf("\nsend syn");
  std::fflush(stdout);
  connection_.SendByte(kSyn);
}

void LinkServer::Abort() {
  reply_.bodyLength = 2;
  reply_.status = kStatusOk;
  reply_.second = 0;
  running_ = 0;
  SendFrame(reply_);
}

}  // namespace sim
