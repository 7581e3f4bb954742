// Each processor's address spaces and their units: the one table the
// assembler (its space keywords, its predefined sections, `.define` and
// `.sect`, `-a`) and the linker (its spaces, the load files, the absolute
// file, the map) both count addresses by. A space's unit is the number of
// bytes one address holds; a label's value, a section's length and a load
// file record's address are all counted in the units of the space they are
// in. The linker's assign, bankarea and range commands and the IDE's check
// of a project's spaces read the names.
#pragma once
#include <cstdint>
#include <iterator>
#include <span>

#include "coff/coff.h"

namespace coff {

struct PredefinedSpace {
    const char* name;
    std::uint8_t spaceClass;
};

// The ordinary space classes, in the order of a row's units.
constexpr std::uint8_t kSpaceClasses[] = {1, 2, 4, 8, 16, 32};
constexpr int kSpaceClassCount = 6;
// The linker's own sections ("$Pad", "$Entry", "$XRef") count in words.
constexpr std::uint8_t kSpecialSpaceUnit = 2;

struct ProcessorSpaces {
    std::uint16_t ids[3];                     // 0 past the last
    std::span<const PredefinedSpace> spaces;  // the linker's search order
    std::uint8_t units[kSpaceClassCount];     // bytes per address, by class as kSpaceClasses
    // A section the source gives no space (`.sect`, placed by assign): the
    // unit the assembler counts it in.
    std::uint8_t unassignedUnit;
};

namespace spacetable {
constexpr PredefinedSpace kDalenD[] = {{"VelkROM", 8}, {"XDATA", 16}, {"RFILE", 32},
                                       {"DSPROM", 1},  {"RAM0", 2},   {"RAM1", 4}};
constexpr PredefinedSpace kOrvo[] = {{"ROM", 8}, {"INTIO", 2}, {"EXTIO", 4}};
constexpr PredefinedSpace kDalenF[] = {{"PROG", 1}, {"DATA", 8}, {"RAM0", 2}, {"RAM1", 4}};
constexpr PredefinedSpace kDalenA[] = {{"ROM", 1}, {"RAM0", 2}, {"RAM1", 4}};
constexpr PredefinedSpace kDalenB[] = {{"PROG", 1}, {"DATA", 8}};
constexpr PredefinedSpace kTolq[] = {{"DATA", 2}, {"PROG", 4}};
constexpr PredefinedSpace kVelk[] = {{"ROM", 8}, {"XDATA", 16}, {"RFILE", 32}};

// Tolq's data space is counted in its 32-bit units, as its code is: the
// unit its loads and stores address and its `.dat` records count.
constexpr ProcessorSpaces kRows[] = {
    // ids, spaces, units of classes 1 2 4 8 16 32, unit of a section without a space
    {{kProcDalenD}, kDalenD, {2, 2, 2, 1, 1, 1}, 2},
    {{kProcOrvoB, kProcOrvoBS, kProcOrvoD}, kOrvo, {2, 1, 1, 1, 1, 1}, 1},
    {{kProcDalenF}, kDalenF, {2, 2, 2, 2, 1, 1}, 2},
    {{kProcDalenA}, kDalenA, {2, 2, 2, 1, 1, 1}, 2},
    {{kProcDalenB, kProcDalenC}, kDalenB, {2, 2, 2, 2, 1, 1}, 2},
    {{kProcTolq}, kTolq, {2, 4, 4, 2, 1, 1}, 4},
    // Every other id (Velk, VelkRe, Velk+) is Velk's.
    {{kProcVelk, kProcVelkRe, kProcVelkPlus}, kVelk, {2, 2, 2, 1, 1, 1}, 1},
};
}  // namespace spacetable

// The row of a processor id; an id without a row of its own has Velk's.
constexpr const ProcessorSpaces& processorSpaces(std::uint16_t processorId) {
    for (const ProcessorSpaces& row : spacetable::kRows)
        for (std::uint16_t id : row.ids)
            if (id && id == processorId) return row;
    return spacetable::kRows[std::size(spacetable::kRows) - 1];
}

// Bytes per address of a space class on a processor; the special class (and
// any other) counts in words.
constexpr std::uint8_t spaceUnit(std::uint16_t processorId, std::uint8_t spaceClass) {
    for (int i = 0; i < kSpaceClassCount; ++i)
        if (kSpaceClasses[i] == spaceClass) return processorSpaces(processorId).units[i];
    return kSpecialSpaceUnit;
}

// Bytes per address of a section without a space (`.sect`) on a processor.
constexpr std::uint8_t unassignedSectionUnit(std::uint16_t processorId) {
    return processorSpaces(processorId).unassignedUnit;
}

// The spaces of a processor id, in the linker's search order.
constexpr std::span<const PredefinedSpace> predefinedSpaces(std::uint16_t processorId) {
    return processorSpaces(processorId).spaces;
}

// The space classes whose addresses are one memory of the chip, as a mask;
// 0 where every space is a memory of its own. The Velk cores' program memory
// is also their external data memory: ROM and XDATA (on DalenD its Velk
// side's VelkROM and XDATA) are one memory, so a download of both must not
// put their bytes on the same addresses.
constexpr unsigned sharedMemoryClasses(std::uint16_t id) {
    if (id == kProcVelk || id == kProcVelkRe || id == kProcVelkPlus || id == kProcDalenD) return 8 | 16;
    return 0;
}
// The last address of that one memory (the Velk cores address 64K).
constexpr std::uint32_t kSharedMemoryLast = 0xFFFF;

// The stretch of a class's space a link fills when no command names one, by
// the processor: the linker's default ranges, and where `qasm -a` starts
// placing a class's sections, so that both routes load a program alike.
struct DefaultRange {
    const char* name;
    std::uint32_t start;
    std::uint32_t length;
};

constexpr bool isOrvoProcessor(std::uint16_t id) { return id == kProcOrvoB || id == kProcOrvoBS || id == kProcOrvoD; }

constexpr DefaultRange defaultRange(std::uint8_t spaceClass, std::uint16_t id) {
    switch (spaceClass) {
    case 1:
        if (id == kProcDalenD) return {"DSPROM", 0, 0x1000};
        if (id == kProcDalenF || id == kProcDalenB || id == kProcDalenC) return {"PROG", 0, 0x10000};
        return {"ROM", 0, 0x1000};
    case 2:
        if (isOrvoProcessor(id)) return {"INTIO", 0, 0x100};
        if (id == kProcDalenF) return {"RAM0", 0, 0x200};
        if (id == kProcTolq) return {"DATA", 0, 0x10000};
        return {"RAM0", 0, 0x100};
    case 4:
        if (isOrvoProcessor(id)) return {"EXTIO", 0, 0x10000};
        if (id == kProcDalenF) return {"RAM1", 0x200, 0x200};
        if (id == kProcTolq) return {"PROG", 0, 0x10000};
        return {"RAM1", 0x100, 0x100};
    case 8:
        if (id == kProcDalenD) return {"VelkROM", 0, 0x8000};
        if (isOrvoProcessor(id)) return {"ROM", 0, 0x10000};
        if (id == kProcDalenF) return {"DATA", 0x400, 0xF800};
        if (id == kProcDalenB || id == kProcDalenC) return {"DATA", 0, 0x1000};
        return {"ROM", 0, 0x8000};
    case 16: return {"XDATA", 0x8000, 0x1000};
    case 32:
        if (id == kProcVelkPlus) return {"RFILE", 0, 0x80};
        return {"RFILE", 0x10, 0xEC};
    default: return {"$Debug", 0, 0};
    }
}

}  // namespace coff
