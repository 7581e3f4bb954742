// The processor descriptor that the selected module fills, and the core's
// lookups in the module's tables: what the lexer, the matchers and the object
// layer read of the module without depending on how it is loaded.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

extern ProcessorDescriptor g_descriptor;

void miClearDescriptor();

const InstructionRow* miFindInstruction(const char* word, std::uint16_t* suffix);
const RegisterRow* miFindRegister(const char* word);
const ConditionRow* miFindCondition(const char* word);
// The module keyword's token code, kNoModuleKeyword when there is none.
constexpr std::uint16_t kNoModuleKeyword = 256;
std::uint16_t miFindModuleKeyword(const char* word);

// The decoder directive's pending flags: cleared by an instruction, warned
// about when another statement follows.
void miClearDecoderFlags();
void miCheckDecoderFlags();
