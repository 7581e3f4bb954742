// The OrvoN command set of the link (processor type 4) and the IDE-mode session.
#include <cstdio>

#include "sim/common/link_server.h"
#include "sim/orvon/orvon_target.h"

namespace orvon {

namespace {

constexpr const char* kLinkBanner = "\n\nOrvoN Simulator - NWB Integrated v1.0Ab\n";

// Registers of the link's register-set mask, by bit, with their byte counts. MB comes last: the
// debugger needs the bank a 16-bit address lies in outside ADL mode, and a client that never sets
// its bit sees the sixteen registers as before.
struct MaskRegister {
  uint32_t handle;
  // Size of the value in the message, most significant byte first; 24-bit registers travel in 4
  // bytes with a leading zero.
  int bytes;
};
// Marks the table row that stands for the ADL and MIX bits. It is no register handle, so it has to
// be tested before regs.Get or regs.Set is called.
constexpr uint32_t kModeByte = 0xFFFF;
constexpr int kMaskRegisterCount = 17;
// Seventeen rows give 0x1FFFF; request bits above that have no row and are dropped.
constexpr uint32_t kRegisterSetMask = (1u << kMaskRegisterCount) - 1;
// A row's position is its bit number in the mask, so reordering or inserting rows would change the
// meaning of existing requests.
const MaskRegister kMaskRegisters[kMaskRegisterCount] = {
    {kAF24, 4}, {kBC24, 4}, {kDE24, 4}, {kHL24, 4}, {kAF24Alt, 4}, {kBC24Alt, 4}, {kDE24Alt, 4}, {kHL24Alt, 4},
    {kIX24, 4}, {kIY24, 4}, {kSPS, 2}, {kSPL, 4}, {kPC24, 4}, {kI, 1}, {kR, 1}, {kModeByte, 1}, {kMB, 1},
};

// Handles the commands that depend on this processor and leaves the other slots to the base class.
// Internal and register commands go straight to the CPU, while memory and I/O blocks use the base
// class helpers. The handlers defined here take their arguments from request_, fill reply_ and
// return 0, or -1 on failure.
class OrvoNLinkCommands : public sim::LinkCommandSet {
 public:
  OrvoNLinkCommands(sim::LinkServer& server, OrvoNTarget& target, sim::RunControl& run, sim::BreakpointList& breakpoints)
      : LinkCommandSet(server.Request(), server.Reply(), server.StopReport(), target, run, breakpoints), orvon_(target) {}

  int Execute(int slot) override {
    switch (slot) {
      case sim::kSlotReadInternalRegisters: return ReadInternal();
      case sim::kSlotReadIo: return ReadBlock(sim::kIoSpace, 2, true);
      case sim::kSlotReadMemory: return ReadMemoryBlock(true);
      case sim::kSlotWriteInternalRegisters: return WriteInternal();
      case sim::kSlotWriteIo: return WriteBlock(sim::kIoSpace, 2, 0xFFFF);
      case sim::kSlotWriteMemory: return WriteMemoryBlock();
      case sim::kSlotReadRegisterSet: return ReadRegisterSet();
      case sim::kSlotWriteRegisterSet: return WriteRegisterSet();
      default: return LinkCommandSet::Execute(slot);
    }
  }

 private:
  // The request holds a 2-byte address and a 2-byte count that is one less than the number of
  // bytes wanted, so a count of 0 reads one byte. The reply repeats both fields before the data.
  int ReadInternal() {
    reply_.bodyLength = 0;
    if (request_.dataLength < 4) return -1;
    const uint32_t address = simlink::GetBigEndian(request_.data, 2) & 0xFF;
    const uint32_t count = simlink::GetBigEndian(request_.data + 2, 2);
    // The reply needs 4 header bytes and count + 1 data bytes, count + 5 in all, which must fit
    // the data buffer.
    if (count > sim::kLinkDataSize - 5) return -1;
    simlink::PutBigEndian(reply_.data, address, 2);
    simlink::PutBigEndian(reply_.data + 2, count, 2);
    uint8_t b = 0;
    for (uint32_t i = 0; i <= count; ++i) {
      orvon_.cpu().memory.ReadInternalByte(address + i, b);
      reply_.data[4 + i] = b;
    }
    reply_.bodyLength = static_cast<uint16_t>(5 + count);
    return 0;
  }

