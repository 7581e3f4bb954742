// PavoK instruction text: one or two 16-bit words.
#pragma once

#include "disasm/common/disasm.h"

namespace disasm::pavok {

// The module entry: reads the first two units.
std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t address, const Unit* code, char* text);

}  // namespace disasm::pavok
