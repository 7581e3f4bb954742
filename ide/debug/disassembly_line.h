// One instruction of a disassembly listing, as the disassembler binding and
// the Xtensa debug target fill it and the disassembly view shows it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace nwb {

struct DisassemblyLine {
    uint32_t address = 0;
    std::string text;
    // Code units of the instruction; every one of them is kept (a module answers up to 15).
    uint32_t length = 0;
    std::vector<uint16_t> code;
};

}  // namespace nwb
