/*
 * Serves the simulated machine to one client over TCP, driven by control bytes that
 * LinkServer::Run reads one at a time. ENQ brings a frame into the request record, DC1 executes
 * that record and sends the reply, and SYN asks for the report of a stopped run. SlotOf turns
 * class and command into a slot, and the command set carries it out on the same request, reply and
 * stop report records that the server frames. With RunControl in IDE mode a started run goes on in
 * its own thread, so the loop picks up its end later and keeps the report until a SYN fetches it.
 */
#include "sim/common/link_server.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <thread>
#include <vector>

#include "sim/common/hold_point.h"

namespace sim {

namespace {

// Values of LinkServer's running_, next to 0 for no run to watch. With kRunningPoll the session
// loop looks for the end of the run after a control byte; with kStopped it does not, because the
// stop command makes the report itself.
constexpr int kRunningPoll = 1;
constexpr int kStopped = 3;

// ResetAndGo starts a run like Go, so its stop report arrives the same way.
bool StartsRun(const RequestRecord& request) {
  return request.cls == simlink::kClassGo ||
         (request.cls == simlink::kClassReset && request.command == simlink::reset::kResetAndGo);
}

// One command of a class and the slot it leads to. The class is not stored here: it is the index
// of the row in SlotOf's table.
struct ClassSlots {
  uint8_t command;
  int slot;
};

}  // namespace

// Looks a pair up in a table indexed by class, then searches that class's short row for the
// command byte. The table is built once, on the first call. The same command byte may stand in
// several rows with different slots, as 0x80 does, so the class has to pick the row first.
int SlotOf(uint8_t cls, uint8_t command) {
  namespace lp = simlink;
  static const std::vector<std::vector<ClassSlots>> kTable = [] {
    // The write control class is the highest index used, so the table ends there. Rows that get no
    // assignment below stay empty, and a lookup in them falls through to -1.
    std::vector<std::vector<ClassSlots>> t(lp::kClassWriteControl + 1);
    t[lp::kClassIdentify] = {{lp::identify::kIdentify, kSlotIdentify},
                             {lp::identify::kAcknowledge1, kSlotAcknowledge1},
                             {lp::identify::kAcknowledge2, kSlotAcknowledge2},
                             {lp::identify::kAcknowledge4, kSlotAcknowledge4}};
    t[lp::kClassReset] = {{lp::reset::kReset, kSlotResetTarget},
                          {lp::reset::kResetAndGo, kSlotResetAndGo},
                          {0x80, kSlotReset80},
                          {0x81, kSlotReset81}};
    t[lp::kClassReadBreakpoints] = {{lp::breakpoints::kRead, kSlotReadBreakpoints},
                                    {0x80, kSlotReadBreakpoints80},
                                    {lp::breakpoints::kList, kSlotListBreakpoints}};
    t[lp::kClassSetBreakpoints] = {{lp::breakpoints::kSet, kSlotSetBreakpoints}, {0x80, kSlotSetBreakpoints80},
                                   {lp::breakpoints::kAdd, kSlotAddBreakpoints},  {0x21, kSlotSetBreakpoints21},
                                   {0x22, kSlotSetBreakpoints22},                 {0x23, kSlotSetBreakpoints23},
                                   {0x24, kSlotSetBreakpoints24},                 {0x25, kSlotSetBreakpoints25},
                                   {0x26, kSlotSetBreakpoints26},                 {0x27, kSlotSetBreakpoints27},
                                   {0x28, kSlotSetBreakpoints28},                 {0x29, kSlotSetBreakpoints29},
                                   {0x2B, kSlotSetBreakpoints2B},                 {0x2A, kSlotSetBreakpoints2A}};
    t[lp::kClassClearBreakpoints] = {{lp::breakpoints::kClearAll, kSlotClearAllBreakpoints},
                                     {0x80, kSlotClearBreakpoints80},
                                     {lp::breakpoints::kClear, kSlotClearBreakpoints},
                                     {0x81, kSlotClearBreakpoints81}};
    t[lp::kClassReadMemory] = {{0x00, kSlotRead00},
                               {0x01, kSlotRead01},
                               {0x02, kSlotRead02},
                               {0x04, kSlotRead04},
                               {0x08, kSlotRead08},
                               {0x10, kSlotRead10},
                               {lp::memory::kInternalRegisters, kSlotReadInternalRegisters},
                               {lp::memory::kIo, kSlotReadIo},
                               {lp::memory::kMemory, kSlotReadMemory}};
    t[lp::kClassWriteMemory] = {{0x00, kSlotWrite00},
                                {0x01, kSlotWrite01},
                                {0x02, kSlotWrite02},
                                {0x04, kSlotWrite04},
                                {0x08, kSlotWrite08},
                                {0x10, kSlotWrite10},
                                {lp::memory::kInternalRegisters, kSlotWriteInternalRegisters},
                                {lp::memory::kIo, kSlotWriteIo},
                                {lp::memory::kMemory, kSlotWriteMemory}};
    t[lp::kClassReadRegisters] = {{lp::registers::kPc, kSlotReadPc},   {0x80, kSlotReadRegisters80},
                                  {0x01, kSlotReadRegisters01},        {0x02, kSlotReadRegisters02},
                                  {0x04, kSlotReadRegisters04},        {0x08, kSlotReadRegisters08},
                                  {lp::registers::kMask, kSlotReadRegisterMask},
                                  {lp::registers::kSet, kSlotReadRegisterSet}};
    t[lp::kClassWriteRegisters] = {{lp::registers::kPc, kSlotWritePc},  {0x80, kSlotWriteRegisters80},
                                   {0x01, kSlotWriteRegisters01},       {0x04, kSlotWriteRegisters04},
                                   {0x08, kSlotWriteRegisters08},       {lp::registers::kMask, kSlotWriteRegisterMask},
                                   {lp::registers::kSet, kSlotWriteRegisterSet}};
    t[lp::kClassGo] = {
        {lp::go::kGo, kSlotGo}, {lp::go::kGoFrom, kSlotGoFrom}, {lp::go::kGoOut, kSlotGoOut}, {0x80, kSlotGo80}};
    t[lp::kClassStop] = {{lp::stop::kStop, kSlotStop}, {0x80, kSlotStop80}};
    t[lp::kClassStep] = {{lp::step::kStep, kSlotStep}, {0x80, kSlotStep80}};
    t[lp::kClassReadControl] = {{lp::control::kIoControl, kSlotReadIoControl},
                                {lp::control::kMmu, kSlotReadMmu},
                                {0x20, kSlotControl20},
                                {0x22, kSlotControl22}};
    // Commands 0x20 and 0x22 lead to the same slots here as in the read control row, so an
    // operation behind these two slots cannot tell from the slot number whether it was a read or a
    // write.
    t[lp::kClassWriteControl] = {{lp::control::kIoControl, kSlotWriteIoControl},
                                 {lp::control::kMmu, kSlotWriteMmu},
                                 {0x20, kSlotControl20},
                                 {0x22, kSlotControl22}};
    return t;
  }();
  // The class byte comes from the client and can be up to 255, so it is checked before it indexes
  // the table.
  if (cls >= kTable.size()) return -1;
  for (const ClassSlots& s : kTable[cls]) {
    if (s.command == command) return s.slot;
  }
  return -1;
}

// Puts the low 16 bits of the program counter into the stop report, high byte first: 0x12345
// becomes 23 45. The length set here counts these two data bytes alone; callers add 2 for the
// status and second bytes that SendFrame puts in front. The run must have been joined before, or
// the counter could still move.
void LinkCommandSet::BuildStopReport() {
  const uint32_t pc = target_.ProgramCounter();
  simlink::PutBigEndian(stopReport_.data, pc & 0xFFFF, 2);
  stopReport_.bodyLength = 2;
}

int LinkCommandSet::Execute(int slot) {
  // Slots that return no data rely on this: the reply keeps no length from the command before. The
  // length counts data bytes until HandleClass adds the two leading bytes.
  reply_.bodyLength = 0;
  const uint8_t* in = request_.data;
  const uint32_t length = request_.dataLength;
  const int pcBytes = target_.Profile().linkPcBytes;
  switch (slot) {
    case kSlotIdentify:
      std::copy(std::begin(simlink::kIdentity), std::end(simlink::kIdentity), reply_.data);
      reply_.bodyLength = sizeof simlink::kIdentity;
      return 0;
    case kSlotAcknowledge1:
    case kSlotAcknowledge2:
    case kSlotAcknowledge4:
      return 0;
    case kSlotResetTarget:
      target_.ResetRegisters();
      return 0;
    case kSlotResetAndGo:
      target_.ResetRegisters();
      // In IDE mode this returns once the run's thread has started, so success means that the run
      // began, not that it ended.
      return run_.GoUntilStop() == 0 ? 0 : -1;
    case kSlotReadBreakpoints:
    case kSlotListBreakpoints: {
      // The request may name the index of the first breakpoint wanted; with fewer than two data
      // bytes the list starts at 0.
      const uint32_t start = length >= 2 ? simlink::GetBigEndian(in, 2) : 0;
      const uint32_t count = breakpoints_.Count();
      simlink::PutBigEndian(reply_.data, start, 2);
      // Both count fields hold the total number of breakpoints, not the number of addresses that
      // follow. With 3 breakpoints and start 1 the data is 0001 0003 0003 and two addresses, so
      // the length is 6 + 8 = 14.
      simlink::PutBigEndian(reply_.data + 2, count, 2);
      simlink::PutBigEndian(reply_.data + 4, count, 2);
      uint32_t at = 6;
      // The list ends early when another four-byte address would not fit the reply. A start at or
      // beyond the count gives the six leading bytes alone.
      for (uint32_t i = start; i < count && at + 4 <= kLinkDataSize; ++i) {
        uint32_t address = 0;
        if (!breakpoints_.At(i, address)) return -1;
        simlink::PutBigEndian(reply_.data + at, address, 4);
        at += 4;
      }
      reply_.bodyLength = static_cast<uint16_t>(at);
      return 0;
    }
    case kSlotSetBreakpoints:
    case kSlotAddBreakpoints:
      // The data is a row of four-byte addresses, and a shorter rest at the end is ignored: 10
      // bytes give two addresses. No data at all is a success that adds nothing.
      for (uint32_t i = 0; i + 4 <= length; i += 4) breakpoints_.Add(simlink::GetBigEndian(in + i, 4), 0);
      return 0;
    case kSlotClearAllBreakpoints:
      breakpoints_.ClearAll();
      return 0;
    case kSlotClearBreakpoints:
      for (uint32_t i = 0; i + 4 <= length; i += 4) breakpoints_.Remove(simlink::GetBigEndian(in + i, 4));
      return 0;
    case kSlotReadPc:
      simlink::PutBigEndian(reply_.data, target_.ProgramCounter(), pcBytes);
      reply_.bodyLength = static_cast<uint16_t>(pcBytes);
      return 0;
    case kSlotWritePc:
      // The length is checked before the counter is touched, because the request record keeps old
      // bytes beyond dataLength and they would be taken for an address.
      if (length < static_cast<uint32_t>(pcBytes)) return -1;
      target_.SetProgramCounter(simlink::GetBigEndian(in, pcBytes));
      return 0;
    case kSlotGo:
      return run_.GoUntilStop() == 0 ? 0 : -1;
    case kSlotGoFrom:
      if (length < static_cast<uint32_t>(pcBytes)) return -1;
      target_.SetProgramCounter(simlink::GetBigEndian(in, pcBytes));
      return run_.GoUntilStop() == 0 ? 0 : -1;
    case kSlotGoOut:
      return run_.GoOutUntilStop() == 0 ? 0 : -1;
    case kSlotStop:
      // The order matters: the request makes the run end, the join waits until it has, and then
      // the program counter is final and can go into the report. Joining first would wait for a
      // run that nobody has asked to stop.
      run_.SignalStop();
      run_.JoinRun();
      BuildStopReport();
      // Adds the status and second bytes to the length. The report goes to its own record and
      // leaves as a separate frame on a later SYN, while the reply to the stop command itself
      // carries no data.
      stopReport_.bodyLength += 2;
      stopReport_.status = simlink::kStatusOk;
      stopReport_.second = simlink::kStopReportMark;
      return 0;
    case kSlotStep:
      if (length < 2) return -1;
      // Steps run in the session's own thread, so the answer goes out after the last one. An
      // instruction that cannot be decoded ends the steps early and the command still returns 0.
      run_.StepInstructions(simlink::GetBigEndian(in, 2));
      return 0;
    default:
      return Unsupported();
  }
}

// Copies a block of memory into the reply behind an address and count field of the same size as in
// the request. The count field is one less than the number of bytes: with a four-byte address and
// a count of 15, 16 bytes follow the 6 header bytes and the length becomes 22. A count of 0 reads
// one byte.
int LinkCommandSet::ReadBlock(int space, int addressBytes, bool echo) {
  reply_.bodyLength = 0;
  const uint32_t header = static_cast<uint32_t>(addressBytes) + 2;
  if (request_.dataLength < header) return -1;
  const uint32_t address = simlink::GetBigEndian(request_.data, addressBytes);
  const uint32_t count = simlink::GetBigEndian(request_.data + addressBytes, 2);
  // Checked before the loop so that the block cannot run past the reply's data. The count has 16
  // bits, so adding 1 cannot overflow.
  if (count + 1 > kLinkDataSize - header) return -1;
  simlink::PutBigEndian(reply_.data, echo ? address : 0, addressBytes);
  simlink::PutBigEndian(reply_.data + addressBytes, echo ? count : 0, 2);
  // The address does not wrap: a byte beyond the space fails the read.
  for (uint32_t i = 0; i <= count; ++i) {
    if (!target_.ReadMemoryByte(space, address + i, reply_.data[header + i])) return -1;
  }
  // The length is set after the last byte was read; a read that fails halfway leaves it at 0,
  // whatever bytes are already in the record.
  reply_.bodyLength = static_cast<uint16_t>(header + count + 1);
  return 0;
}

// Writes the request's bytes from the given address on, with the same count-less-one field as
// ReadBlock. The mask makes addresses wrap: with wrap 0xFFFF, address 0xFFFF and count 1, the
// bytes go to 0xFFFF and 0x0000. When a byte is refused the write fails there, and the bytes
// before it stay written.
int LinkCommandSet::WriteBlock(int space, int addressBytes, uint32_t wrap) {
  reply_.bodyLength = 0;
  const uint32_t header = static_cast<uint32_t>(addressBytes) + 2;
  if (request_.dataLength < header) return -1;
  const uint32_t address = simlink::GetBigEndian(request_.data, addressBytes);
  const uint32_t count = simlink::GetBigEndian(request_.data + addressBytes, 2);
  // The whole block must be present before the first byte is written, so a request that is too
  // short changes no memory.
  if (request_.dataLength < header + count + 1) return -1;
  for (uint32_t i = 0; i <= count; ++i) {
    if (!target_.WriteMemoryByte(space, (address + i) & wrap, request_.data[header + i])) return -1;
  }
  return 0;
}

namespace {

// Answers a few slots with an empty success where the base would report failure. Its memory block
// slots are not overridden, so they end in the base's Unsupported.
class LinkCommandsType1 : public LinkCommandSet {
 public:
  using LinkCommandSet::LinkCommandSet;
  int Execute(int slot) override {
    switch (slot) {
      case kSlotRead00: case kSlotRead01: case kSlotWrite00: case kSlotWrite01:
      case kSlotReadRegisters01: case kSlotReadRegisters02: case kSlotReadRegisters04: case kSlotWriteRegisters01:
        return Succeed();
      default:
        return LinkCommandSet::Execute(slot);
    }
  }
};

// Adds memory blocks, and answers internal register, I/O, register mask and control slots with
// success but without data or effect. Its block read puts zeros where the address and count would
// stand, so the bytes still begin at offset 6.
class LinkCommandsType2 : public LinkCommandSet {
 public:
  using LinkCommandSet::LinkCommandSet;
  int Execute(int slot) override {
    switch (slot) {
      case kSlotReadInternalRegisters: case kSlotReadIo: case kSlotWriteInternalRegisters: case kSlotWriteIo:
      case kSlotReadRegisterMask: case kSlotWriteRegisterMask:
      case kSlotReadIoControl: case kSlotReadMmu: case kSlotWriteIoControl: case kSlotWriteMmu:
        return Succeed();
      case kSlotReadMemory:
        return ReadMemoryBlock(false);
      case kSlotWriteMemory:
        return WriteMemoryBlock();
      default:
        return LinkCommandSet::Execute(slot);
    }
  }
};

// Differs from type 2 in that a block read repeats the requested address and count before the
// bytes. Slots outside its list, such as the register mask ones, go to the base and fail there.
class LinkCommandsType3 : public LinkCommandSet {
 public:
  using LinkCommandSet::LinkCommandSet;
  int Execute(int slot) override {
    switch (slot) {
      case kSlotReadMemory:
        return ReadMemoryBlock(true);
      case kSlotWriteMemory:
        return WriteMemoryBlock();
      case kSlotReadRegisters01: case kSlotReadRegisters04: case kSlotWriteRegisters01: case kSlotWriteRegisters04:
      case kSlotUnreached72: case kSlotUnreached73: case kSlotControl20: case kSlotControl22:
        return Succeed();
      default:
        return LinkCommandSet::Execute(slot);
    }
  }
};

}  // namespace

// The set keeps references to everything passed in, so the records, target, run control and
// breakpoint list must outlive it. The records have to be those of the server that uses the set,
// or its replies would not reach the client.
std::unique_ptr<LinkCommandSet> CreateSharedCommandSet(int type, RequestRecord& request, ReplyRecord& reply,
                                                       ReplyRecord& stopReport, SimTarget& target, RunControl& run,
                                                       BreakpointList& breakpoints) {
  switch (type) {
    case kCommandSetType1: return std::make_unique<LinkCommandsType1>(request, reply, stopReport, target, run, breakpoints);
    case kCommandSetType2: return std::make_unique<LinkCommandsType2>(request, reply, stopReport, target, run, breakpoints);
    case kCommandSetType3: return std::make_unique<LinkCommandsType3>(request, reply, stopReport, target, run, breakpoints);
    default: return nullptr;
  }
}

void LinkServer::EndSession() {
  // The stop request has to come before the join, which would otherwise wait for as long as the
  // simulated program keeps running.
  run_.SignalStop();
  run_.JoinRun();
}

// Listens, takes one client, does the handshake and then handles control bytes until the
// connection ends or an unknown byte arrives. These ways out of the loop go through EndSession, so
// no run thread is left going.
int LinkServer::Run(uint16_t port) {
  std::printf("%s\n", banner_);
  std::fflush(stdout);
  // The presence of the variable is enough, its value is not read. The process stops itself here
  // until it receives SIGCONT.
  if (std::getenv(kHoldBeforeListeningVariable) != nullptr) std::raise(SIGSTOP);
  platform::TcpListener listener;
  if (const int error = listener.Listen(port); error != 0) return error;
  std::printf("%s\n", simlink::kListeningText);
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
    // A receive without a byte ends the wait just as CR does; the bytes of the greeting are not
    // checked.
    if (connection_.ReceiveByte(b, -1) != platform::ReceiveResult::Byte || b == simlink::kCr) break;
  }
  if (std::getenv(kHoldAtGreetingVariable) != nullptr) std::raise(SIGSTOP);
  const uint8_t answer[] = {simlink::kHandshakeAnswer, simlink::kCr};
  if (!connection_.Send(answer, sizeof answer)) return EPIPE;
  running_ = 0;
  // Text without leading digits gives 0, which switches the hold off: the counters are raised
  // before they are compared, so the first value compared is 1.
  if (const char* hold = std::getenv(kHoldAtWriteVariable)) holdAtWrite_ = std::atoi(hold);
  if (const char* hold = std::getenv(kHoldAfterRunVariable)) holdAfterRun_ = std::atoi(hold);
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
      case simlink::kEnq: ReceiveFrame(); break;
      case simlink::kDc1: Execute(); break;
      case simlink::kSyn: SendReply(); break;
      case simlink::kCan: Abort(); break;
      default:
        std::printf("no character is received");
        std::fflush(stdout);
        EndSession();
        return 0;
    }
    // This check comes after a control byte has been handled, and waits up to kRunPollMs for the
    // run to end. A SYN that arrives just after the stop is therefore still answered with a bare
    // SYN; the check then finds the stop, and the next SYN gets the report.
    if (running_ == kRunningPoll && run_.WaitStopped(kRunPollMs)) NoticeEndOfRun();
  }
}

