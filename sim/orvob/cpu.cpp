// Registers, storage, built-in ports, translation and interrupts of the OrvoB processor.
#include "sim/orvob/cpu.h"

#include "sim/orvob/register_view.h"

#include <algorithm>
#include <cstdlib>

namespace orvob {
namespace {

constexpr uint32_t kBuiltinPorts[kBuiltinPortCount] = {0x18, 0x1E, 0x1F, 0x33, 0x34, 0x35, 0x36, 0x38,
                                                       0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x6B,
                                                       0x6C, 0x6D, 0x6E, 0x7D, 0x7E, 0x7F};

constexpr const char* kRegisterNames[kLastRegisterHandle + 1] = {
    "AF",  "A",  "F",  "BC",  "B",  "C",  "DE",  "D",  "E",  "HL",  "H",  "L",  "IX", "IY", "AF'", "A'", "F'", "BC'",
    "B'",  "C'", "DE'", "D'", "E'", "HL'", "H'", "L'", "",   "SP",  "PC", "I",  "CBR", "BBR", "CBAR", "ITC", "R", "SR"};

constexpr uint8_t kRegisterWidths[kLastRegisterHandle + 1] = {2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 2, 2, 1, 1, 2,
                                                              1, 1, 2, 1, 1, 2, 1, 1, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1};

constexpr uint8_t kCbarAtReset = 0xF0;
constexpr uint32_t kPageSize = 0x1000;
constexpr uint8_t kVectorLowHigh = 0x04;
constexpr uint8_t kVectorLowLow = 0x06;
constexpr uint8_t kVectorLowMask = 0xE0;

constexpr const char* kMessageRegisterHandle = "\nInternal Error: Reg Handle Not found";
constexpr const char* kMessagePortRange = "\nInternal Memory Address out of Range\n";
constexpr const char* kMessageNotSimulated = "\nOn Chip Peripheral at Addr %X Not Simulated";

uint8_t* ZeroedBytes(size_t size) {
    void* p = std::calloc(size, 1);
    if (p == nullptr) std::abort();  // nothing can run without its memory
    return static_cast<uint8_t*>(p);
}

}  // namespace

void Cpu::Deleter::operator()(uint8_t* p) const { std::free(p); }

Cpu::Cpu()
    : memory_(ZeroedBytes(kPhysicalMemorySize)),
      externalIo_(ZeroedBytes(kExternalIoSize)),
      decodeCache_(new DecodedInstruction[kDecodeCacheSize]),
      codePage_(new uint8_t[kPhysicalMemorySize >> kCodePageShift]()) {
    ResetRegisters();
}

Cpu::~Cpu() = default;

void Cpu::ResetRegisters() {
    pc_ = 0;
    r16_[kSlotSP] = 0;
    r16_[kSlotI] = 0;
    r16_[kSlotR] = 0;
    builtinValue_[FindBuiltinPort(kPortCbar)] = kCbarAtReset;
    builtinValue_[FindBuiltinPort(kPortCbr)] = 0;
    builtinValue_[FindBuiltinPort(kPortBbr)] = 0;
    r16_[kSlotAF] &= 0xFF00;
    sr_ = 0;
    halted_ = false;
    RecomputeTranslation();
}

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
    case kCBR: ReadInternalPort(kPortCbr, port); value = port; return true;
    case kBBR: ReadInternalPort(kPortBbr, port); value = port; return true;
    case kCBAR: ReadInternalPort(kPortCbar, port); value = port; return true;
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
        r16_[v.slot] = static_cast<uint16_t>((r16_[v.slot] & ~(0xFF << v.shift)) | (low << v.shift));
        return true;
    }
    switch (handle) {
    case kPC: SetPC(value); return true;
    case kITC: itc_ = low; return true;
    case kSR: sr_ = low; return true;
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
    if (address >= kPhysicalMemorySize) return false;
    value = memory_[address];
    return true;
}

bool Cpu::WritePhysical(uint32_t address, uint8_t value) {
    if (address >= kPhysicalMemorySize) return false;
    StoreByte(address, value);
    return true;
}

// The pages stay marked: a later write there retires the decodes again, which costs only a decode.
void Cpu::RetireDecodes() {
    if (++codeGeneration_ == 0) {  // after a wrap an old generation could match again
        for (uint32_t i = 0; i < kDecodeCacheSize; ++i) decodeCache_[i].row = nullptr;
    }
}

