// The load files a hex link and an absolute assembly (`qasm -a`) write for
// each processor, which space class goes to which, and how every output is
// named from the output name. The linker and the assembler both write by it
// and the IDE names the same files by it, so that both routes give the same
// files and what a build writes is known before it runs. Where a chip has a
// program file and a data file, its code goes to ".pgm", the file the IDE
// downloads as the program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace coff {

// One or two hex load files: each by an extension that is fixed, or is the
// output name's own with this one as the default; the first takes the space
// classes of its mask, the second the rest.
struct HexLoadFiles {
    std::uint16_t ids[5];  // 0 pads
    const char* primary;  // null: none
    bool primaryOwn;
    const char* secondary;  // null: none
    bool secondaryOwn;
    unsigned primaryClasses;
    // A second file whose reader picks the memory by the address, as nothing in the hex form says
    // which memory a byte is for: every address below `secondaryBelow` goes to the memory of
    // `secondaryBelowClass` (Velk's ".dat": the register file below 100h, the data memory above).
    unsigned secondaryBelowClass = 0;
    std::uint32_t secondaryBelow = 0;
};

// The row of the objects' processor id; one ".hex" file of the output's own name for the others.
const HexLoadFiles& hexLoadFilesOf(std::uint16_t processorId);
// The row a processor id has of its own; null for an id no processor has,
// for which an absolute assembly writes nothing.
const HexLoadFiles* ownHexLoadFilesOf(std::uint16_t processorId);
// 0 when a space class goes to the row's first file, 1 for the second.
int hexLoadFileOfClass(const HexLoadFiles& row, unsigned spaceClass);

// The output name's own extension, or `defaultExtension` appended when it has none.
std::string ownOutputName(const std::string& base, const char* defaultExtension);
// The output name's folder and name with `extension` in place of its own.
std::string fixedOutputName(const std::string& base, const char* extension);

// The names of the hex load files of a link of `processorId` objects to `base`, in order.
std::vector<std::string> hexLoadFileNames(std::uint16_t processorId, const std::string& base);

}  // namespace coff