// Turns the end of a run into a pending stop report. Clearing running_ keeps the loop from
// noticing the same end twice, and the join comes before the report is built so that the program
// counter is final.
void LinkServer::NoticeEndOfRun() {
  running_ = 0;
  run_.JoinRun();
  replyPending_ = true;
  commands_->BuildStopReport();
  stopReport_.bodyLength += 2;
  stopReport_.status = simlink::kStatusOk;
  stopReport_.second = simlink::kStopReportMark;
}

// Takes the frame announced by ENQ into the request record without executing it; that waits for
// DC1. A client that waits for the ACK before sending its frame gets that ACK at once and the
// verdict later.
void LinkServer::ReceiveFrame() {
  // A frame sent with its ENQ is here already: both answers then go in one send.
  const bool ahead = simlink::FrameWaiting(connection_);
  if (!ahead && !connection_.SendByte(simlink::kAck)) return;
  simlink::Bytes payload;
  const simlink::FrameRead got = simlink::ReadFrame(connection_, kFrameTimeoutMs, kMaxBodyLength, payload);
  if (got == simlink::FrameRead::Valid || got == simlink::FrameRead::BadSum) {
    // A frame read whole replaces the request even when it is refused.
    request_.cls = payload[0];
    request_.command = payload[1];
    // The first two payload bytes are class and command, the rest is data: a payload of 8 bytes
    // gives a dataLength of 6.
    request_.dataLength = static_cast<uint16_t>(payload.size() - 2);
    std::copy(payload.begin() + 2, payload.end(), request_.data);
  }
  // The conditions are tested in this order so that the counter rises for valid memory writes
  // alone. The process stops before the verdict is sent and before the write is executed.
  if (got == simlink::FrameRead::Valid && request_.cls == simlink::kClassWriteMemory && ++writesTaken_ == holdAtWrite_)
    std::raise(SIGSTOP);
  const uint8_t answers[] = {simlink::kAck, got == simlink::FrameRead::Valid ? simlink::kAck : simlink::kNak};
  // When the first ACK is already out, the send starts at the second answer, so the client never
  // gets that ACK twice.
  connection_.Send(ahead ? answers : answers + 1, ahead ? 2 : 1);
}

