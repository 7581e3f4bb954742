// The DalenB/DalenC processor module (DalenB and PavoJ share the DalenB
// set): shared declarations of its tables, operand readers, pattern
// handlers and the DalenC delay list. The module reaches the core only
// through the MachineInterface record and the views of the interface header.
#pragma once
#include <cstdint>

#ifdef DALENC_EARLIER_INTERFACE
// The older build, for hosts of the earlier interface revision.
#include "qasm/modules/common/machine_earlier.h"
#else
#include "qasm/core/interface/module_interface.h"
#endif

#define DALENC_EXPORT __attribute__((visibility("default")))

extern "C" {
DALENC_EXPORT std::int32_t miEntryDalenB(std::int32_t request, MachineInterface* mi);
DALENC_EXPORT std::int32_t miEntryDalenC(std::int32_t request, MachineInterface* mi);
DALENC_EXPORT std::int32_t miParseDalenC(StatementLabel* label, const InstructionRow* row);
}

namespace dalenc {

// ---- Module types served. The earlier interface revision numbered them 9
// and 10; the build picks the pair it is compiled for.
#ifdef DALENC_EARLIER_INTERFACE
constexpr std::int32_t kModuleDalenB = 9;
constexpr std::int32_t kModuleDalenC = 10;
#else
constexpr std::int32_t kModuleDalenB = 11;
constexpr std::int32_t kModuleDalenC = 12;
#endif

extern MachineInterface* g_mi;

// The error numbers the module reports are named in interface/messages.h.

// ---- Operand flag bits of a row (its first module word).
constexpr std::uint16_t kOpDirect = 0x0001;
constexpr std::uint16_t kOpIndirect = 0x0002;  // pattern 2: an operand after the address is required
constexpr std::uint16_t kOpIndirectAr = 0x0004;
constexpr std::uint16_t kOpShortImm = 0x0008;
constexpr std::uint16_t kOpLongImm = 0x0010;
constexpr std::uint16_t kOpOneBit = 0x0020;
constexpr std::uint16_t kOpConditions = 0x0040;
constexpr std::uint16_t kOpShift = 0x0080;
constexpr std::uint16_t kOpShift16 = 0x0100;
constexpr std::uint16_t kOpSecondRequired = 0x0200;
constexpr std::uint16_t kOpArFirst = 0x0400;  // pattern 7; in the memory operand: direct address allowed
constexpr std::uint16_t kOpNoPound = 0x0800;
constexpr std::uint16_t kOpNopWord = 0x1000;
constexpr std::uint16_t kOpPage = 0x2000;
constexpr std::uint16_t kOpDelayed = 0x4000;
constexpr std::uint16_t kOpArShiftMask = 0x001F;  // pattern 8: bit position of the AR number

// Immediate permission bits.
constexpr std::uint16_t kPermShort = 0x08;
constexpr std::uint16_t kPermLong = 0x10;
constexpr std::uint16_t kPermShift = 0x80;

constexpr std::uint16_t kNopWord = 0x7880;

// ---- Row columns.
inline std::uint16_t rowBase(const InstructionRow* r) { return r->opcode; }
inline std::uint16_t rowFlags(const InstructionRow* r) { return r->word1; }
inline std::uint8_t rowWidth(const InstructionRow* r) { return static_cast<std::uint8_t>(r->word2 & 0xFF); }
inline std::uint8_t rowShift(const InstructionRow* r) { return static_cast<std::uint8_t>(r->word2 >> 8); }
// The low six bits of the flags word, signed.
inline std::int32_t rowAdjustment(const InstructionRow* r) {
    const std::int32_t v = static_cast<std::int32_t>(r->flags & 0x3F);
    return v >= 32 ? v - 64 : v;
}

// ---- Register rows: the value holds the class in bits 0-15 and the number
// in bits 16-31.
constexpr std::uint16_t kClassAr = 32;
constexpr std::uint16_t kClassMmr = 33;
constexpr std::uint32_t regValue(std::uint32_t cls, std::uint32_t number) { return cls | (number << 16); }
inline std::uint16_t regClass(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value & 0xFFFF); }
inline std::uint16_t regNumber(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value >> 16); }
// The data address a register name stands for.
inline std::uint8_t regAddress(const RegisterRow* r) { return static_cast<std::uint8_t>(regNumber(r) >> 8); }

