// The OrvoD pattern table: every instruction with its opcode bytes, operand
// byte counts and print formats, sorted strictly ascending by opcode bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace disasm::orvod {

struct DisasmPattern {
    // Page bytes then the opcode; a DD CB, FD CB or ED CB row holds the two
    // page bytes and the final opcode byte, never the displacement.
    std::uint8_t opcode[4];
    std::uint32_t opcodeLength;  // 1 to 3
    // 1: the first operand with bytes gains a decoder directive's extra bytes.
    std::uint32_t modeWidth;
    std::uint32_t operand1Bytes;
    std::uint32_t operand2Bytes;
    char mnemonic[30];
    char operand1Format[30];  // printed with the operand 1 value; empty: none
    char operand2Format[32];
};

extern const DisasmPattern kPatterns[];
extern const std::size_t kPatternCount;

}  // namespace disasm::orvod
