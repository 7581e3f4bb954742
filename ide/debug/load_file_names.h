// The processor id of the objects a family's projects are built of, and the
// load files a hex link of them writes besides the one a session downloads
// as its program (the data file of a chip whose link writes code and data
// apart), named as the linker names them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nwb {

// The processor id of the objects the assembler writes for a family's
// processor code; none for a family qlink does not link.
std::optional<std::uint16_t> ObjectProcessorId(int processorCode);

// The hex load files a link of the family's objects wrote beside `loadFile`
// (its program file), in the linker's order; none for a family with one file.
std::vector<std::string> DataFilesBeside(int processorCode, const std::string& loadFile);

}  // namespace nwb