// Fills the reply for the current request in one of three forms: a fixed OK for the confirm and
// acknowledge classes, a two-byte failure for a class without commands, or the result of the slot.
// It sends nothing itself, which lets it run without a connection.
void LinkServer::HandleClass() {
  const uint8_t cls = request_.cls;
  if (cls == simlink::kClassConfirm || cls == simlink::kClassAcknowledge) {
    reply_.bodyLength = 2;
    reply_.status = simlink::kStatusOk;
    reply_.second = 0;
    return;
  }
  const int slot = SlotOf(cls, request_.command);
  const bool hasCommands = cls <= simlink::kClassStep || cls == simlink::kClassReadControl ||
                           cls == simlink::kClassWriteControl;
  if (!hasCommands) {
    reply_.bodyLength = 2;
    reply_.status = simlink::kStatusFailed;
    reply_.second = 0;
    return;
  }
  const bool starts = StartsRun(request_);
  if (starts) running_ = kRunningPoll;
  // The stop operation joins the run and fills the stop report itself, so the loop must not watch
  // for the end of that run as well.
  if (cls == simlink::kClassStop) running_ = kStopped;
  // A pair without a slot fails without reaching the command set. For any other pair commands_
  // must have been set through SetCommandSet.
  const int result = slot < 0 ? -1 : commands_->Execute(slot);
  if (result != 0) {
    // A failed command answers with status, second byte and two zero data bytes, unlike the
    // two-byte failure for a class without commands.
    reply_.bodyLength = 4;
    reply_.status = simlink::kStatusFailed;
    reply_.data[0] = 0;
    reply_.data[1] = 0;
  } else {
    // Execute counted data bytes; the two leading bytes are added here. Reading a two-byte program
    // counter gives 2 + 2 = 4.
    reply_.bodyLength = static_cast<uint16_t>(reply_.bodyLength + 2);
    reply_.status = simlink::kStatusOk;
  }
  reply_.second = 0;
  if (starts && result != 0) running_ = 0;
  if (cls == simlink::kClassStop) replyPending_ = true;
}

