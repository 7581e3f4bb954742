// Matching instruction bytes against the rows and reading the operand bytes.
// Works on a window of bytes so that nothing past the window is ever read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim/orvob/opcode_table.h"

namespace orvob {

struct DecodedForm {
    int row = -1;
    int length = 0;         // opcode, displacement and operand bytes
    int operandOffset = 0;  // where operand 1's bytes start
    uint16_t operand1 = 0;  // immediate, address or displacement, little-endian
    uint16_t operand2 = 0;
};

// False when the bytes match no row or the window ends inside the instruction.
bool decodeForm(std::span<const uint8_t> bytes, DecodedForm& out);

struct InstructionText {
    std::string mnemonic;
    std::string operand1;
    std::string operand2;
    int length = 0;
};

// Display text of one operand: "B", "12H", "(HL)", "(1234H)", "(IX+5)", "(IY-3)".
std::string describeOperand(const OperandDesc& desc, uint16_t value);
InstructionText describeForm(const DecodedForm& form);

}  // namespace orvob
