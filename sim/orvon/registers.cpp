/*
 * Holds the slower side of the register model: name look-up, checked reads, clearing, the dump,
 * and the registers that have no slot of their own. Read and Write in the header call ReadSpecial
 * and WriteSpecial when a view's slot is negative, which leads CBR, BBR and CBAR to the internal
 * registers in Memory. The tables here depend on the handle numbering of the header.
 */
#include "sim/orvon/registers.h"

#include <cstdio>

namespace orvon {

namespace {

// Several names may share a handle, as BC and BC24 both give 4.
struct NameEntry {
  const char* name;
  uint32_t handle;
};

// Searched in this order; the first equal name wins.
const NameEntry kNames[] = {
    {"AF", 0}, {"AF24", 0}, {"AF16", 1}, {"A", 2}, {"F", 3},
    {"BC", 4}, {"BC24", 4}, {"BC16", 5}, {"B", 6}, {"C", 7},
    {"DE", 8}, {"DE24", 8}, {"DE16", 9}, {"D", 10}, {"E", 11},
    {"HL", 12}, {"HL24", 12}, {"HL16", 13}, {"H", 14}, {"L", 15},
    {"IX", 16}, {"IX24", 16}, {"IX16", 17}, {"IXH", 18}, {"IXL", 19},
    {"IY", 20}, {"IY24", 20}, {"IY16", 21}, {"IYH", 22}, {"IYL", 23},
    {"AF'", 24}, {"AF24'", 24}, {"AF16'", 25}, {"A'", 26}, {"F'", 27},
    {"BC'", 28}, {"BC24'", 28}, {"BC16'", 29}, {"B'", 30}, {"C'", 31},
    {"DE'", 32}, {"DE24'", 32}, {"DE16'", 33}, {"D'", 34}, {"E'", 35},
    {"HL'", 36}, {"HL24'", 36}, {"HL16'", 37}, {"H'", 38}, {"L'", 39},
    {"", 40}, {"SP24", 41}, {"SP16", 42}, {"PC", 43}, {"PC24", 43}, {"PC16", 44},
    {"I", 45}, {"CBR", 46}, {"BBR", 47}, {"CBAR", 48}, {"ITC", 49}, {"MB", 50}, {"RH_R", 51}, {"SR", 52},
};

// Indexed by handle, so the order must follow the enum. The text is not a look-up key: handle 41
// shows SPL but is found as SP24.
const char* const kDisplayNames[kLastHandle + 1] = {
    "AF", "AF", "A", "F", "BC", "BC", "B", "C", "DE", "DE", "D", "E", "HL", "HL", "H", "L",
    "IX", "IX", "IXH", "IXL", "IY", "IY", "IYH", "IYL",
    "AF'", "AF'", "A'", "F'", "BC'", "BC'", "B'", "C'", "DE'", "DE'", "D'", "E'", "HL'", "HL'", "H'", "L'",
    "", "SPL", "SPS", "PC", "PC", "I", "CBR", "BBR", "CBAR", "ITC", "MB", "R", "SR",
};


}  // namespace


namespace {
// Any handle other than kCBR and kBBR gives the CBAR number, so callers test for the three handles
// first.
uint32_t InternalNumberOf(uint32_t handle) {
  return handle == kCBR ? kInternalCbr : handle == kBBR ? kInternalBbr : kInternalCbar;
}
}  // namespace

uint32_t Registers::ReadSpecial(uint32_t handle) const {
  if (handle == kCBR || handle == kBBR || handle == kCBAR) return memory_.Internal(InternalNumberOf(handle));
  return 0;
}

void Registers::WriteSpecial(uint32_t handle, uint32_t value) {
  if (handle == kCBR || handle == kBBR || handle == kCBAR) {
    // These registers hold one byte: 0x1F0 is stored as 0xF0.
    memory_.Internal(InternalNumberOf(handle)) = static_cast<uint8_t>(value);
  }
}

bool Registers::Get(uint32_t handle, uint32_t& out) const {
  if (handle == kNoRegister || handle > kLastHandle) {
    std::printf("\nInternal Error: Reg Handle Not found");
    // Callers that ignore the result still get a defined value.
    out = 0;
    return false;
  }
  out = Read(handle);
  return true;
}

void Registers::Clear() {
  for (int s : {kSlotAf, kSlotBc, kSlotDe, kSlotHl, kSlotIx, kSlotIy, kSlotAfAlt, kSlotBcAlt, kSlotDeAlt,
                kSlotHlAlt, kSlotSpl, kSlotSps, kSlotPc}) {
    // Zeroing a whole slot clears every view of it, so AF, A and F go together.
    slots_[s] = 0;
  }
}

bool RegisterWidth(uint32_t handle, uint32_t& width) {
  if (handle > kLastHandle) return false;
  width = kRegisterWidths[handle];
  return true;
}

uint32_t LookupRegisterHandle(const std::string& name) {
  for (const NameEntry& e : kNames) {
    // The comparison is exact, including case and the alternate bank's apostrophe.
    if (name == e.name) return e.handle;
  }
  return kNoRegister;
}

bool RegisterName(uint32_t handle, std::string& name) {
  // On failure the caller's string is left as it was.
  if (handle == kNoRegister || handle > kLastHandle) return false;
  name = kDisplayNames[handle];
  return true;
}

uint32_t LongHandleOf(uint32_t handle) {
  const uint32_t w = WidthOf(handle);
  // A pair's 16-bit view directly follows its 24-bit view: BC16 (5) gives BC24 (4), and a 24-bit
  // handle comes back unchanged.
  return w == 2 ? handle - 1 : w == 1 ? handle - 2 : handle;
}

uint32_t ShortHandleOf(uint32_t handle) {
  const uint32_t w = WidthOf(handle);
  // The reverse step for a 24-bit view: SPL (41) gives SPS (42).
  return w == 3 ? handle + 1 : w == 1 ? handle - 1 : handle;
}

std::string FormatRegisters(const Registers& r) {
  char text[512];
  // Each label is followed by its value, so the arguments must keep the order of the format. SPS
  // gets four digits as a 16-bit view.
  std::snprintf(text, sizeof text,
                "\n"
                "%-4s =  %06X\t    %-4s =  %06X\t  %-4s =  %06X\t  %-4s =  %01X\n"
                "%-4s =  %06X\t    %-4s =  %06X\t  %-4s =  %06X\t  %-4s=  %02X\n"
                "%-4s =  %06X\t    %-4s =  %06X\t  %-4s =  %04X"
                "\n",
                "AF", r.Read(kAF24), "IX", r.Read(kIX24), "IY", r.Read(kIY24), "ADL", r.IsAdl() ? 1u : 0u,
                "BC", r.Read(kBC24), "DE", r.Read(kDE24), "HL", r.Read(kHL24), "MB", r.Read(kMB),
                "PC", r.Read(kPC24), "SPL", r.Read(kSPL), "SPS", r.Read(kSPS));
  return text;
}

}  // namespace orvon
