// The register records of the link as units of the register windows' transfers: where each
// register of a record sits among its set's units, and the conversions both ways.
#pragma once
#include <cstdint>
#include <span>

#include "ide/debug/connection/comm.h"

namespace nwb {

// OrvoN: a unit per field of REGORVONCANON.
inline constexpr int kOrvoNRecordUnits = targetconn::kOrvoNRegisters;

// OrvoB: a unit per modified bit: A-L, A'-L', I, R, IX, IY, SP, PC.
inline constexpr int kOrvoBRecordUnits = 22;

// DalenA: PC, SR, P, A, X, Y, the pointers, ext0-ext7, the second buffers, the stack, then the
// words of data-memory bank 0 and of bank 1.
namespace dalena_unit {
inline constexpr int kPc = 0, kSr = 1, kP = 2, kA = 3, kX = 4, kY = 5, kPointer = 6;
inline constexpr int kExt = kPointer + targetconn::kDalenAPointers;
inline constexpr int kSecond = kExt + targetconn::kDalenAExternals;
inline constexpr int kStack = kSecond + targetconn::kDalenASecondBuffers;
inline constexpr int kDataBankWords = 16;
inline constexpr int kBank0 = kStack + targetconn::kDalenAStackWords;
inline constexpr int kBank1 = kBank0 + kDataBankWords;
inline constexpr int kCount = kBank1 + kDataBankWords;
}  // namespace dalena_unit
inline constexpr int kDalenARecordUnits = dalena_unit::kCount;

// OrvoD: a unit per register of the set.
inline constexpr int kOrvoDRecordUnits = targetconn::kOrvoDRegisters;

// The Velk sets' unit counts.
inline constexpr int kVelkStandardUnits = 22;
inline constexpr int kVelkWorkingUnits = 16;

void OrvoBToUnits(const targetconn::tagOrvoBRegs& regs, std::span<uint32_t> units);
targetconn::tagOrvoBRegs OrvoBFromUnits(std::span<const uint32_t> units);

// The data-memory words read go to their banks' units.
void DalenAToUnits(const targetconn::REGDALENACANON& regs, const uint16_t* bank0, const uint16_t* bank1,
                   std::span<uint32_t> units);
// A DalenA write: the record, and the one data word at `word` of the bank the mask names.
struct DalenAWrite {
    targetconn::REGDALENACANON regs;
    targetconn::MEMSTR bank0, bank1;
};
DalenAWrite DalenAFromUnits(std::span<const uint32_t> units, uint32_t word, uint32_t mask);

}  // namespace nwb
