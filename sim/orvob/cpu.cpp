// Registers, storage, built-in ports, translation and interrupts of the OrvoB processor.
#include "sim/orvob/cpu.h"

#include "sim/orvob/register_view.h"

#include <algorithm>
#include <array>

namespace orvob {
namespace {

// A port listed here is answered from the store's internal bytes and never reaches the host. The
// list must fill all kBuiltinPortCount places: a missing entry would become 0 and silently claim
// port 00h.
constexpr uint32_t kBuiltinPorts[kBuiltinPortCount] = {0x18, 0x1E, 0x1F, 0x33, 0x34, 0x35, 0x36, 0x38,
                                                       0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x6B,
                                                       0x6C, 0x6D, 0x6E, 0x7D, 0x7E, 0x7F};

// Indexed by RegisterHandle, so the order must follow that enumeration; the blank at 26 holds the
// place of kNoRegister.
constexpr const char* kRegisterNames[kLastRegisterHandle + 1] = {
    "AF",  "A",  "F",  "BC",  "B",  "C",  "DE",  "D",  "E",  "HL",  "H",  "L",  "IX", "IY", "AF'", "A'", "F'", "BC'",
    "B'",  "C'", "DE'", "D'", "E'", "HL'", "H'", "L'", "",   "SP",  "PC", "I",  "CBR", "BBR", "CBAR", "ITC", "R", "SR"};

// Widths in bytes, in the same handle order as the names; 0 marks kNoRegister.
constexpr uint8_t kRegisterWidths[kLastRegisterHandle + 1] = {2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 2, 2, 1, 1, 2,
                                                              1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1};

constexpr uint8_t kCbarAtReset = 0xF0;
constexpr uint32_t kPageSize = 0x1000;
constexpr uint8_t kVectorLowHigh = 0x04;
constexpr uint8_t kVectorLowLow = 0x06;
constexpr uint8_t kVectorLowMask = 0xE0;

constexpr const char* kMessageRegisterHandle = "\nInternal Error: Reg Handle Not found";
constexpr const char* kMessagePortRange = sim::kInternalOutOfRange;
constexpr const char* kMessageNotSimulated = "\nOn Chip Peripheral at Addr %X Not Simulated";

// Which internal ports a built-in register holds (their values live in the store's internal bytes).
constexpr auto kBuiltinPort = [] {
    // Built at compile time so that a port access costs one array look-up instead of a search. The
    // table has no bounds check of its own, so callers test the port against kInternalPortTop
    // first.
    std::array<bool, kInternalPortTop + 1> table{};
    for (const uint32_t port : kBuiltinPorts) table[port] = true;
    return table;
}();

}  // namespace

// The store calls back when a write to a code page wraps the generation, and ClearDecodes then
// empties the cache. The reset also fills pageBase_, which must be done before the first address
// is translated.
Cpu::Cpu() : decodeCache_(new DecodedInstruction[kDecodeCacheSize]) {
    store_.SetGenerationWrapHandler(&Cpu::ClearDecodes, this);
    ResetRegisters();
}

Cpu::~Cpu() = default;

// The general registers, A, ITC, pending interrupt requests and the counters keep their values.
void Cpu::ResetRegisters() {
    pc_ = 0;
    r16_[kSlotSP] = 0;
    r16_[kSlotI] = 0;
    r16_[kSlotR] = 0;
    // The three mapping registers are set straight in the store, so the translation is rebuilt
    // once at the end rather than after each of them.
    store_.Internal(kPortCbar) = kCbarAtReset;
    store_.Internal(kPortCbr) = 0;
    store_.Internal(kPortBbr) = 0;
    r16_[kSlotAF] &= 0xFF00;
    sr_ = 0;
    halted_ = false;
    RecomputeTranslation();
}

// I, R, SR and the mapping registers are left alone, so neither the translation nor the cached
// decodes need renewing.
void Cpu::ZeroRegisters() {
    for (const uint8_t s : {kSlotAF, kSlotBC, kSlotDE, kSlotHL, kSlotAFAlt, kSlotBCAlt, kSlotDEAlt, kSlotHLAlt, kSlotIX,
                            kSlotIY, kSlotSP}) {
        r16_[s] = 0;
    }
    pc_ = 0;
    halted_ = false;
}

// --- registers ---

bool Cpu::GetRegister(uint32_t handle, uint16_t& value) {
    if (handle == kNoRegister || handle > kLastRegisterHandle) {
        Message(kMessageRegisterHandle, 0);
        return false;
    }
    // A view of width 0 means the register does not live in r16_ and is handled by the switch
    // below.
    const RegisterView v = ViewOf(handle);
    if (v.width != 0) {
        value = v.width == 2 ? r16_[v.slot] : static_cast<uint16_t>((r16_[v.slot] >> v.shift) & 0xFF);
        return true;
    }
    uint8_t port = 0;
    switch (handle) {
    case kPC: value = pc_; return true;
    case kITC: value = itc_; return true;
    case kSR: value = sr_; return true;
    // CBR, BBR and CBAR are built-in ports, so these peeks end in the store and cannot disturb a
    // peripheral.
    case kCBR: PeekInternalPort(kPortCbr, port); value = port; return true;
    case kBBR: PeekInternalPort(kPortBbr, port); value = port; return true;
    case kCBAR: PeekInternalPort(kPortCbar, port); value = port; return true;
    default: return false;
    }
}

bool Cpu::SetRegister(uint32_t handle, uint16_t value) {
    if (handle == kNoRegister || handle > kLastRegisterHandle) return false;
    const uint8_t low = value & 0xFF;
    const RegisterView v = ViewOf(handle);
    if (v.width == 2) {
        r16_[v.slot] = value;
        return true;
    }
    if (v.width == 1) {
        // Replaces one half and keeps the other: with 1234h in the slot, shift 8 and low ABh, the
        // result is AB34h.
        r16_[v.slot] = static_cast<uint16_t>((r16_[v.slot] & ~(0xFF << v.shift)) | (low << v.shift));
        return true;
    }
    switch (handle) {
    // SetPC also clears halted_, since the processor no longer stands on the HALT.
    case kPC: SetPC(value); return true;
    case kITC: itc_ = low; return true;
    case kSR: sr_ = low; return true;
    // The mapping registers go through the port write because it rebuilds the translation; storing
    // the byte alone would leave pageBase_ stale.
    case kCBR: return WriteInternalPort(kPortCbr, low);
    case kBBR: return WriteInternalPort(kPortBbr, low);
    case kCBAR: return WriteInternalPort(kPortCbar, low);
    default: return false;
    }
}

uint32_t Cpu::LookupRegister(std::string_view name) {
    for (uint32_t h = 0; h <= kLastRegisterHandle; ++h) {
        if (h != kNoRegister && name == kRegisterNames[h]) return h;
    }
    return kNoRegister;
}

uint32_t Cpu::RegisterWidth(uint32_t handle) { return handle <= kLastRegisterHandle ? kRegisterWidths[handle] : 0; }

const char* Cpu::RegisterName(uint32_t handle) { return handle <= kLastRegisterHandle ? kRegisterNames[handle] : ""; }

// --- storage ---

bool Cpu::ReadPhysical(uint32_t address, uint8_t& value) const {
    // Beyond the top of memory value is left as it was; when a page cannot be made it becomes 0.
    return store_.ReadMemory(address, value);
}

bool Cpu::WritePhysical(uint32_t address, uint8_t value) {
    // The store checks whether the page holds decoded code, so a debugger's write retires stale
    // decodes just as the program's own writes do.
    return store_.WriteMemory(address, value);
}

// Code pages stay marked: a later write there retires the decodes again, which costs only a decode.
void Cpu::ClearDecodes(void* cpu) {
    Cpu& self = *static_cast<Cpu*>(cpu);
    for (uint32_t i = 0; i < kDecodeCacheSize; ++i) {
        // Both fields must go: StepThen decodes again on a null row, while RunStretch looks only
        // at the PC, the generation and the inline form.
        self.decodeCache_[i].row = nullptr;
        self.decodeCache_[i].fast = kFastNone;
    }
}

bool Cpu::ReadExternalIo(uint32_t port, uint8_t& value) const {
    return store_.ReadIo(port, value);
}

bool Cpu::WriteExternalIo(uint32_t port, uint8_t value) {
    return store_.WriteIo(port, value);
}

// --- translation ---

// The five settings of CBAR: CA (high nibble) starts common area 1, BA (low nibble) the bank area.
void Cpu::RecomputeTranslation() {
    const uint32_t cbr = store_.Internal(kPortCbr);
    const uint32_t bbr = store_.Internal(kPortBbr);
    const uint32_t cbar = store_.Internal(kPortCbar);
    const uint32_t ca = cbar >> 4;
    const uint32_t ba = cbar & 0xF;
    for (uint32_t page = 0; page < 16; ++page) {
        uint32_t base = 0;  // 0: unchanged
        bool mapped = false;
        // With both bases 0 every page maps to itself, whatever CBAR holds.
        if (cbr != 0 || bbr != 0) {
            // Three areas. With CBAR 84h, BBR 10h and CBR 20h, page 2 stays at 02000h, page 5 goes
            // to 15000h and page 8 to 28000h. CA below BA matches no branch here, and the pages
            // stay unchanged.
            if (ba != 0 && ca > ba) {
                if (page >= ca) { base = cbr; mapped = true; }
                else if (page >= ba) { base = bbr; mapped = true; }
            } else if (ba == 0 && ca != 0) {
                // BA 0 leaves no unmapped area at the bottom: the bank area starts at page 0.
                base = page >= ca ? cbr : bbr;
                mapped = true;
            } else if (ca == ba && ca != 0) {
                // CA equal to BA leaves no bank area: pages below stay unchanged, the rest use
                // CBR.
                if (page >= ba) { base = cbr; mapped = true; }
            } else if (ca == 0 && ba == 0) {
                base = cbr;
                mapped = true;
            }
        }
        // The sum wraps at 1 MB: base FFh with page 15 gives 10E000h, which becomes 0E000h.
        pageBase_[page] = mapped ? ((base + page) * kPageSize) % kPhysicalMemorySize : page * kPageSize;
    }
    // Decodes are kept by logical address.
    RetireDecodes();
}

// --- internal ports ---

void Cpu::Message(const char* text, uint32_t value) const {
    if (messages_ != nullptr) std::fprintf(messages_, text, value);
}

bool Cpu::ReadInternalPort(uint32_t port, uint8_t& value) { return ReadInternal(port, value, false); }

bool Cpu::PeekInternalPort(uint32_t port, uint8_t& value) { return ReadInternal(port, value, true); }

bool Cpu::ReadInternal(uint32_t port, uint8_t& value, bool peek) {
    if (port > kInternalPortTop) {
        Message(kMessagePortRange, 0);
        return false;
    }
    if (kBuiltinPort[port]) {
        value = store_.Internal(port);
        return true;
    }
    // The host is asked only for ports without a built-in register, and a peek takes the call that
    // has no side effects.
    if (host_ != nullptr && (peek ? host_->PeekInternal(port, value) : host_->ReadInternal(port, value))) return true;
    Message(kMessageNotSimulated, port);
    value = 0;
    // With the jump flag clear, StepThen moves the PC past the instruction. A peek may come
    // between instructions and must not alter that state.
    if (!peek) jump_ = false;
    return false;
}

bool Cpu::WriteInternalPort(uint32_t port, uint8_t value) {
    if (port > kInternalPortTop) {
        Message(kMessagePortRange, 0);
        return false;
    }
    if (kBuiltinPort[port]) {
        store_.Internal(port) = value;
        // Only these three change the mapping; a rebuild retires every cached decode, so other
        // ports skip it.
        if (port == kPortCbr || port == kPortBbr || port == kPortCbar) RecomputeTranslation();
        return true;
    }
    if (host_ != nullptr && host_->WriteInternal(port, value)) return true;
    Message(kMessageNotSimulated, port);
    jump_ = false;
    return false;
}

// --- interrupts ---

bool Cpu::AcceptInternalInterrupt() {
    // The enable flags are not tested here; the callers in the step and run loops do that. Only
    // the request served is cleared, so a second one stays pending.
    uint8_t vectorLow = 0;
    if ((pendingInterrupts_ & kInterruptRequestHigh) != 0) {
        pendingInterrupts_ &= ~kInterruptRequestHigh;
        vectorLow = kVectorLowHigh;
    } else if ((pendingInterrupts_ & kInterruptRequestLow) != 0) {
        pendingInterrupts_ &= ~kInterruptRequestLow;
        vectorLow = kVectorLowLow;
    } else {
        return false;
    }
    const uint8_t base = store_.Internal(kPortVectorLow);
    // With I 12h and port 33h holding E7h, a high request gives E0h | 04h and so the vector 12E4h.
    const uint16_t vector = static_cast<uint16_t>((r16_[kSlotI] << 8) | (base & kVectorLowMask) | vectorLow);
    // An interrupt that ends a HALT returns after it.
    const uint16_t resume = halted_ ? static_cast<uint16_t>(pc_ + 1) : pc_;
    uint16_t& sp = r16_[kSlotSP];
    // The stack pointer wraps within 16 bits, and the low byte of the return address goes to the
    // lower address.
    sp = static_cast<uint16_t>(sp - 2);
    WriteLogical(sp, resume & 0xFF);
    WriteLogical(static_cast<uint16_t>(sp + 1), resume >> 8);
    // The vector is a logical address of a table entry, low byte first, read through the current
    // translation.
    pc_ = static_cast<uint16_t>(ReadLogical(vector) | (ReadLogical(static_cast<uint16_t>(vector + 1)) << 8));
    // Clearing both enables keeps the next step from accepting another request until the program
    // sets them again.
    sr_ &= static_cast<uint8_t>(~(kSrIff1 | kSrIff2));
    halted_ = false;
    return true;
}

bool Cpu::DescribeInstruction(uint32_t physical, InstructionText& text) const {
    if (physical >= kPhysicalMemorySize) return false;
    // Fewer than four bytes remain near the end of memory: at FFFFEh only two are offered to the
    // decoder.
    const size_t available = std::min<size_t>(4, kPhysicalMemorySize - physical);
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < available; ++i) store_.Peek(physical + static_cast<uint32_t>(i), bytes[i]);
    DecodedForm form;
    if (!decodeForm({bytes, available}, form)) return false;
    text = describeForm(form);
    return true;
}

}  // namespace orvob
