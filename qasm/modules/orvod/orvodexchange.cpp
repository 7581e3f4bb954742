// EX: every pairing of registers the exchange forms take.
#include <algorithm>

#include "qasm/modules/orvod/orvod.h"

namespace orvod {

namespace {

// Reads the two operands of an EX statement and turns the pair into opcode bytes. handleExchange
// takes the tokens from left to right and sends a pairing with a parenthesised operand to
// exchangeMemory, and one of two plain registers to exchangeRegisters. Both append their bytes to
// the caller's Insn and return 0, or return an error code for a pairing they do not take. A parse
// error returns before a byte is written.
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

// EX with a memory operand on one side: (HL) with A, (SP) with HL, IX or IY.
std::int32_t exchangeMemory(const RegisterRow* mem, const RegisterRow* reg, Insn& in) {
    if (isReg(mem, kRegPair, kCodeHL) && isReg(reg, kRegByte, kCodeA)) {
        in.put(0xED), in.put(0x37);
        return 0;
    }
    if (isReg(mem, kRegPair, kCodeSP)) {
        if (isReg(reg, kRegPair, kCodeHL)) {
            in.put(0xE3);
            return 0;
        }
        if (isClass(reg, kRegIndex)) {
            in.put(regPrefix(reg)), in.put(0xE3);
            return 0;
        }
    }
    return kErrInvalidOperand;
}

std::int32_t exchangeRegisters(const RegisterRow* a, const RegisterRow* b, Insn& in) {
    // Order the pair so that each test below sees one arrangement.
    if (regClass(a) > regClass(b)) {
        // The swap lets EX HL,IX and EX IX,HL meet the same test. The tests rely on the numeric
        // order of the class constants, so renumbering those could leave a pairing unreachable.
        const RegisterRow* t = a;
        a = b;
        b = t;
    }
    const std::uint16_t ca = regClass(a), cb = regClass(b);
    if (isReg(a, kRegSpecial, kCodeAF) && cb == kRegAltAF) {
        in.put(0x08);
        return 0;
    }
    if (ca == kRegByte && cb == kRegByte) {
        // One side must be A and r is the other one: register code 2 gives ED 17, from 0x07 + 16.
        // A with itself passes too, with r equal to kCodeA.
        if (regCode(a) != kCodeA && regCode(b) != kCodeA) return kErrInvalidOperand;
        const std::uint8_t r = regCode(a) == kCodeA ? regCode(b) : regCode(a);
        in.put(0xED), in.put(u8(0x07 + 8 * r));
        return 0;
    }
    if (ca == kRegByte && cb == kRegAltByte && regCode(a) == regCode(b)) {
        in.put(0xCB), in.put(u8(0x30 + regCode(a)));
        return 0;
    }
    if (ca == kRegPair && cb == kRegPair) {
        const std::uint8_t lo = std::min(regCode(a), regCode(b)), hi = std::max(regCode(a), regCode(b));
        // SP is caught through hi alone, which needs kCodeSP to be the highest pair code. With SP
        // and equal pairs gone, the last branch below is left with DE and HL.
        if (hi == kCodeSP || lo == hi) return kErrInvalidOperand;
        if (lo == kCodeBC && hi == kCodeDE) {
            in.put(0xED), in.put(0x05);
        } else if (lo == kCodeBC) {
            in.put(0xED), in.put(0x0D);
        } else {
            in.put(0xEB);
        }
        return 0;
    }
    if (ca == kRegPair && cb == kRegIndex && regCode(a) != kCodeSP) {
        // An indexX of 1 with a pairQ of 3 gives 0x03 + 8 + 48 = 0x3B.
        in.put(0xED), in.put(u8(0x03 + 8 * indexX(b) + 16 * pairQ(a)));
        return 0;
    }
    if (ca == kRegPair && cb == kRegAltPair && regCode(a) == regCode(b)) {
        in.put(0xED), in.put(0xCB), in.put(u8(0x30 + pairQ(a)));
        return 0;
    }
    // One encoding serves both operand orders; the same index register twice falls through to the
    // error.
    if (ca == kRegIndex && cb == kRegIndex && regCode(a) != regCode(b)) {
        in.put(0xED), in.put(0x2B);
        return 0;
    }
    if (ca == kRegIndex && cb == kRegAltIndex && regCode(a) == regCode(b)) {
        in.put(0xED), in.put(0xCB), in.put(u8(0x34 + indexX(a)));
        return 0;
    }
    return kErrInvalidOperand;
}

// "(" HL or SP ")".
std::int32_t readMemoryRegister(const RegisterRow** r) {
    // The caller has already seen "(", so it is skipped without a check.
    advance();
    if (std::int32_t e = readRegister(r)) return e;
    if (!isReg(*r, kRegPair, kCodeHL) && !isReg(*r, kRegPair, kCodeSP)) return kErrInvalidOperand;
    return g_mi->MatchRParen();
}

}  // namespace

std::int32_t handleExchange(Insn& in) {
    const RegisterRow* first = nullptr;
    const RegisterRow* second = nullptr;
    if (tok() == tokLParen) {
        if (std::int32_t e = readMemoryRegister(&first)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (std::int32_t e = readRegister(&second)) return e;
        return exchangeMemory(first, second, in);
    }
    if (std::int32_t e = readRegister(&first)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (tok() == tokLParen) {
        if (std::int32_t e = readMemoryRegister(&second)) return e;
        // The arguments change places because exchangeMemory expects the memory operand first,
        // whichever side it was written on.
        return exchangeMemory(second, first, in);
    }
    if (std::int32_t e = readRegister(&second)) return e;
    return exchangeRegisters(first, second, in);
}

}  // namespace orvod
