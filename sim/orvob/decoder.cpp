// Decoding follows the table's grouping: a binary search for the first byte,
// then a forward scan within the prefix group for each further opcode byte.
// In the DD CB and FD CB forms the displacement sits before the last opcode byte.
#include "sim/orvob/decoder.h"

#include <cstdio>

namespace orvob {
namespace {

constexpr uint8_t kIndexPrefixX = 0xDD;
constexpr uint8_t kIndexPrefixY = 0xFD;
constexpr uint8_t kBitPage = 0xCB;

// Bisection may land on any row of a group, so the walk back finds the group's first row, which
// the forward scan in decodeForm needs as its start. Rows must be sorted ascending by their first
// opcode byte. An empty table or an absent byte gives -1.
int firstRowWith(std::span<const OpcodeEntry> rows, uint8_t first) {
    int low = 0;
    int high = static_cast<int>(rows.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (rows[middle].opcode[0] == first) {
            int row = middle;
            while (row > 0 && rows[row - 1].opcode[0] == first) {
                --row;
            }
            return row;
        }
        if (rows[middle].opcode[0] > first) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

// Meaningful only once two opcode bytes have matched, since it looks at both.
bool hasDisplacementFirst(const OpcodeEntry& e) {
    return (e.opcode[0] == kIndexPrefixX || e.opcode[0] == kIndexPrefixY) && e.opcode[1] == kBitPage;
}

}  // namespace

// The result is built in a local form and copied at the end, so out keeps its old content whenever
// this returns false.
bool decodeForm(std::span<const uint8_t> bytes, DecodedForm& out) {
    const std::span<const OpcodeEntry> rows = opcodeTable();
    size_t position = 0;
    int depth = 0;
    int previous = 0;
    int displacement = -1;
    int row = -1;
    for (;;) {
        if (position >= bytes.size()) {
            return false;
        }
        const uint8_t byte = bytes[position];
        if (depth == 0) {
            row = firstRowWith(rows, byte);
        } else {
            row = -1;
            // previous is the first row that fits the bytes so far, so rows sharing that prefix
            // cannot come before it.
            for (int r = previous; r < static_cast<int>(rows.size()); ++r) {
                if (rows[r].opcode[depth] == byte) {
                    row = r;
                    break;
                }
            }
            // A match in another group is no match.
            if (row >= 0 && rows[row].opcode[depth - 1] != rows[previous].opcode[depth - 1]) {
                row = -1;
            }
        }
        if (row < 0) {
            return false;
        }
        ++depth;
        if (depth == rows[row].opcodeCount) {
            break;
        }
        ++position;
        // For DD CB 05 46 the displacement 05 is at offset 2, and matching resumes at offset 3
        // with 46.
        if (depth == 2 && hasDisplacementFirst(rows[row])) {
            displacement = static_cast<int>(position);
            ++position;
        }
        previous = row;
    }
    const OpcodeEntry& e = rows[row];
    DecodedForm form;
    form.row = row;
    // Without an early displacement, the operand bytes follow the last matched opcode byte.
    form.operandOffset = displacement >= 0 ? displacement : static_cast<int>(position) + 1;
    size_t at = static_cast<size_t>(form.operandOffset);
    int extra = 0;
    for (const auto& [desc, value] : {std::pair{&e.operand1, &form.operand1}, std::pair{&e.operand2, &form.operand2}}) {
        // at and extra run on from operand 1 into operand 2, so the second operand starts where
        // the first ended. Bytes 34 12 give 1234H.
        for (int i = 0; i < desc->byteCount; ++i, ++at, ++extra) {
            if (at >= bytes.size()) {
                return false;
            }
            *value = static_cast<uint16_t>(*value | (bytes[at] << (8 * i)));
        }
    }
    // A displacement is counted in extra, so DD CB 05 46 has length 3 + 1 = 4.
    form.length = e.opcodeCount + extra;
    out = form;
    return true;
}

std::string describeOperand(const OperandDesc& desc, uint16_t value) {
    char text[48] = "";
    switch (desc.kind) {
    case OperandKind::kRegister:
        std::snprintf(text, sizeof text, "%s", desc.text);
        break;
    case OperandKind::kImmediate:
        std::snprintf(text, sizeof text, "%XH", value);
        break;
    case OperandKind::kIndirect:
        std::snprintf(text, sizeof text, "(%s)", desc.text);
        break;
    case OperandKind::kDirect:
        std::snprintf(text, sizeof text, "(%XH)", value);
        break;
    case OperandKind::kIndexed: {
        // The low byte is signed: FDH becomes -3 and prints as "-3". Negating as an int lets -128
        // print correctly.
        const int d = static_cast<int8_t>(value & 0xFF);
        std::snprintf(text, sizeof text, "(%s%c%d)", desc.text, d < 0 ? '-' : '+', d < 0 ? -d : d);
        break;
    }
    case OperandKind::kNone:
        break;
    }
    return text;
}

InstructionText describeForm(const DecodedForm& form) {
    // The row must come from a successful decodeForm; the default of -1 is not a usable index.
    const OpcodeEntry& e = opcodeTable()[static_cast<size_t>(form.row)];
    return {e.mnemonic, describeOperand(e.operand1, form.operand1), describeOperand(e.operand2, form.operand2),
            form.length};
}

}  // namespace orvob
