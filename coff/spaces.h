// The linker's predefined address spaces per processor id: the names its
// assign, bankarea and range commands know for a run of that processor's
// objects. The IDE checks a project's spaces against them before a link.
#pragma once
#include <cstdint>
#include <span>

namespace coff {

struct PredefinedSpace {
    const char* name;
    std::uint8_t spaceClass;
};

// The spaces of a processor id, in the linker's search order; an id without
// a table of its own has the Velk spaces.
std::span<const PredefinedSpace> predefinedSpaces(std::uint16_t processorId);

}  // namespace coff
