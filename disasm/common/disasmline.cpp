/*
 * Builds the text of a disassembled line in bounded buffers and hands the finished answer back to
 * the caller. Decoders append operands to a TextBuilder, whose text stays terminated after every
 * append, and pass the result to answerTableDecode. That function writes the line in fixed columns
 * and stores length and call mark in the flags word. The two functions that fill the caller's text
 * stay within kTextSize and accept a null text, so decoding for the length alone takes the same
 * path.
 */
#include "disasm/common/disasmline.h"

#include "disasm/common/disasm.h"

#include <cstring>

namespace disasm {

TextBuilder& TextBuilder::put(char c) {
    // The buffer is one longer than kCapacity, so the terminator still fits after the last
    // character.
    if (length_ < kCapacity) {
        buffer_[length_++] = c;
        buffer_[length_] = '\0';
    }
    return *this;
}

TextBuilder& TextBuilder::put(const char* s) {
    while (*s != '\0' && length_ < kCapacity) {
        buffer_[length_++] = *s++;
    }
    buffer_[length_] = '\0';
    return *this;
}

TextBuilder& TextBuilder::hex(std::uint32_t value, int minDigits, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Eight digits hold any 32-bit value. They come out lowest first, hence the reversed copy; the
    // loop runs at least once, so 0 prints as one digit.
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int pad = count; pad < minDigits; ++pad) {
        put('0');
    }
    while (count > 0) {
        put(reversed[--count]);
    }
    return *this;
}

TextBuilder& TextBuilder::dec(std::uint32_t value) {
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        put(reversed[--count]);
    }
    return *this;
}

// Six mnemonic columns, a blank, 48 operand columns and the terminator make 56 characters, exactly
// kTextSize.
void writeTableLine(char* text, const char* mnemonic, const char* operands) {
    if (text == nullptr) {
        return;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < kMnemonicColumns && mnemonic[i] != '\0'; ++i) {
        text[at++] = mnemonic[i];
    }
    while (at < kMnemonicColumns) {
        text[at++] = ' ';
    }
    text[at++] = ' ';
    for (std::size_t i = 0; i < kOperandColumns && operands[i] != '\0'; ++i) {
        text[at++] = operands[i];
    }
    text[at] = '\0';
}

void writeText(char* text, const TextBuilder& line) {
    if (text == nullptr) {
        return;
    }
    const std::size_t size = line.size() < kTextSize ? line.size() : kTextSize - 1;
    std::memcpy(text, line.str(), size);
    text[size] = '\0';
}

std::uint32_t answerTableDecode(std::uint32_t* flags, char* text, unsigned length, bool call,
                                const char* mnemonic, const char* operands, DataForm data,
                                std::uint32_t firstUnit) {
    // The mnemonic and operands passed in are ignored here, so a decoder may leave half-built text
    // behind when it rejects a word. With kDataWord the unit 0x1234 shows as DW and 01234h.
    if (length == 0) {
        TextBuilder unit;
        unit.number(firstUnit, data.digits);
        writeTableLine(text, data.mnemonic, unit.str());
        storeAnswer(flags, 1, false);
        return 1;
    }
    writeTableLine(text, mnemonic != nullptr ? mnemonic : "", operands);
    storeAnswer(flags, length, call);
    return length;
}

}  // namespace disasm