bool Cpu::ReadExternalIo(uint32_t port, uint8_t& value) const {
    if (port >= kExternalIoSize) return false;
    value = externalIo_[port];
    return true;
}

bool Cpu::WriteExternalIo(uint32_t port, uint8_t value) {
    if (port >= kExternalIoSize) return false;
    externalIo_[port] = value;
    return true;
}

// --- translation ---

// The five settings of CBAR: CA (high nibble) starts common area 1, BA (low nibble) the bank area.
void Cpu::RecomputeTranslation() {
    const uint32_t cbr = builtinValue_[FindBuiltinPort(kPortCbr)];
    const uint32_t bbr = builtinValue_[FindBuiltinPort(kPortBbr)];
    const uint32_t cbar = builtinValue_[FindBuiltinPort(kPortCbar)];
    const uint32_t ca = cbar >> 4;
    const uint32_t ba = cbar & 0xF;
    for (uint32_t page = 0; page < 16; ++page) {
        uint32_t base = 0;  // 0: unchanged
        bool mapped = false;
        if (cbr != 0 || bbr != 0) {
            if (ba != 0 && ca > ba) {
                if (page >= ca) { base = cbr; mapped = true; }
                else if (page >= ba) { base = bbr; mapped = true; }
            } else if (ba == 0 && ca != 0) {
                base = page >= ca ? cbr : bbr;
                mapped = true;
            } else if (ca == ba && ca != 0) {
                if (page >= ba) { base = cbr; mapped = true; }
            } else if (ca == 0 && ba == 0) {
                base = cbr;
                mapped = true;
            }
        }
        pageBase_[page] = mapped ? ((base + page) * kPageSize) % kPhysicalMemorySize : page * kPageSize;
    }
    // Decodes are kept by logical address.
    RetireDecodes();
}

// --- internal ports ---

int Cpu::FindBuiltinPort(uint32_t port) const {
    int low = 0;
    int high = kBuiltinPortCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (kBuiltinPorts[middle] == port) return middle;
        if (kBuiltinPorts[middle] > port) high = middle - 1;
        else low = middle + 1;
    }
    return -1;
}

void Cpu::Message(const char* text, uint32_t value) const {
    if (messages_ != nullptr) std::fprintf(messages_, text, value);
}

bool Cpu::ReadInternalPort(uint32_t port, uint8_t& value) {
    if (port > kInternalPortTop) {
        Message(kMessagePortRange, 0);
        return false;
    }
    const int row = FindBuiltinPort(port);
    if (row >= 0) {
        value = builtinValue_[row];
        return true;
    }
    if (host_ != nullptr && host_->ReadInternal(port, value)) return true;
    Message(kMessageNotSimulated, port);
    value = 0;
    jump_ = false;
    return false;
}

bool Cpu::WriteInternalPort(uint32_t port, uint8_t value) {
    if (port > kInternalPortTop) {
        Message(kMessagePortRange, 0);
        return false;
    }
    const int row = FindBuiltinPort(port);
    if (row >= 0) {
        builtinValue_[row] = value;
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
    const uint8_t base = builtinValue_[FindBuiltinPort(kPortVectorLow)];
    const uint16_t vector = static_cast<uint16_t>((r16_[kSlotI] << 8) | (base & kVectorLowMask) | vectorLow);
    // An interrupt that ends a HALT returns after it.
    const uint16_t resume = halted_ ? static_cast<uint16_t>(pc_ + 1) : pc_;
    uint16_t& sp = r16_[kSlotSP];
    sp = static_cast<uint16_t>(sp - 2);
    WriteLogical(sp, resume & 0xFF);
    WriteLogical(static_cast<uint16_t>(sp + 1), resume >> 8);
    pc_ = static_cast<uint16_t>(ReadLogical(vector) | (ReadLogical(static_cast<uint16_t>(vector + 1)) << 8));
    sr_ &= static_cast<uint8_t>(~(kSrIff1 | kSrIff2));
    halted_ = false;
    return true;
}

bool Cpu::DescribeInstruction(uint32_t physical, InstructionText& text) const {
    if (physical >= kPhysicalMemorySize) return false;
    const size_t available = std::min<size_t>(4, kPhysicalMemorySize - physical);
    DecodedForm form;
    if (!decodeForm({memory_.get() + physical, available}, form)) return false;
    text = describeForm(form);
    return true;
}

}  // namespace orvob
