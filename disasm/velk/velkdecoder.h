// Velk instruction text: one to three bytes, the first selecting the row.
#pragma once

#include "disasm/common/disasm.h"

namespace disasm::velk {

// The module entry: reads the low bytes of the first three units.
std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t address, const Unit* code, char* text);

}  // namespace disasm::velk
