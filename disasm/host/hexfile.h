// Reading an Intel hex load file into runs of consecutive bytes, for listing
// a program's code through a disassembler module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace disasm {

struct ByteRun {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// The data records in address order, adjacent ones joined. False with a
// reason (line number and what is wrong) on a malformed file.
bool readIntelHex(const std::string& path, std::vector<ByteRun>* runs, std::string* error);

}  // namespace disasm
