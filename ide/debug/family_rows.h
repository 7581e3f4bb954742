// The per-family rules of the debug targets and the debug commands as rows, one per emulator
// type: how a watch variable's target units make its value bytes, which external register bank
// the register window reads, how a stack frame is laid out, the code the source-level steps
// skip, whether the debug target itself lists the code, how the watch expressions see the
// target's memory, and what the debug commands, the start-up writes and the code views do per
// family. Code reads the row of its family instead of testing the family.
#pragma once

#include <array>
#include <cstdint>

#include "ide/debug/connection/command_codes.h"
#include "ide/project/families.h"

namespace nwb {

// The frame base a failed register read gives on every family: local symbols do not resolve
// against it, and a step that compares frames takes it as "not known".
inline constexpr int64_t kUnknownFrameBase = -1;

// The Velk register file's register pointer (RP), and the row value of a family without one.
inline constexpr int kVelkRegisterPointer = 253;
inline constexpr int kNoRegisterPointer = -1;

// The type bytes of a watch variable that are read.
inline constexpr std::array<uint8_t, 4> kWatchTypeBytes = {1, 2, 4, 5};

// How a watch variable's units hold its value. The value bytes the watch window reads and writes
// hold the number least significant byte first; the units hold it in the target's order.
struct WatchBytes {
    int bytesPerUnit = 1;    // 2: a unit carries two bytes of the number
    int wideUnits = 2;       // the units of type byte 5
    bool bigEndian = false;  // the first unit holds the most significant part
};

// The external register bank the register window reads.
enum class ExternalBank {
    None,
    DspBank,          // the DSP bank selection of the emulator's register set
    ExpandedRange,    // a range of the expanded bank that the window names
    PeripheralBlock,  // the peripheral block, by the database's register addresses
};

// A stack frame as the frame walkers read it.
struct StackLayout {
    int valueUnits = 0;      // units of a saved frame or return address, little-endian; 0: none
    int returnOffset = 0;    // the saved return address lies this many units above the frame
    int prologueBias = 0;    // at a function's entry the frame base is the stack pointer less this
    uint32_t previousFrameMask = 0xFFFFFFFF;  // the bits of a saved frame the walk keeps
};

// Where a call's return lies on a family's stack, for Step Out of assembly code: the bytes of a
// return address and their order, the stack pointer's bits (the stack wraps within them), and
// where the stack lies. returnBytes 0: the family's stack is not read.
struct ReturnStack {
    int returnBytes = 0;
    int longReturnBytes = 0;  // in the long address mode (OrvoN's ADL mode); 0: no such mode
    bool bigEndian = false;
    uint32_t pointerMask = 0xFFFF;
    uint32_t longPointerMask = 0xFFFFFF;
    // A stack pointer below this lies in the register file (the register stack), else in memory:
    // where the target's stack accessors put it.
    uint32_t registerStackBelow = 0;
    // The highest register address the register stack takes in bank 0 (the chip refuses a stack
    // byte above), and in any other bank the register pointer selects; bankedStackTop 0: the
    // register stack keeps to bank 0's addresses whatever the bank.
    uint32_t registerStackTop = 0;
    uint32_t bankedStackTop = 0;
    // The memory space code a stack in memory is read through.
    int memoryReadCode = targetconn::code::kReadCode;
};

// How the watch expressions see a family's memory. The per-class columns are indexed by a
// symbol's space class 1 to 3, index 0 standing for any other class.
inline constexpr int kSpaceClasses = 4;
using SpaceClassWidths = std::array<uint32_t, kSpaceClasses>;
using SpaceClassCodes = std::array<int, kSpaceClasses>;
struct ExpressionTarget {
    uint32_t intWidth = 16;  // bits of int, unsigned int and an enumeration
    bool bigEndian = true;   // the most significant byte of a value first in memory
    SpaceClassWidths pointerWidth = {16, 16, 16, 16};
    SpaceClassCodes readCode = {targetconn::code::kReadCode, targetconn::code::kReadCode, targetconn::code::kReadCode,
                                targetconn::code::kReadCode};
    SpaceClassCodes writeCode = {targetconn::code::kWriteCode, targetconn::code::kWriteCode,
                                 targetconn::code::kWriteCode, targetconn::code::kWriteCode};
    // A register variable is read from the target (the DE and HL pairs); otherwise it is refused.
    bool registerPairs = false;
};
// The column index of a space class.
constexpr int SpaceClassIndex(int spaceClass) { return spaceClass >= 1 && spaceClass < kSpaceClasses ? spaceClass : 0; }

// The class a download block gives code memory.
enum class CodeMemoryClass {
    None,            // the block names no class
    ByProgramLength, // the short class while the program memory fits one class, else the long one
    Long,            // always the long class
};

// The start-up registers a family's target takes at a session start and at a reset.
enum class StartupWriter {
    None,   // nothing written; a reset is the plain prepare and reset
    OrvoB,  // stack and PC (the OrvoBT chip's bank registers first)
    OrvoN,  // ADL mode, chip selects, stack and PC
    OrvoD,  // stack and PC through the debug target's register sets, at a reset only
};

// A target's error code for an instruction it refused, or for an interrupt it could not take,
// in words; a list ends with code 0.
struct RefusalReason {
    int code;
    const char* reason;
    bool interrupt = false;  // the stop is an interrupt not taken, not an instruction refused
};

// A return instruction of a family: its code units, and whether it ends an interrupt routine (it
// goes back to an interrupted program, not to a caller). A list ends with a form of length 0.
inline constexpr int kReturnUnitsMax = 3;
struct ReturnForm {
    int length = 0;
    std::array<uint16_t, kReturnUnitsMax> units{};
    bool interrupt = false;
};

struct FamilyRow {
    int emulatorType = 0;
    WatchBytes watch{};
    ExternalBank externalBank = ExternalBank::None;
    StackLayout stack{};
    // The frame in the long address mode (OrvoN's ADL mode), whose saved frames and returns are
    // as wide as its addresses; valueUnits 0: the family has no such mode.
    StackLayout longStack{};
    ReturnStack returnStack{};
    // The section whose code the source-level steps pass through without stopping (the
    // overlay manager); null when none.
    const char* skippedSection = nullptr;
    // The register-file address whose write has a command of its own (the register pointer);
    // kNoRegisterPointer when every register is written alike.
    int registerPointer = kNoRegisterPointer;
    // The outside debugger behind the debug target knows the code: the disassembly listing comes
    // from the target (the frame's DisassembleXtensa), not from a disassembler module, and a
    // call-stack line leads to its source through the target (by its index), not by its text.
    bool listingFromTarget = false;
    // The code space starts at the chip's reset address, not at 0 (the Xtensa chip's code runs
    // from its ROM's own address): the code memory and disassembly windows show it from there.
    bool codeAtResetAddress = false;
    // Type widths, byte order, pointer widths and memory-space codes of the watch expressions.
    ExpressionTarget expression{};
    // A bank register may place the program's addresses in the target's memory
    // (NrCommonDebugger::MemoryAddressOf): the place holds across an aligned span of this many
    // units (the OrvoB MMU's 4 KB page, the OrvoN's 64 KB bank); 0: the addresses are the memory's.
    uint32_t placementSpan = 0;
    // Before a run the target's address mode is read from its registers: it decides how the
    // disassembler reads a call.
    bool addressModeBeforeRun = false;
    // The emulator takes its firmware only from a version floor on; an older one keeps its own.
    bool firmwareVersionFloor = false;
    // A project whose ROM ends below the chip's program memory has its reset vector just below
    // that end.
    bool vectorBelowRomEnd = false;
    // With start-up support, the reset vector is the start-up settings' PC.
    bool vectorFromStartupPc = false;
    // A chip may have a character generator, which its menu id flags: the connected View menu
    // (without a session) then offers it and a download may write it.
    bool charGenerator = false;
    // The class a download gives code memory.
    CodeMemoryClass codeMemoryClass = CodeMemoryClass::None;
    // The start-up registers the target takes.
    StartupWriter startupWriter = StartupWriter::None;
    // The code memory and disassembly windows show this many more address digits than the
    // program memory's size needs.
    int codeAddressExtraDigits = 0;
    // The OTP operations have codes of their own and a progress factor per operation.
    bool wideOtpCodes = false;
    // An OTP serial number is written one byte a unit, most significant first (otherwise in
    // 16-bit units over the bytes beside it).
    bool serialNumberInBytes = false;
    // The program starts at the address the code word at the reset vector holds, and the PC is
    // written; otherwise it starts at the vector itself.
    bool startAddressAtVector = false;
    // The target's reset starts the program at the chip's reset address itself: a session whose
    // program leaves that address empty says so at its start.
    bool startsAtResetAddress = false;
    // The target's reasons for an instruction it refuses, by its error code; null when it gives
    // none.
    const RefusalReason* refusals = nullptr;
    // The instructions a function returns by; null when the family's return is one unit that
    // returns to a caller.
    const ReturnForm* returns = nullptr;
};

// The reason of a refusal's code in the row's list; null when the list lacks it.
const RefusalReason* RefusalReasonOf(const FamilyRow& row, int code);

// The return that ends a function whose code ends with the `count` units at `code` (the last one
// last): the longest of the row's forms that matches there; null when none does.
const ReturnForm* ReturnFormEnding(const FamilyRow& row, const uint16_t* code, int count);

// The row of an emulator type; a row without rules for a type that has none.
const FamilyRow& FamilyRowOf(int emulatorType);
// The row of a processor code (the debug targets know their family by it), through the family
// codes' table.
const FamilyRow& FamilyRowOfProcessor(int processorCode);

// The units of a watch variable's type byte that are read (0: not read).
int WatchUnitCount(const FamilyRow& row, int typeByte);
// Of those, the units that hold the value (the first ones; a write sends only these).
int WatchValueUnits(const FamilyRow& row, int typeByte);
// The value bytes of a watch variable from the units read.
void WatchValueFromUnits(const FamilyRow& row, int typeByte, const uint16_t* units, int count, uint8_t value[4]);
// The units a write of a watch variable's value sends; answers their number.
int WatchUnitsFromValue(const FamilyRow& row, int typeByte, const uint8_t value[4], uint16_t units[4]);

}  // namespace nwb
