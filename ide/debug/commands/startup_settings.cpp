/*
 * Brings a target to its start-up state: it sends the reset commands and writes the start-up
 * registers, stack pointer and program counter over the host's connection. Two entry points, one
 * for a session start and one for a reset, pick the steps from the connected family's
 * startupWriter, and the OrvoBT registers depend on the chip as well. The configured values are
 * fetched from the frame at each write, so a changed setting takes effect at the next start or
 * reset. Writes go out as a memory record followed by a command, as a masked register set, or
 * through the debug target.
 */
#include "ide/debug/commands/startup_settings.h"

#include <array>
#include <tuple>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/family_rows.h"
#include "ide/debug/common_debugger.h"
#include "ide/debug/target_comm.h"
#include "ide/project/error.h"
#include "ide/project/frame_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

// A reset gets its own, separate time limit; the other commands here use kCommandTimeoutMs.
constexpr int kResetTimeoutMs = 40000;

// I/O addresses of the OrvoBT start-up registers.
constexpr uint32_t kOrvoBTUnlock = 0x65;
constexpr uint16_t kOrvoBTUnlockValue = 0x0B;
constexpr uint32_t kOrvoBTPcr = 0x7E;
constexpr uint32_t kOrvoBTScr = 0x7F;
constexpr uint32_t kOrvoBTRombr = 0x6C;
constexpr uint32_t kOrvoBTRamubr = 0x6E;
constexpr uint32_t kOrvoBTRamlbr = 0x6D;
// I/O addresses of the OrvoN chip selects and memory control.
constexpr uint32_t kOrvoNChipSelects = 0xA8;
constexpr uint32_t kOrvoNRamControl = 0xB4;

}  // namespace

// Sends count units starting at ioAddress and returns false without a connection or when the
// command yields 0. The caller keeps count within the record's data array.
bool StartupSettings::WriteRegister(uint32_t ioAddress, const uint16_t* units, int count) {
    targetconn::NrCommonComm* comm = host_.Connection();
    if (comm == nullptr) return false;
    targetconn::MEMSTR record;
    record.address = ioAddress;
    record.count = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) record.data[i] = units[i];
    // The record must be in place before the command goes out, because SendCommand is given only a
    // code and a timeout.
    comm->SetMemory(&record);
    return host_.SendCommand(code::kWriteExpanded, kCommandTimeoutMs) != 0;
}

bool StartupSettings::WriteOrvoBTStartupRegisters() {
    const OrvoBTRegisters r = host_.Frame().GetOrvoBTInitialSettings();
    const struct {
        uint32_t io;
        uint16_t value;
    } writes[] = {{kOrvoBTUnlock, kOrvoBTUnlockValue}, {kOrvoBTPcr, r.pcr},       {kOrvoBTScr, r.scr},
                  {kOrvoBTRombr, r.rombr},             {kOrvoBTRamubr, r.ramubr}, {kOrvoBTRamlbr, r.ramlbr}};
    // Written in table order with the unlock first; the first failure ends the loop and leaves the
    // later registers unwritten.
    for (const auto& w : writes)
        if (!WriteRegister(w.io, &w.value, 1)) return false;
    return true;
}

// Two masked writes, the stack pointer and then the program counter, which is not attempted if the
// first fails. Both values are cut to 16 bits: a stack of 0x12345 is written as 0x2345.
bool StartupSettings::WriteOrvoBStackAndPc() {
    uint32_t pc = 0, stack = 0, spl = 0;
    host_.Frame().GetPcStackSettings(pc, stack, spl);
    targetconn::tagOrvoBRegs regs;
    std::array<uint32_t, kOrvoBRecordUnits> units{};
    regs.sp = static_cast<uint16_t>(stack);
    OrvoBToUnits(regs, units);
    if (!host_.WriteRegisterSet({RegisterSet::OrvoBRecord, 0, 0, targetconn::orvob_mask::kSp}, units)) return false;
    regs.pc = static_cast<uint16_t>(pc);
    OrvoBToUnits(regs, units);
    return host_.WriteRegisterSet({RegisterSet::OrvoBRecord, 0, 0, targetconn::orvob_mask::kPc}, units);
}

bool StartupSettings::WriteOrvoNAdlMode() {
    uint8_t ramCtrl1 = 0, pageMap = 0, adl = 0;
    host_.Frame().GetOrvoNMemorySettings(ramCtrl1, pageMap, adl);
    std::array<uint32_t, kOrvoNRecordUnits> units{};
    // kMode is an index into the units, so the mask needs it as a shifted bit; the OrvoB masks are
    // passed as they are.
    units[targetconn::orvon_mask::kMode] = adl;
    return host_.WriteRegisterSet({RegisterSet::OrvoNRecord, 0, 0, 1u << targetconn::orvon_mask::kMode}, units);
}

bool StartupSettings::WriteOrvoNStackAndPc() {
    uint32_t pc = 0, stack = 0, spl = 0;
    host_.Frame().GetPcStackSettings(pc, stack, spl);
    std::array<uint32_t, kOrvoNRecordUnits> units{};
    // Only the low 16 bits go to this stack pointer, so 0x1FFFE becomes 0xFFFE; spl and pc are
    // passed whole.
    units[targetconn::orvon_mask::kSps] = stack & 0xFFFF;
    units[targetconn::orvon_mask::kSpl] = spl;
    units[targetconn::orvon_mask::kPc] = pc;
    const uint32_t mask = (1u << targetconn::orvon_mask::kSps) | (1u << targetconn::orvon_mask::kSpl) |
                          (1u << targetconn::orvon_mask::kPc);
    return host_.WriteRegisterSet({RegisterSet::OrvoNRecord, 0, 0, mask}, units);
}

