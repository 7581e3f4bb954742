// The predefined address spaces per processor id.
#include "coff/spaces.h"

#include "coff/coff.h"

namespace coff {
namespace {

// Each class is a single bit, so it can be tested against a mask such as the primaryClasses of a
// HexLoadFiles row.
constexpr PredefinedSpace kDalenDSpaces[] = {{"VelkROM", 8}, {"XDATA", 16}, {"RFILE", 32},
                                             {"DSPROM", 1},  {"RAM0", 2},   {"RAM1", 4}};
constexpr PredefinedSpace kOrvoSpaces[] = {{"ROM", 8}, {"INTIO", 2}, {"EXTIO", 4}};
constexpr PredefinedSpace kDalenFSpaces[] = {{"PROG", 1}, {"DATA", 8}, {"RAM0", 2}, {"RAM1", 4}};
// A name means a class only together with its processor: "ROM" is class 1 here but 8 in the Orvo
// and Velk tables.
constexpr PredefinedSpace kDalenASpaces[] = {{"ROM", 1}, {"RAM0", 2}, {"RAM1", 4}};
constexpr PredefinedSpace kDalenBSpaces[] = {{"PROG", 1}, {"DATA", 8}};
constexpr PredefinedSpace kTolqSpaces[] = {{"DATA", 2}, {"PROG", 4}};
constexpr PredefinedSpace kVelkSpaces[] = {{"ROM", 8}, {"XDATA", 16}, {"RFILE", 32}};

}  // namespace

// The span refers to a table with static lifetime, so it stays valid after the call. It is never
// empty, as an id without a case, 0 included, gets the Velk spaces.
std::span<const PredefinedSpace> predefinedSpaces(std::uint16_t processorId) {
    switch (processorId) {
    case kProcDalenD: return kDalenDSpaces;
    case kProcOrvoB: case kProcOrvoBS: case kProcOrvoD: return kOrvoSpaces;
    case kProcDalenF: return kDalenFSpaces;
    case kProcDalenA: return kDalenASpaces;
    case kProcDalenB: case kProcDalenC: return kDalenBSpaces;
    case kProcTolq: return kTolqSpaces;
    default: return kVelkSpaces;
    }
}

}  // namespace coff
