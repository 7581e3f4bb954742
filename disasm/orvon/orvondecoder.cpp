// The line: the suffix and a tab when a suffix came before, the mnemonic, two
// blanks, operand 1, and " , " with operand 2 when it has a text.
#include "disasm/orvon/orvondecoder.h"

#include "disasm/common/disasmline.h"
#include "sim/orvon/listing_decoder.h"

#include <cctype>
#include <cstring>

namespace disasm::orvon {
namespace {

// The caller's units as instruction bytes, the low byte of each, never beyond
// the units a call may read.
class UnitSource : public ::orvon::ByteSource {
public:
    explicit UnitSource(const Unit* code) : code_(code) {}
    bool ByteAt(std::uint32_t offset, std::uint8_t& out) override {
        if (offset >= kMaxLength) {
            return false;
        }
        out = static_cast<std::uint8_t>(code_[offset]);
        return true;
    }

private:
    const Unit* code_;
};

// Decode state of the current call, module-wide as calls never overlap.
::orvon::ListingDecodeState g_state;

// The operation's first word, without regard to case.
bool startsWithWord(const char* mnemonic, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (std::toupper(static_cast<unsigned char>(mnemonic[i])) != word[i]) {
            return false;
        }
    }
    return mnemonic[i] == '\0' || mnemonic[i] == ' ';
}

// Subroutine calls: CALL, CALL cc and the restarts; never jumps or returns.
bool isCall(const char* mnemonic) {
    return startsWithWord(mnemonic, "CALL") || startsWithWord(mnemonic, "RST");
}

}  // namespace

std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t /*address*/, const Unit* code, char* text) {
    const bool adlMode = (*flags & kLongAddressMode) != 0;
    UnitSource source(code);
    if (!::orvon::MatchListingOpcode(source, g_state) || !::orvon::ReadListingOperands(source, adlMode, g_state) ||
        g_state.length > kMaxLength) {
        storeAnswer(flags, 0, false);
        if (text != nullptr) {
            text[0] = '\0';
        }
        return 0;
    }
    const ::orvon::OpcodeEntry& row = ::orvon::kOpcodeTable[g_state.row];
    storeAnswer(flags, g_state.length, isCall(row.mnemonic));
    if (text != nullptr) {
        TextBuilder line;
        if (g_state.suffixRow != ::orvon::kNoRow) {
            line.put(::orvon::kOpcodeTable[g_state.suffixRow].mnemonic).put('\t');
        }
        line.put(row.mnemonic).put("  ");
        line.put(::orvon::FormatListingOperand(row.op1, g_state.operand1Value).c_str());
        const std::string operand2 = ::orvon::FormatListingOperand(row.op2, g_state.operand2Value);
        if (!operand2.empty()) {
            line.put(" , ").put(operand2.c_str());
        }
        writeText(text, line);
    }
    return g_state.length;
}

}  // namespace disasm::orvon
