// The processor families under their three numbers: the emulator type (the device database's
// family type, which the connection settings carry), the processor code of the project's target
// record (which the tool factories and debug targets choose by), and the simulator link family
// (which the connection routes commands by). One row per family relates them; every mapping
// between the numbers reads this table.
#pragma once

#include <array>

namespace nwb {

// Emulator types.
namespace emu {
inline constexpr int kVelk = 1;
inline constexpr int kDalenA = 2;
// A type whose code memory a download classes as DalenA's; no family row of the shipped database
// has it and no simulator serves it, so it has no row below.
inline constexpr int kDalenAKin = 3;
inline constexpr int kVelkPlus = 5;
inline constexpr int kOrvoB = 6;
inline constexpr int kXtensa = 7;
inline constexpr int kPeripheral = 8;  // the OrvoD family's emulator
inline constexpr int kOrvoN = 9;
}  // namespace emu

// Processor codes of the project's target record.
inline constexpr int kProcessorVelk = 1;
inline constexpr int kProcessorVelkPlus = 2;
inline constexpr int kProcessorDalenA = 4;
inline constexpr int kProcessorOrvoB = 8;
inline constexpr int kProcessorOrvoD = 9;
inline constexpr int kProcessorOrvoN = 11;

// The simulator link a family's connection speaks (Velk and VelkPlus share one).
enum class LinkFamily { None, OrvoN, OrvoB, Velk };

struct FamilyCodes {
    int emulatorType;
    int processorCode;  // 0: no debug target of the maker's own
    LinkFamily link;
};

inline constexpr std::array<FamilyCodes, 7> kFamilyCodes = {{
    {emu::kVelk, kProcessorVelk, LinkFamily::Velk},
    {emu::kDalenA, kProcessorDalenA, LinkFamily::None},
    {emu::kVelkPlus, kProcessorVelkPlus, LinkFamily::Velk},
    {emu::kOrvoB, kProcessorOrvoB, LinkFamily::OrvoB},
    {emu::kXtensa, 0, LinkFamily::None},
    {emu::kPeripheral, kProcessorOrvoD, LinkFamily::None},
    {emu::kOrvoN, kProcessorOrvoN, LinkFamily::OrvoN},
}};

// The processor code of an emulator type; 0 for a type without one.
constexpr int ProcessorOfEmulatorType(int emulatorType) {
    for (const FamilyCodes& row : kFamilyCodes)
        if (row.emulatorType == emulatorType) return row.processorCode;
    return 0;
}

// The emulator type of a processor code; 0 for none (0 finds none).
constexpr int EmulatorTypeOfProcessor(int processorCode) {
    for (const FamilyCodes& row : kFamilyCodes)
        if (processorCode != 0 && row.processorCode == processorCode) return row.emulatorType;
    return 0;
}

// The link family of an emulator type; None for a type no simulator serves.
constexpr LinkFamily LinkFamilyOf(int emulatorType) {
    for (const FamilyCodes& row : kFamilyCodes)
        if (row.emulatorType == emulatorType) return row.link;
    return LinkFamily::None;
}

}  // namespace nwb