// Works on whatever the request record holds, so a second DC1 without a new frame executes the
// same request again.
void LinkServer::Execute() {
  HandleClass();
  SendFrame(reply_);
  // The answer and the client's acknowledgement of it are through: the run goes on alone.
  if (StartsRun(request_) && running_ == kRunningPoll && ++runsStarted_ == holdAfterRun_) std::raise(SIGSTOP);
}

bool LinkServer::SendFrame(const ReplyRecord& record) {
  simlink::Bytes payload;
  payload.reserve(record.bodyLength);
  // The length covers the two leading bytes too: a body length of 4 sends status, second, data[0]
  // and data[1].
  for (uint32_t i = 0; i < record.bodyLength; ++i) {
    payload.push_back(i == 0 ? record.status : i == 1 ? record.second : record.data[i - 2]);
  }
  return simlink::SendFrameAfterEnq(connection_, simlink::EncodeFrame(payload), kFrameTimeoutMs);
}

// Sends a waiting stop report once; the flag is cleared so that the next SYN does not repeat it. A
// bare SYN in return tells the client that there is no report yet.
void LinkServer::SendReply() {
  if (replyPending_) {
    replyPending_ = false;
    SendFrame(stopReport_);
    return;
  }
  std::printf("\nsend syn");
  std::fflush(stdout);
  connection_.SendByte(simlink::kSyn);
}

void LinkServer::Abort() {
  // The answer to CAN is a fixed OK that does not pass through HandleClass, so the request record
  // stays as it was.
  reply_.bodyLength = 2;
  reply_.status = simlink::kStatusOk;
  reply_.second = 0;
  running_ = 0;
  SendFrame(reply_);
}

}  // namespace sim
