// In-memory instrumentation state that the core fills while it executes:
// the 25 signal values of the value-change dump, the coverage counters with
// the current trace record, and the time events. Writing them to files is the
// program's business; the core only calls the host when one is attached.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk {

// Signal numbers of the value-change dump (index into the value arrays).
enum Signal : int {
    kSigRaddr = 0,      // raddr_regvi: register-file address
    kSigRrd = 1,        // rrd_regvi: register read strobe
    kSigRwr = 2,        // rwr_regvi: register write strobe
    kSigRin = 3,        // rin_regvi: value read
    kSigZrout = 4,      // zrout: value written
    kSigMaddr = 5,      // maddr_regvi: memory address
    kSigMrd = 6,        // mrd_regvi: memory read strobe
    kSigMwr = 7,        // mwr_regvi: memory write strobe
    kSigMin = 8,        // min_regvi: memory value read
    kSigMout = 9,       // mout_regvi: memory value written
    kSigStop = 10,      // stop_inst_regvi
    kSigHalt = 11,      // halt_inst_regvi
    kSigWdt = 12,       // wdt_inst_regvi
    kSigReset = 13,     // cpuresetn_regvi
    kSigPc = 14,        // zpc
    kSigOpc1 = 15,      // opc1_reg
    kSigOpc2 = 16,      // opc2_reg
    kSigOpc3 = 17,      // opc3_reg
    kSigStack = 18,     // stack_reg
    kSigInt1Mask = 19,  // int1_mask_reg
    kSigInt1Req = 20,   // int1_req_reg
    kSigInt2Mask = 21,  // int2_mask_reg
    kSigInt2Req = 22,   // int2_req_reg
    kSigRp = 23,        // reg_ptr
    kSigFlags = 24,     // flags
    kSignalCount = 25
};

constexpr uint16_t kInitialPcSignal = 0x20;

// The current and previous value of every signal. Setting a signal moves its
// current value to previous first; a strobe only raises current.
struct SignalValues {
    std::array<uint16_t, kSignalCount> previous{};
    std::array<uint16_t, kSignalCount> current{};
    uint8_t enabled = 0;  // the VCD enable setting

    SignalValues() { current[kSigPc] = kInitialPcSignal; }
    void Set(int sig, uint16_t value) {
        previous[sig] = current[sig];
        current[sig] = value;
    }
    void Strobe(int sig) { current[sig] = 1; }
    // Copies a pulse signal to previous and clears it in current.
    void EndPulse(int sig) {
        previous[sig] = current[sig];
        current[sig] = 0;
    }
};

// Profiler modes.
enum ProfilerMode : uint8_t { kProfilerNone = 0, kProfilerDv = 1, kProfilerUa = 2 };

constexpr uint32_t kRegisterFileEntries = 0x1000;
constexpr uint32_t kMemoryEntryBase = 0x1000;  // coverage index of memory address 0
constexpr uint32_t kCoverageEntries = 0x1000 + 0x10000;
constexpr int kOperandPlaces = 4;
constexpr uint16_t kNoOperand = 0xFFFF;

// Plain data, so that the table of them is zero-filled in one go.
struct CoverageEntry {
    uint32_t reads;
    uint32_t writes;
};

// The per-access counters and the record of the instruction being executed.
struct CoverageCounters {
    uint8_t enabled = 0;  // dumping enabled
    uint8_t mode = kProfilerNone;
    std::vector<CoverageEntry> coverage = std::vector<CoverageEntry>(kCoverageEntries);
    // Current trace record, as far as the core fills it.
    uint32_t operandSlot = 1;  // next place, 1 to 4
    uint32_t recording = 0;
    std::array<uint16_t, kOperandPlaces> operandAddresses{kNoOperand, kNoOperand, kNoOperand,
                                                          kNoOperand};
    uint16_t operandLength = 0;  // the row's operand length, or the LDC/LDCI address
    uint8_t interruptMark = 0;   // IM1 bit 7 after the instruction (DV)

    void Arm() {
        operandSlot = 1;
        operandAddresses.fill(kNoOperand);
        recording = 1;
    }
    void RecordOperand(uint16_t address) {
        if (!recording) return;
        if (operandSlot <= kOperandPlaces) operandAddresses[operandSlot - 1] = address;
        if (operandSlot <= kOperandPlaces) ++operandSlot;
    }
    void CountRead(uint32_t index) { ++coverage[index].reads; }
    void CountWrite(uint32_t index) { ++coverage[index].writes; }
    void ZeroCounts() { std::fill(coverage.begin(), coverage.end(), CoverageEntry{}); }
};

// Time events of calls, returns and interrupts.
enum TimeEventCode : uint8_t {
    kEventEnter = 0x7B,      // start of the run and every CALL
    kEventLeave = 0x7D,      // every RET
    kEventInterrupt = 0x5B,  // every accepted interrupt
    kEventIret = 0x5D,       // every IRET
    kEventEnd = 0x2A         // STOP, HALT or an interrupted run
};

struct TimeEvent {
    uint16_t address;
    uint32_t cycles;
    uint8_t code;
};

struct TimeEvents {
    uint8_t enabled = 0;
    std::vector<TimeEvent> events;
    void Add(uint8_t code, uint32_t cycles, uint16_t address) {
        if (enabled) events.push_back({address, cycles, code});
    }
};

class VelkCore;

// What the program attaches to a core: console text, and the file writers
// that the step calls at its fixed points. Every hook has a harmless default.
class CoreHost {
public:
    virtual ~CoreHost() = default;
    virtual void Print(std::string_view /*text*/) {}
    // Called with the signal arrays while the VCD enable setting is on.
    virtual void WriteValues(VelkCore& /*core*/) {}
    // Called after every successful instruction.
    virtual void AfterInstruction(VelkCore& /*core*/) {}
    // Writes the time events; returns 0 or a failure code.
    virtual int WriteTimeDump(VelkCore& /*core*/) { return 0; }
    // False while AfterInstruction would do nothing, so that runs need not
    // call it for every instruction.
    virtual bool FollowsInstructions() const { return true; }
};

}  // namespace velk
