// What the assembler is told of a project's chip beside its command line: the
// processor the chip behaves as (its category), the instructions it lacks and
// its address ranges. The IDE hands it to qasm32.so through the tool record;
// the derivative file beside the console assembler, written from the shipped
// device database at build time, holds the same for every chip, so the
// command line the Tool pane echoes runs as shown and makes the same object.
// This is the one place that turns a chip's record into that description.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/records.h"

namespace nwb {

struct AssemblerRange {
    std::string space;
    uint32_t start = 0;
    uint32_t size = 0;
};

struct AssemblerTarget {
    std::string chip;      // the -p name
    std::string category;  // the family's name is the assembler's category keyword of the chip
    std::string exclude;   // instruction names the chip lacks, as the database lists them
    std::vector<AssemblerRange> ranges;
};

AssemblerTarget AssemblerTargetOf(const TARGETINFO& target);

// The chip's section of the derivative file "norvane.mcu": its header, its
// CATEGORY, EXCLUDE and RANGE lines, and the empty line that ends it.
std::string DerivativeSection(const AssemblerTarget& target);

// The derivative file's name beside the console assembler.
inline constexpr const char* kDerivativeFileName = "norvane.mcu";
// The longest section name the assembler reads; a longer one ends its scan of the file.
inline constexpr std::size_t kDerivativeNameMax = 32;

// Whether the chip's name can head a section the assembler finds: 1 to 32
// characters, no blank, tab or ']' in it.
bool IsDerivativeName(const std::string& chip);

}  // namespace nwb
