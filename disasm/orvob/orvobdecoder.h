// OrvoB instruction text: an optional page byte or index prefix, the opcode
// byte, then displacement or immediate bytes; one to four bytes.
#pragma once

#include "disasm/common/disasm.h"

namespace disasm::orvob {

// The module entry: reads the low bytes of the first four units.
std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t address, const Unit* code, char* text);

}  // namespace disasm::orvob
