#include "ide/debug/family_rows.h"

#include <algorithm>
#include <iterator>


namespace nwb {

namespace {

// Byte units; the little-endian families keep the least significant byte first.
constexpr WatchBytes kLittleEndianWatch{1, 2, false};
constexpr WatchBytes kBigEndianWatch{1, 2, true};
// DalenA: 16-bit units, the upper half first; a wide value is four units.
constexpr WatchBytes kDalenAWatch{2, 4, true};

namespace code = targetconn::code;

// The watch expressions' view of memory. Velk: class 1 code, 3 data, any other the register
// file, whose pointers (class 2) are 8 bits.
constexpr ExpressionTarget kVelkExpressions{
    16,
    true,
    {16, 16, 8, 16},
    {code::kReadRegisterFile, code::kReadCode, code::kReadRegisterFile, code::kReadData},
    {code::kWriteRegisterFile, code::kWriteCode, code::kWriteRegisterFile, code::kWriteData},
};
// OrvoB and OrvoD's peripheral type: class 1 the expanded memory, 2 the internal, any other code.
constexpr SpaceClassCodes kExpandedFirstReads{code::kReadCode, code::kReadExpanded, code::kReadInternal,
                                              code::kReadCode};
constexpr SpaceClassCodes kExpandedFirstWrites{code::kWriteCode, code::kWriteExpanded, code::kWriteInternal,
                                               code::kWriteCode};
constexpr ExpressionTarget kOrvoBExpressions{16, false, {16, 16, 16, 16}, kExpandedFirstReads, kExpandedFirstWrites};
constexpr ExpressionTarget kPeripheralExpressions{32, false, {32, 32, 32, 32}, kExpandedFirstReads,
                                                  kExpandedFirstWrites};
// OrvoN: class 2 the expanded memory, 3 the internal, any other code; 24-bit int and pointers;
// register variables in the DE and HL pairs.
constexpr ExpressionTarget kOrvoNExpressions{
    24,
    false,
    {24, 24, 24, 24},
    {code::kReadCode, code::kReadCode, code::kReadExpanded, code::kReadInternal},
    {code::kWriteCode, code::kWriteCode, code::kWriteExpanded, code::kWriteInternal},
    true,
};
// DalenA: 32-bit int, least significant byte first, everything in code memory.
constexpr ExpressionTarget kDalenAExpressions{32, false};
// Any other type: 16-bit int and pointers, most significant byte first, code memory.
constexpr ExpressionTarget kPlainExpressions{};

// Every row names each column, so a family without a behaviour says so.
const FamilyRow kRows[] = {
    {.emulatorType = emu::kVelk,
     .watch = kBigEndianWatch,
     .externalBank = ExternalBank::None,
     .stack = {},
     .skippedSection = nullptr,
     .registerPointer = kVelkRegisterPointer,
     .listingFromTarget = false,
     .codeAtResetAddress = false,
     .expression = kVelkExpressions,
     .addressModeBeforeRun = false,
     .stepIntoEntersCall = false,
     .firmwareVersionFloor = false,
     .vectorBelowRomEnd = false,
     .vectorFromStartupPc = false,
     .charGenerator = true,
     .codeMemoryClass = CodeMemoryClass::None,
     .startupWriter = StartupWriter::None,
     .codeAddressExtraDigits = 0,
     .wideOtpCodes = false,
     .serialNumberInBytes = true,
     .startAddressAtVector = false,
     .keepsPcStackOnNewTarget = false},
    {.emulatorType = emu::kDalenA,
     .watch = kDalenAWatch,
     .externalBank = ExternalBank::DspBank,
     .stack = {},
     .skippedSection = nullptr,
     .registerPointer = kNoRegisterPointer,
     .listingFromTarget = false,
     .codeAtResetAddress = false,
     .expression = kDalenAExpressions,
     .addressModeBeforeRun = false,
     .stepIntoEntersCall = false,
     .firmwareVersionFloor = false,
     .vectorBelowRomEnd = true,
     .vectorFromStartupPc = false,
     .charGenerator = false,
     .codeMemoryClass = CodeMemoryClass::ByProgramLength,
     .startupWriter = StartupWriter::None,
     .codeAddressExtraDigits = 0,
     .wideOtpCodes = true,
     .serialNumberInBytes = false,
     .startAddressAtVector = true,
     .keepsPcStackOnNewTarget = false},
    // No debug rules of its own: only its code memory is classed as DalenA's.
    {.emulatorType = emu::kDalenAKin,
     .watch = kBigEndianWatch,
     .externalBank = ExternalBank::None,
     .stack = {},
     .skippedSection = nullptr,
     .registerPointer = kNoRegisterPointer,
     .listingFromTarget = false,
     .codeAtResetAddress = false,
     .expression = kPlainExpressions,
     .addressModeBeforeRun = false,
     .stepIntoEntersCall = false,
     .firmwareVersionFloor = false,
     .vectorBelowRomEnd = false,
     .vectorFromStartupPc = false,
     .charGenerator = false,
     .codeMemoryClass = CodeMemoryClass::ByProgramLength,
     .startupWriter = StartupWriter::None,
     .codeAddressExtraDigits = 0,
     .wideOtpCodes = false,
     .serialNumberInBytes = false,
     .startAddressAtVector = false,
     .keepsPcStackOnNewTarget = false},
    {.emulatorType = emu::kVelkPlus,
     .watch = kBigEndianWatch,
     .externalBank = ExternalBank::None,
     .stack = {},
     .skippedSection = nullptr,
     .registerPointer = kNoRegisterPointer,
     .listingFromTarget = false,
     .codeAtResetAddress = false,
     .expression = kVelkExpressions,
     .addressModeBeforeRun = false,
     .stepIntoEntersCall = false,
     .firmwareVersionFloor = true,
     .vectorBelowRomEnd = false,
     .vectorFromStartupPc = false,
     .charGenerator = false,
     .codeMemoryClass = CodeMemoryClass::None,
     .startupWriter = StartupWriter::None,
     .codeAddressExtraDigits = 0,
     .wideOtpCodes = false,
     .serialNumberInBytes = false,
     .startAddressAtVector = false,
     .keepsPcStackOnNewTarget = false},
    {.emulatorType = emu::kOrvoB,
     .watch = kLittleEndianWatch,
     .externalBank = ExternalBank::ExpandedRange,
     .stack = {2, 2, 2, 0xFFFFFFFF},
     .skippedSection = ".ovlhf",
     .registerPointer = kNoRegisterPointer,
     .listingFromTarget = false,
     .codeAtResetAddress = false,
     .expression = kOrvoBExpressions,
     .addressModeBeforeRun = false,
     .stepIntoEntersCall = false,
     .firmwareVersionFloor = false,
     .vectorBelowRomEnd = false,
     .vectorFromStartupPc = false,
     .charGenerator = false,
     .codeMemoryClass = CodeMemoryClass::Long,
     .startupWriter = StartupWriter::OrvoB,
     .codeAddressExtraDigits = 0,
     .wideOtpCodes = false,
     .serialNumberInBytes = false,
     .startAddressAtVector = false,
     .keepsPcStackOnNewTarget = false},
    // The code views show one more digit than the program memory's size needs.
    {.emulatorType = emu::kXtensa,
     .watch = kBigEndianWatch,
     .externalBank = ExternalBank::None,
     .stack = {},
     .skippedSection = nullptr,
     .registerPointer = kNoRegisterPointer,
     .listingFromTarget = true,
     .codeAtResetAddress = true,
     .expression = kPlainExpressions,
     .addressModeBeforeRun = false,
     .stepIntoEntersCall = false,
     .firmwareVersionFloor = false,
     .vectorBelowRomEnd = false,
     .vectorFromStartupPc = false,
     .charGenerator = false,
     .codeMemoryClass = CodeMemoryClass::None,
     .startupWriter = StartupWriter::None,
     .codeAddressExtraDigits = 1,
     .wideOtpCodes = false,
     .serialNumberInBytes = false,
     .startAddressAtVector = false,
     .keepsPcStackOnNewTarget = false},
    {.emulatorType = emu::kPeripheral,
     .watch = kLittleEndianWatch,
     .externalBank = ExternalBank::PeripheralBlock,
     .stack = {4, 4, 4, 0xFFFFFFFF},
     .skippedSection = nullptr,
     .registerPointer = kNoRegisterPointer,
     .listingFromTarget = false,
     .codeAtResetAddress = false,
     .expression = kPeripheralExpressions,
     .addressModeBeforeRun = false,
     .stepIntoEntersCall = true,
     .firmwareVersionFloor = false,
     .vectorBelowRomEnd = false,
     .vectorFromStartupPc = false,
     .charGenerator = false,
     .codeMemoryClass = CodeMemoryClass::Long,
     .startupWriter = StartupWriter::OrvoD,
     .codeAddressExtraDigits = 0,
     .wideOtpCodes = false,
     .serialNumberInBytes = false,
     .startAddressAtVector = false,
     .keepsPcStackOnNewTarget = false},
    // The saved frame is three units of which the walk keeps the first two.
    {.emulatorType = emu::kOrvoN,
     .watch = kLittleEndianWatch,
     .externalBank = ExternalBank::None,
     .stack = {3, 3, 3, 0xFFFF},
     .skippedSection = nullptr,
     .registerPointer = kNoRegisterPointer,
     .listingFromTarget = false,
     .codeAtResetAddress = false,
     .expression = kOrvoNExpressions,
     .addressModeBeforeRun = true,
     .stepIntoEntersCall = true,
     .firmwareVersionFloor = false,
     .vectorBelowRomEnd = false,
     .vectorFromStartupPc = true,
     .charGenerator = false,
     .codeMemoryClass = CodeMemoryClass::Long,
     .startupWriter = StartupWriter::OrvoN,
     .codeAddressExtraDigits = 0,
     .wideOtpCodes = false,
     .serialNumberInBytes = false,
     .startAddressAtVector = false,
     .keepsPcStackOnNewTarget = true},
};
// A type without a row of its own: no rules at all.
const FamilyRow kNoRules{.emulatorType = 0,
                         .watch = kBigEndianWatch,
                         .externalBank = ExternalBank::None,
                         .stack = {},
                         .skippedSection = nullptr,
                         .registerPointer = kNoRegisterPointer,
                         .listingFromTarget = false,
                         .codeAtResetAddress = false,
                         .expression = kPlainExpressions,
                         .addressModeBeforeRun = false,
                         .stepIntoEntersCall = false,
                         .firmwareVersionFloor = false,
                         .vectorBelowRomEnd = false,
                         .vectorFromStartupPc = false,
                         .charGenerator = false,
                         .codeMemoryClass = CodeMemoryClass::None,
                         .startupWriter = StartupWriter::None,
                         .codeAddressExtraDigits = 0,
                         .wideOtpCodes = false,
                         .serialNumberInBytes = false,
                         .startAddressAtVector = false,
                         .keepsPcStackOnNewTarget = false};

constexpr int kValueBytes = 4;

}  // namespace

const FamilyRow& FamilyRowOf(int emulatorType) {
    for (const FamilyRow& row : kRows)
        if (row.emulatorType == emulatorType) return row;
    return kNoRules;
}

const FamilyRow& FamilyRowOfProcessor(int processorCode) {
    const int type = EmulatorTypeOfProcessor(processorCode);
    return type == 0 ? kNoRules : FamilyRowOf(type);
}

int WatchUnitCount(const FamilyRow& row, int typeByte) {
    switch (typeByte) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 4;
        case 5: return row.watch.wideUnits;
        default: return 0;
    }
}

