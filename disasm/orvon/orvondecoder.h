// OrvoN instruction text through the simulator's opcode table and listing
// decoder: mode suffixes, opcode bytes, then immediate and displacement bytes.
#pragma once

#include "disasm/common/disasm.h"

namespace disasm::orvon {

// The module entry. Flags bit 5 is the long-address (ADL) mode. Reads at most
// kMaxLength units: an instruction that would need more (a run of suffixes)
// does not decode.
std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t address, const Unit* code, char* text);

}  // namespace disasm::orvon