bool StartupSettings::WriteOrvoNChipSelects() {
    const OrvoNChipSelects selects = host_.Frame().GetOrvoNChipSelects();
    uint16_t units[std::tuple_size_v<OrvoNChipSelects>];
    for (size_t i = 0; i < selects.size(); ++i) units[i] = selects[i];
    if (!WriteRegister(kOrvoNChipSelects, units, static_cast<int>(selects.size()))) return false;
    uint8_t ramCtrl1 = 0, pageMap = 0, adl = 0;
    host_.Frame().GetOrvoNMemorySettings(ramCtrl1, pageMap, adl);
    // A zero ramCtrl1 leaves the memory control registers untouched, even when pageMap is set, and
    // still counts as success.
    if (ramCtrl1 == 0) return true;
    const uint16_t control[] = {ramCtrl1, pageMap};
    return WriteRegister(kOrvoNRamControl, control, 2);
}

// Returns false when there is no debug target, banked register access or connection, but throws
// once a transfer itself fails.
bool StartupSettings::WriteOrvoDStackAndPc() {
    uint32_t pc = 0, stack = 0, spl = 0;
    host_.Frame().GetPcStackSettings(pc, stack, spl);
    NrCommonDebugger* debugger = host_.DebugTarget();
    BankedRegisterSets* sets = debugger ? debugger->BankedRegisters() : nullptr;
    if (sets == nullptr || host_.Connection() == nullptr) return false;
    // The debug target sends these itself; a failure takes the command path's report and error.
    const auto check = [this](bool sent) {
        if (sent) return;
        host_.ReportCommandFailure();
        throw NrErrorHandling(res::IDS_ERR_SEND_COMMAND);
    };
    check(debugger->WritePC(pc));
    tagOrvoDRegs regs;
    // The set is written back whole, so it is read first to keep the registers other than the
    // stack pointer.
    check(sets->ReadRegisters(&regs));
    regs.fields[kOrvoDStackPointer] = stack;
    check(sets->WriteRegisters(&regs));
    return true;
}

namespace {
bool IsOrvoBTChip(TransferHost& host) {
    return host.TargetChip() == kOrvoBTChip;
}
// The start-up writer of the connected family; none without a connection.
StartupWriter WriterOf(TransferHost& host) {
    const targetconn::NrCommonComm* comm = host.Connection();
    return FamilyRowOf(comm != nullptr ? comm->Config().GetEmulatorType() : 0).startupWriter;
}
}  // namespace

// A step that returns false does not hold back the next one; only an exception ends the sequence.
// OrvoD gets its stack and program counter in ResetTarget instead.
void StartupSettings::WriteAtSessionStart() {
    if (IsOrvoBTChip(host_)) WriteOrvoBTStartupRegisters();
    switch (WriterOf(host_)) {
    case StartupWriter::OrvoB: WriteOrvoBStackAndPc(); break;
    case StartupWriter::OrvoN:
        WriteOrvoNAdlMode();
        WriteOrvoNChipSelects();
        WriteOrvoNStackAndPc();
        break;
    case StartupWriter::OrvoD:
    case StartupWriter::None: break;
    }
}

// Start-up values are written after the reset command, so that they are what the target holds when
// this returns. OrvoD sends neither reset command and only has its program counter and stack
// pointer set.
void StartupSettings::ResetTarget() {
    switch (WriterOf(host_)) {
    case StartupWriter::OrvoB:
        host_.SendCommand(code::kPrepareReset, kCommandTimeoutMs);
        host_.SendCommand(code::kReset, kResetTimeoutMs);
        if (IsOrvoBTChip(host_)) {
            WriteOrvoBTStartupRegisters();
            host_.OutputDebug(res::LoadString(res::IDS_ORVOBT_REGISTERS_INITIALIZED));
        }
        WriteOrvoBStackAndPc();
        host_.OutputDebug(res::LoadString(res::IDS_STACK_PC_INITIALIZED));
        break;
    case StartupWriter::OrvoN:
        // In this branch a simulator gets the reset command alone, without the preparing one.
        if (!host_.IsSimulatorConnection()) host_.SendCommand(code::kPrepareReset, kCommandTimeoutMs);
        host_.SendCommand(code::kReset, kResetTimeoutMs);
        host_.OutputDebug(res::LoadString(res::IDS_INITIALIZING_ADL));
        WriteOrvoNAdlMode();
        WriteOrvoNChipSelects();
        WriteOrvoNStackAndPc();
        host_.OutputDebug(res::LoadString(res::IDS_STACK_PC_INITIALIZED));
        break;
    case StartupWriter::OrvoD: WriteOrvoDStackAndPc(); break;
    case StartupWriter::None:
        host_.SendCommand(code::kPrepareReset, kCommandTimeoutMs);
        host_.SendCommand(code::kReset, kResetTimeoutMs);
        break;
    }
}

}  // namespace nwb
