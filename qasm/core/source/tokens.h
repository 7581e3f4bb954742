// Token codes of the lexer and the value a token carries.
#pragma once
#include <cstdint>
#include <cstring>

// Named codes start at 256, above every value an unsigned byte can hold, and the end code is
// negative, so neither collides with a plain character code.
enum TokenCode : std::int16_t {
    tokEnd = -1,
    tokError = 256,
    tokRescan = 257,
    tokInstruction = 258,
    tokDirective = 259,
    tokMacro = 260,
    tokRegister = 261,
    tokCondition = 262,
    tokPublicLabel = 263,
    tokExternName = 264,
    tokLabel = 265,
    tokName = 266,
    tokScopedLabel = 267,
    tokScopedName = 268,
    tokLocalLabel = 269,
    tokLocalRef = 270,
    tokSymbol = 271,
    tokString = 272,
    tokInteger = 273,
    tokFloat = 274,
    tokDelimited = 275,
    tokDot = 279,
    tokEos = 280,
    tokLParen = 283,
    tokRParen = 284,
    tokLBracket = 285,
    tokRBracket = 286,
    tokLBrace = 287,
    tokRBrace = 288,
    tokBang = 289,
    tokLess = 290,
    tokLessEq = 291,
    tokShl = 292,
    tokGreater = 293,
    tokGreaterEq = 294,
    tokShr = 295,
    tokEqEq = 296,
    tokAssign = 297,
    tokNotEq = 298,
    tokColon = 299,
    tokPound = 300,
    tokAt = 301,
    tokAtAt = 302,
    tokDollar = 303,
    tokPercent = 304,
    tokAmp = 305,
    tokAmpAmp = 306,
    tokStar = 307,
    tokStarStar = 308,
    tokSlash = 309,
    tokPlus = 310,
    tokMinus = 311,
    tokCaret = 312,
    tokCaretCaret = 313,
    tokBar = 314,
    tokBarBar = 315,
    tokTilde = 316,
    tokHigh = 317,
    tokHigh16 = 318,
    tokLow = 319,
    tokLow16 = 320,
    tokIsDefed = 321,
    tokSymCmp = 322,
    tokSymLen = 323,
    tokSymSub = 324,
    tokBackslash = 325,
    tokComma = 326,
};

// A pointer-sized value (a number, or a row, symbol or interned text) and the
// decoder-suffix value of an instruction token. A floating-point constant
// keeps its double in the value word.
struct TokenValue {
    // Nothing here records which kind of value is stored; the reader must pick the accessor that
    // matches the setter used.
    std::uintptr_t value;
    std::uint16_t suffix;

    // Keeps the low 32 bits, which undoes setInt: -1 is stored as all one bits and comes back as
    // -1.
    std::int32_t asInt() const { return static_cast<std::int32_t>(value); }
    template <typename T>
    T* asPtr() const { return reinterpret_cast<T*>(value); }
    // Copies the bits without converting them: after setDouble(1.0) the word is
    // 0x3FF0000000000000, so asInt would give 0, not 1.
    double asDouble() const {
        double d;
        std::memcpy(&d, &value, sizeof d);
        return d;
    }
    // Going through intptr_t extends the sign, so with 64-bit pointers -2 fills the word as
    // 0xFFFFFFFFFFFFFFFE.
    void setInt(std::int32_t v) { value = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(v)); }
    void setPtr(const void* p) { value = reinterpret_cast<std::uintptr_t>(p); }
    void setDouble(double d) { std::memcpy(&value, &d, sizeof d); }
};
// Both memcpy calls move sizeof(double) bytes; with a narrower word they would run past `value`,
// so such a target must not compile.
static_assert(sizeof(double) <= sizeof(std::uintptr_t), "a double must fit a token value");
