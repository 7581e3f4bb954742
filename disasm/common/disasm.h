// The entry every disassembler module exports, and its flags word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace disasm {

// One element of the caller's code array: a whole instruction word for the
// word-oriented processors, an instruction byte in the low 8 bits for the
// byte-oriented ones.
using Unit = std::uint16_t;

// Disassemble(flags, address, code, text) -> length in units. `text` may be
// null ("no text"); when given it must hold kTextSize characters.
using EntryFunction = std::uint32_t (*)(std::uint32_t* flags, std::uint32_t address,
                                        const Unit* code, char* text);
inline constexpr char kEntryName[] = "Disassemble";

// Flags word. Bits 0 to 4 are the module's answer; bit 5 is the caller's
// long-address mode; bits 6 to 31 belong to the caller and come back unchanged.
inline constexpr std::uint32_t kCallMark = 0x1;
inline constexpr unsigned kLengthShift = 1;
inline constexpr std::uint32_t kLengthBits = 0xFu << kLengthShift;
inline constexpr std::uint32_t kLongAddressMode = 0x20;
inline constexpr std::uint32_t kAnswerBits = kCallMark | kLengthBits;
inline constexpr unsigned kMaxLength = 15;  // what the length bits can hold

// The longest line is 55 characters; the terminator makes 56.
inline constexpr std::size_t kTextSize = 56;

inline std::uint32_t lengthOf(std::uint32_t flags) {
    return (flags & kLengthBits) >> kLengthShift;
}

// Puts the answer into the flags word, keeping the caller's bits.
inline void storeAnswer(std::uint32_t* flags, std::uint32_t length, bool call) {
    *flags = (*flags & ~kAnswerBits) | ((length << kLengthShift) & kLengthBits) |
             (call ? kCallMark : 0u);
}

}  // namespace disasm
