// OrvoD instruction text: decoder directives, one to three opcode bytes, then
// displacement and immediate bytes, matched against the pattern table.
#pragma once

#include "disasm/common/disasm.h"

namespace disasm::orvod {

// The module entry. Reads at most kMaxLength units: an instruction that
// would need more (a run of directives) does not decode.
std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t address, const Unit* code, char* text);

}  // namespace disasm::orvod
