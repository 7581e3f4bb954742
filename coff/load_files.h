// The load files a hex link writes for the objects of each processor, and
// how every output is named from the output name the link is given. The
// linker writes by it and the IDE names the same files by it, so that what
// a build writes is known before it runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace coff {

// One or two hex load files: each by an extension that is fixed, or is the
// output name's own with this one as the default; the first takes the space
// classes of its mask, the second the rest.
struct HexLoadFiles {
    std::uint16_t ids[3];
    const char* primary;  // null: none
    bool primaryOwn;
    const char* secondary;  // null: none
    bool secondaryOwn;
    unsigned primaryClasses;
};

// The row of the objects' processor id; one ".hex" file of the output's own name for the others.
const HexLoadFiles& hexLoadFilesOf(std::uint16_t processorId);

// The output name's own extension, or `defaultExtension` appended when it has none.
std::string ownOutputName(const std::string& base, const char* defaultExtension);
// The output name's folder and name with `extension` in place of its own.
std::string fixedOutputName(const std::string& base, const char* extension);

// The names of the hex load files of a link of `processorId` objects to `base`, in order.
std::vector<std::string> hexLoadFileNames(std::uint16_t processorId, const std::string& base);

}  // namespace coff
