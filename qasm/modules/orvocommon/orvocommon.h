// The helpers both Orvo-family modules (OrvoB/OrvoN and OrvoD) compile in:
// the register value and reader, the field encoders with the width as a
// parameter, the forms whose bytes both sets give alike, and the statement
// services. Everything reaches the core through the record the module's
// entry was last handed. Each module keeps its own tables, register class
// numbers, decoder directives and branch handling.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

namespace orvocommon {

// The record of the module's last entry call (set by the entries).
extern MachineInterface* g_mi;

// ---- Register rows: the value packs class (bits 0-15), code (16-23) and
// prefix byte (24-31); each module numbers its own classes.
constexpr std::uint32_t regValue(std::uint32_t cls, std::uint32_t code, std::uint32_t prefix) {
    return cls | (code << 16) | (prefix << 24);
}
inline std::uint16_t regClass(const RegisterRow* r) { return static_cast<std::uint16_t>(r->value & 0xFFFF); }
inline std::uint8_t regCode(const RegisterRow* r) { return static_cast<std::uint8_t>(r->value >> 16); }
inline std::uint8_t regPrefix(const RegisterRow* r) { return static_cast<std::uint8_t>(r->value >> 24); }
inline bool isReg(const RegisterRow* r, std::uint16_t cls, std::uint8_t code) {
    return r && regClass(r) == cls && regCode(r) == code;
}
inline bool isClass(const RegisterRow* r, std::uint16_t cls) { return r && regClass(r) == cls; }

// ---- The instruction being built.
struct Insn {
    std::uint8_t b[12] = {};
    std::int32_t n = 0;
    bool emitted = false;  // a handler that wrote through omfEmitByte itself
    void set(std::int32_t count) { n = count; }
    void put(std::uint8_t byte) { b[n++] = byte; }
};

// ---- Statement services (orvostatement.cpp).
bool passTwo();
std::int16_t tok();
void advance();
bool atEnd();
// Advances past the mnemonic with condition names taking precedence.
void advanceConditionsFirst();
// The symbol space a statement label's token kind names.
SymbolKey labelKey(const StatementLabel* label);

// ---- Register reader (orvoregisters.cpp).
// 0 with *reg set; 87 when no register stands there (nothing consumed); -1
// after error 13 for a register symbol used before its definition.
std::int32_t readRegister(const RegisterRow** reg);
// The register at the current token (directly or through a register
// symbol) without consuming it, or null.
const RegisterRow* peekRegister();
// Reads a lone register of the class and code (A, or OrvoD's HL): *found
// when read, *lone when no comma followed it (a comma is consumed).
std::int32_t readOptional(std::uint16_t cls, std::uint8_t code, bool* found, bool* lone);
// Reads a register that must be the one of the class and code (error 58).
std::int32_t expectRegister(std::uint16_t cls, std::uint8_t code);

// ---- Field encoders (orvofields.cpp). Each evaluates an expression into
// b[pos...], little-endian; relocatable values become a relocation at pos
// in pass 2.
std::int32_t encodeByte(Insn& in, std::int32_t pos);           // -128..255, a register's code
std::int32_t encodeImmediateByte(Insn& in, std::int32_t pos);  // -128..255, a one-character text
std::int32_t encodePortByte(Insn& in, std::int32_t pos);       // -128..255
std::int32_t encodeDisplacement(Insn& in, std::int32_t pos);   // signed byte
// A field of `bytes` bytes (2, 3 or 4). Words and addresses take the signed
// and the unsigned range, displacements only the signed one; an undefined
// word is error 58 returned, an undefined address or displacement error 58
// reported with the field kept.
enum class WideField { Word, Address, Displacement };
std::int32_t encodeWide(Insn& in, std::int32_t pos, std::int32_t bytes, WideField field);
// The same for a value already evaluated.
std::int32_t storeWide(Insn& in, std::int32_t pos, std::int32_t bytes, ExprValue& v, WideField field);

// ---- Forms whose bytes both sets give alike (orvoforms.cpp); the mnemonic
// is already read.
// RST p: C7h + p for p = 0, 8, ... 38h (error 73 otherwise, one byte kept).
std::int32_t encodeRestart(Insn& in);
// TSTIO n: ED 74 n.
std::int32_t encodeTestIo(Insn& in);
// OUT0 (n),r: ED, 01h + 8 r, n; r a register of the module's byte class.
std::int32_t encodeOut0(Insn& in, std::uint16_t byteClass);

}  // namespace orvocommon