// ---- Tables (dalenctables.cpp).
InstructionRow* dalenbInstructions();
std::int32_t dalenbInstructionCount();
InstructionRow* dalencInstructions();
std::int32_t dalencInstructionCount();
extern const RegisterRow kShortRegisters[];
extern const std::int32_t kShortRegisterCount;
extern const RegisterRow kExtendedRegisters[];
extern const std::int32_t kExtendedRegisterCount;
extern const ConditionRow kConditions[];
extern const std::int32_t kConditionCount;
extern const VectorRow kVectors[];
extern const std::int32_t kVectorCount;
extern const char* const kStructuredJumps[];

// ---- The instruction being built: W, X and a prefix word for the
// three-word branches.
struct Insn {
    std::uint16_t w[3] = {};
    std::int32_t count = 1;
    bool emitNothing = false;
};

// ---- Frame services (dalencframe.cpp).
bool onDalenC();  // the selected target runs the DalenC set
bool passTwo();
std::int16_t tok();
void advance();
bool atEnd();
bool atComma();
// Advances past the current token with operand names coming back raw.
void advanceRaw();
std::uint32_t currentLocation();
// The symbol the statement's label defines.
SymbolKey labelKey(const StatementLabel* label);

// ---- Value readers (dalencreaders.cpp). Each returns 0, an error number,
// or -1 after a reported error.
std::int32_t readDirect(std::uint16_t& w);
std::int32_t readArNumber(std::int32_t& n);
std::int32_t readShiftCount(std::int32_t bits, std::int32_t& count);
std::int32_t readConstantField(Insn& in, std::int32_t width, std::int32_t shift, std::int32_t word);
std::int32_t readCountField(std::uint16_t& w, std::int32_t width, std::int32_t shift);
std::int32_t readDataPage(std::uint16_t& w);
std::int32_t readProgramValue(Insn& in, std::int32_t width, std::int32_t word);
std::int32_t readPageAddress(std::uint16_t& w);
std::int32_t readConditionList(std::uint16_t& w);
std::int32_t readBmar();
// A "," and an AR number: W |= n | 8.
std::int32_t readCommaAr(std::uint16_t& w);

enum class ImmForm { Short, Long };
// The immediate reader: W holds the short opcode, X the long one. `form`
// tells which form was taken.
std::int32_t readImmediate(Insn& in, std::int32_t width, std::uint16_t shortPerm, std::uint16_t longPerm, ImmForm& form);
// An address of 16 bits through the immediate reader, long form only, into X.
std::int32_t readLongAddress(Insn& in);

// ---- Indirect and memory operands (dalencmemory.cpp).
// At "*": reads the form m and sets W bits 4-7 to m | 8.
std::int32_t readIndirect(std::uint16_t& w, std::int32_t* form = nullptr);
// The current token names the BMAR register (nothing is consumed).
bool atBmar();
std::int32_t readMemoryOperand(const InstructionRow* row, Insn& in);

// ---- Pattern handlers (dalencpatterns.cpp, dalencspecial.cpp).
std::int32_t handleNoOperand(const InstructionRow* row, Insn& in);     // 1
std::int32_t handleBranch(const InstructionRow* row, Insn& in);        // 2
std::int32_t handleCondBranch(const InstructionRow* row, Insn& in);    // 3
std::int32_t handleConstant(const InstructionRow* row, Insn& in);      // 4
std::int32_t handleMemory(const InstructionRow* row, Insn& in);        // 5
std::int32_t handleNorm(const InstructionRow* row, Insn& in);          // 6
std::int32_t handleTwoOperand(const InstructionRow* row, Insn& in);    // 7
std::int32_t handleArConstant(const InstructionRow* row, Insn& in);    // 8
std::int32_t handleImmediateMap(const InstructionRow* row, Insn& in);  // 9
std::int32_t handleDalenBSpecial(const InstructionRow* row, Insn& in); // 10
std::int32_t handleDalenCSpecial(const InstructionRow* row, Insn& in); // 11

// ---- DalenC delay list (dalencdelay.cpp).
void delayPassStart();
// Before the statement's label is defined. True when the label was defined
// here already (a delayed instruction moved behind its window keeps its
// label at the window's start).
bool delayBefore(const InstructionRow* row, const StatementLabel* label);
void delayAfter(const InstructionRow* row);

}  // namespace dalenc
