/*
 * Answers the numbered requests of an IDE link that concern this processor's ports, memory,
 * registers and MMU. Execute picks a handler by slot and leaves the slots it does not know to the
 * shared command set. The handlers here take big-endian fields from the request record, act on the
 * processor through cpu_ and fill the reply record, returning 0 for success or -1 for a request
 * they cannot serve. RunLinkSession joins the server, the run control, the breakpoints and these
 * commands into one session.
 */
#include "sim/orvob/link_commands.h"

namespace orvob {

namespace {

// The shared slots under the names this processor gives their operations.
constexpr int kSlotReadIoPorts = sim::kSlotReadInternalRegisters;
// The names cross over here: the shared I/O slots carry the logical blocks, while the shared
// internal-register slots carry the I/O ports.
constexpr int kSlotReadLogicalMemory = sim::kSlotReadIo;
constexpr int kSlotReadPhysicalMemory = sim::kSlotReadMemory;
constexpr int kSlotWriteIoPorts = sim::kSlotWriteInternalRegisters;
constexpr int kSlotWriteLogicalMemory = sim::kSlotWriteIo;
constexpr int kSlotWritePhysicalMemory = sim::kSlotWriteMemory;
constexpr int kSlotReadRegisterMask = sim::kSlotReadRegisterMask;
constexpr int kSlotWriteRegisterMask = sim::kSlotWriteRegisterMask;
constexpr int kSlotReadIoControl = sim::kSlotReadIoControl;
constexpr int kSlotReadMmuRegisters = sim::kSlotReadMmu;
constexpr int kSlotWriteIoControl = sim::kSlotWriteIoControl;
constexpr int kSlotWriteMmuRegisters = sim::kSlotWriteMmu;

// Register mask bits in order: bits 0-17 one byte each, 18-21 two bytes each.
constexpr uint32_t kMaskRegisters[] = {kA,    kF,    kB,    kC,    kD,    kE,    kH,  kL,  kAAlt, kFAlt, kBAlt,
                                       kCAlt, kDAlt, kEAlt, kHAlt, kLAlt, kI,    kR,  kIX, kIY,   kSP,   kPC};
constexpr int kMaskBits = 22;
constexpr int kFirstWordBit = 18;
// This is 0x3FFFFF. Masking a request with it drops bits 22 to 31, which have no entry in
// kMaskRegisters.
constexpr uint32_t kMaskUsed = (1u << kMaskBits) - 1;

// MMU flag bits in order, with their ports.
constexpr uint32_t kMmuPorts[] = {kPortCbar, kPortCbr, kPortBbr};

// Zero bytes before the data of the port read.
constexpr uint32_t kPortHeader = 4;

}  // namespace

int OrvoBLinkCommands::Execute(int slot) {
  switch (slot) {
    case kSlotReadIoPorts: return ReadIoPorts();
    // The logical blocks are the external I/O store; the reads lead with zeros, not an echo.
    case kSlotReadLogicalMemory: return ReadBlock(sim::kIoSpace, 2, false);
    case kSlotReadPhysicalMemory: return ReadBlock(sim::kMemorySpace, 4, false);
    case kSlotWriteIoPorts: return WriteIoPorts();
    case kSlotWriteLogicalMemory: return WriteBlock(sim::kIoSpace, 2, kExternalIoSize - 1);
    case kSlotWritePhysicalMemory: return WriteBlock(sim::kMemorySpace, 4, 0xFFFFFFFF);
    case kSlotReadRegisterMask: return ReadRegisterMask();
    case kSlotWriteRegisterMask: return WriteRegisterMask();
    case kSlotReadIoControl: return ReadIoControl();
    case kSlotReadMmuRegisters: return ReadMmuRegisters();
    case kSlotWriteIoControl: return WriteIoControl();
    case kSlotWriteMmuRegisters: return WriteMmuRegisters();
    default: return LinkCommandSet::Execute(slot);
  }
}

// The request holds a 2-byte port and a 2-byte count that is one less than the number of ports, so
// a count of 1 reads two ports and gives a body of 4 + 2 = 6 bytes. The length stays 0 until the
// end, so a refused request has an empty body.
int OrvoBLinkCommands::ReadIoPorts() {
  reply_.bodyLength = 0;
  if (request_.dataLength < 4) return -1;
  // The mask brings the first port into the internal range, so only the ports counted up from it
  // can pass the top.
  const uint32_t port = simlink::GetBigEndian(request_.data, 2) & kInternalPortTop;
  const uint32_t count = simlink::GetBigEndian(request_.data + 2, 2);
  // The limit leaves room for the zero header, so header and data together never exceed
  // kLinkDataSize.
  if (count + 1 > sim::kLinkDataSize - kPortHeader) return -1;
  simlink::PutBigEndian(reply_.data, 0, kPortHeader);
  uint8_t byte = 0;
  for (uint32_t i = 0; i <= count; ++i) {
    // A port past the last one is reported by the processor; the byte before it stands in. The
    // ports are looked at, not read: a window that shows them at every stop changes nothing.
    uint8_t value = 0;
    // A port within the range always replaces the byte, even when the peek reports failure. Past
    // the top, a failed peek keeps the last byte: starting at the top port with a count of 2 then
    // gives that port's value three times.
    if (cpu_.PeekInternalPort(port + i, value) || port + i <= kInternalPortTop) byte = value;
    reply_.data[kPortHeader + i] = byte;
  }
  reply_.bodyLength = static_cast<uint16_t>(kPortHeader + count + 1);
  return 0;
}

int OrvoBLinkCommands::WriteIoPorts() {
  reply_.bodyLength = 0;
  if (request_.dataLength < kPortHeader) return -1;
  const uint32_t port = simlink::GetBigEndian(request_.data, 2);
  const uint32_t count = simlink::GetBigEndian(request_.data + 2, 2);
  // The whole length is tested before the first write, so a short request changes no port. A count
  // of 2 needs 4 + 3 = 7 bytes.
  if (request_.dataLength < kPortHeader + count + 1) return -1;
  // Ports that do not exist are reported by the processor and do not fail the request.
  for (uint32_t i = 0; i <= count; ++i) cpu_.WriteInternalPort(port + i, request_.data[kPortHeader + i]);
  return 0;
}

// The reply is the mask as used, followed by the chosen registers in bit order. Mask 0x00040001
// picks A (bit 0, one byte) and IX (bit 18, two bytes), for a body of 4 + 1 + 2 = 7 bytes; all 22
// bits give 4 + 18 + 8 = 30.
int OrvoBLinkCommands::ReadRegisterMask() {
  reply_.bodyLength = 0;
  if (request_.dataLength < 4) return -1;
  const uint32_t mask = simlink::GetBigEndian(request_.data, 4) & kMaskUsed;
  simlink::PutBigEndian(reply_.data, mask, 4);
  uint32_t at = 4;
  for (int bit = 0; bit < kMaskBits; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    uint16_t value = 0;
    if (!cpu_.GetRegister(kMaskRegisters[bit], value)) return -1;
    const int bytes = bit < kFirstWordBit ? 1 : 2;
    simlink::PutBigEndian(reply_.data + at, value, bytes);
    at += static_cast<uint32_t>(bytes);
  }
  reply_.bodyLength = static_cast<uint16_t>(at);
  return 0;
}

// Takes the layout that ReadRegisterMask sends, so a reply's body can serve as the data of a
// write. Each register is set as its value is parsed, so those before a failing one keep their new
// values.
int OrvoBLinkCommands::WriteRegisterMask() {
  reply_.bodyLength = 0;
  if (request_.dataLength < 4) return -1;
  const uint32_t mask = simlink::GetBigEndian(request_.data, 4) & kMaskUsed;
  uint32_t at = 4;
  for (int bit = 0; bit < kMaskBits; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    const int bytes = bit < kFirstWordBit ? 1 : 2;
    // The test comes before each value is fetched, because the length needed depends on which bits
    // are set.
    if (at + static_cast<uint32_t>(bytes) > request_.dataLength) return -1;
    const uint32_t value = simlink::GetBigEndian(request_.data + at, bytes);
    at += static_cast<uint32_t>(bytes);
    if (!cpu_.SetRegister(kMaskRegisters[bit], static_cast<uint16_t>(value))) return -1;
  }
  return 0;
}

int OrvoBLinkCommands::ReadIoControl() {
  uint8_t value = 0;
  cpu_.PeekInternalPort(kPortIoControl, value);
  reply_.data[0] = value;
  reply_.bodyLength = 1;
  return 0;
}

int OrvoBLinkCommands::WriteIoControl() {
  reply_.bodyLength = 0;
  if (request_.dataLength < 1) return -1;
  cpu_.WriteInternalPort(kPortIoControl, request_.data[0]);
  return 0;
}

// Bits 0, 1 and 2 of the flag byte pick CBAR, CBR and BBR. The values are packed without gaps and
// without an echo of the flags: 0x05 returns CBAR, then BBR, in two bytes. No flags set is a
// success with an empty body.
int OrvoBLinkCommands::ReadMmuRegisters() {
  reply_.bodyLength = 0;
  if (request_.dataLength < 1) return -1;
  const uint8_t flags = request_.data[0];
  uint32_t at = 0;
  for (int bit = 0; bit < 3; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    uint8_t value = 0;
    cpu_.PeekInternalPort(kMmuPorts[bit], value);
    reply_.data[at++] = value;
  }
  reply_.bodyLength = static_cast<uint16_t>(at);
  return 0;
}

int OrvoBLinkCommands::WriteMmuRegisters() {
  reply_.bodyLength = 0;
  if (request_.dataLength < 1) return -1;
  const uint8_t flags = request_.data[0];
  // Byte 0 holds the flags, so the values start at 1. With flags 0x06, byte 1 goes to CBR and byte
  // 2 to BBR.
  uint32_t at = 1;
  for (int bit = 0; bit < 3; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    if (at >= request_.dataLength) return -1;
    cpu_.WriteInternalPort(kMmuPorts[bit], request_.data[at++]);
  }
  return 0;
}

int RunLinkSession(OrvoBTarget& target, int port) {
  sim::BreakpointList breakpoints;
  sim::RunControl run(target, breakpoints, true);
  sim::LinkServer server(run, kLinkBanner);
  // The commands work directly on the server's own request, reply and stop records, so the server
  // has to exist first and learns of its command set afterwards, before Run starts.
  OrvoBLinkCommands commands(server.Request(), server.Reply(), server.StopReport(), target, run, breakpoints);
  server.SetCommandSet(&commands);
  return server.Run(static_cast<uint16_t>(port));
}

}  // namespace orvob
