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

// Copies a built line into text (kTextSize characters), cut to fit; a null
// text writes nothing.
void writeText(char* text, const TextBuilder& line);

// How a table decoder shows a unit it cannot decode: one data unit.
struct DataForm {
    const char* mnemonic;
    int digits;
};
inline constexpr DataForm kDataWord{"DW", 4};
inline constexpr DataForm kDataByte{"DB", 2};

// A table decoder's answer: the line and the flags, and the length as result.
// Length 0 shows the first unit as data instead, length 1 and never a call.
std::uint32_t answerTableDecode(std::uint32_t* flags, char* text, unsigned length, bool call,
                                const char* mnemonic, const char* operands, DataForm data,
                                std::uint32_t firstUnit);

}  // namespace disasm
