// Text building for the decoders: a bounded builder for operand texts and the
// table decoders' line "%-6.6s %-.48s" (mnemonic cut and padded to six
// columns, a blank, the operand text cut at 48 characters).
#pragma once

#include <cstddef>
#include <cstdint>

namespace disasm {

// Appends never overrun: text beyond the capacity is dropped, which is more
// than any line shows anyway.
class TextBuilder {
public:
    static constexpr std::size_t kCapacity = 96;

    void clear() { length_ = 0; buffer_[0] = '\0'; }
    TextBuilder& put(char c);
    TextBuilder& put(const char* s);
    // Hexadecimal digits, at least minDigits of them.
    TextBuilder& hex(std::uint32_t value, int minDigits, bool upper = true);
    TextBuilder& dec(std::uint32_t value);
    // The number style of the table decoders: "0" digits "h" (as 0A5F0h).
    TextBuilder& number(std::uint32_t value, int minDigits) { return put('0').hex(value, minDigits).put('h'); }

    const char* str() const { return buffer_; }
    std::size_t size() const { return length_; }

private:
    char buffer_[kCapacity + 1] = {};
    std::size_t length_ = 0;
};

inline constexpr std::size_t kMnemonicColumns = 6;
inline constexpr std::size_t kOperandColumns = 48;

// Writes the table decoders' line into text (kTextSize characters); a null
// text writes nothing.
void writeTableLine(char* text, const char* mnemonic, const char* operands);

}  // namespace disasm