int WatchValueUnits(const FamilyRow& row, int typeByte) {
    const int per = row.watch.bytesPerUnit;
    return std::min(WatchUnitCount(row, typeByte), kValueBytes / per);
}

void WatchValueFromUnits(const FamilyRow& row, int typeByte, const uint16_t* units, int count, uint8_t value[4]) {
    const int used = std::min(count, WatchValueUnits(row, typeByte));
    const int bits = 8 * row.watch.bytesPerUnit;
    const uint32_t mask = (1u << bits) - 1;
    uint64_t number = 0;
    for (int u = 0; u < used; ++u) {
        const int place = row.watch.bigEndian ? used - 1 - u : u;
        number |= static_cast<uint64_t>(units[u] & mask) << (bits * place);
    }
    for (int i = 0; i < kValueBytes; ++i) value[i] = static_cast<uint8_t>(number >> (8 * i));
}

int WatchUnitsFromValue(const FamilyRow& row, int typeByte, const uint8_t value[4], uint16_t units[4]) {
    const int count = WatchValueUnits(row, typeByte);
    const int bits = 8 * row.watch.bytesPerUnit;
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t number = static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 |
                            static_cast<uint32_t>(value[2]) << 16 | static_cast<uint32_t>(value[3]) << 24;
    std::fill(units, units + 4, 0);
    for (int u = 0; u < count; ++u) {
        const int place = row.watch.bigEndian ? count - 1 - u : u;
        units[u] = static_cast<uint16_t>((static_cast<uint64_t>(number) >> (bits * place)) & mask);
    }
    return count;
}

}  // namespace nwb