  int WriteInternal() {
    reply_.bodyLength = 0;
    if (request_.dataLength < 4) return -1;
    const uint32_t address = simlink::GetBigEndian(request_.data, 2);
    const uint32_t count = simlink::GetBigEndian(request_.data + 2, 2);
    // The whole length is checked before the first write, so a request that is too short changes
    // nothing.
    if (request_.dataLength < 4 + count + 1) return -1;
    for (uint32_t i = 0; i <= count; ++i) {
      orvon_.cpu().memory.WriteInternalByte((address + i) & 0xFFFF, request_.data[4 + i]);
    }
    return 0;
  }

  // Values follow the mask in bit order without padding. Mask 0x0401 selects AF and SPS: AF takes
  // bytes 4 to 7, SPS bytes 8 and 9, and the body length is 10.
  int ReadRegisterSet() {
    reply_.bodyLength = 0;
    if (request_.dataLength < 4) return -1;
    const uint32_t mask = simlink::GetBigEndian(request_.data, 4) & kRegisterSetMask;
    // The reply carries the reduced mask, which tells the client which registers really follow.
    simlink::PutBigEndian(reply_.data, mask, 4);
    uint32_t at = 4;
    for (int bit = 0; bit < kMaskRegisterCount; ++bit) {
      if ((mask & (1u << bit)) == 0) continue;
      const MaskRegister& r = kMaskRegisters[bit];
      uint32_t value = 0;
      if (r.handle == kModeByte) {
        // Bit 0 is ADL and bit 1 is MIX, so 3 means both are set; WriteRegisterSet takes the byte
        // apart the same way.
        value = (orvon_.cpu().regs.IsAdl() ? 1u : 0u) | (orvon_.cpu().regs.GetMix() ? 2u : 0u);
      } else if (!orvon_.cpu().regs.Get(r.handle, value)) {
        return -1;
      }
      simlink::PutBigEndian(reply_.data + at, value, r.bytes);
      at += static_cast<uint32_t>(r.bytes);
    }
    reply_.bodyLength = static_cast<uint16_t>(at);
    return 0;
  }

  int WriteRegisterSet() {
    reply_.bodyLength = 0;
    if (request_.dataLength < 4) return -1;
    const uint32_t mask = simlink::GetBigEndian(request_.data, 4) & kRegisterSetMask;
    uint32_t at = 4;
    for (int bit = 0; bit < kMaskRegisterCount; ++bit) {
      if ((mask & (1u << bit)) == 0) continue;
      const MaskRegister& r = kMaskRegisters[bit];
      // The expected length depends on which bits are set, so it is checked register by register
      // before each value is read.
      if (at + static_cast<uint32_t>(r.bytes) > request_.dataLength) return -1;
      const uint32_t value = simlink::GetBigEndian(request_.data + at, r.bytes);
      at += static_cast<uint32_t>(r.bytes);
      if (r.handle == kModeByte) {
        orvon_.cpu().regs.SetAdl(value & 1);
        orvon_.cpu().regs.SetMix((value >> 1) & 1);
      } else if (!orvon_.cpu().regs.Set(r.handle, value)) {
        return -1;
      }
    }
    return 0;
  }

  // The same object the base class receives as its target, kept under its own type because the
  // handlers need cpu().
  OrvoNTarget& orvon_;
};

}  // namespace

int RunLinkSession(int port) {
  // Static, so the machine is built once and keeps its state if a second session is run in the
  // same process.
  static OrvoNTarget target;
  sim::BreakpointList breakpoints;
  sim::RunControl run(target, breakpoints, true);
  sim::LinkServer server(run, kLinkBanner);
  // Built after the server, whose request and reply buffers it works on, and registered before Run
  // starts serving commands.
  OrvoNLinkCommands commands(server, target, run, breakpoints);
  server.SetCommandSet(&commands);
  return server.Run(static_cast<uint16_t>(port));
}

}  // namespace orvon
