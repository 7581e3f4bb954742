// Instructions without operands or with one optional register, the 8-bit
// and word arithmetic and logic groups, bit operations, the single-operand
// group, DI and EI, PUSH and POP, LEA and PEA.
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

namespace {

// The high byte of the row's opcode is an optional prefix: zero means none, so a plain row gives
// one byte and a prefixed row two, prefix first.
void putRowBytes(const InstructionRow* row, Insn& in) {
    if (rowPrefix(row)) in.put(rowPrefix(row));
    in.put(rowOpcode(row));
}

// "(" then HL or an index register with its displacement, then ")": the
// (HL) form gets `hl` bytes, the indexed form pfx, `head` and d, then
// `tail` when given (the operation byte behind the displacement).
struct MemoryForm {
    // After a successful readMemory exactly one of the two is set, so callers test hl and may
    // otherwise use index without a null check.
    bool hl = false;
    const RegisterRow* index = nullptr;
};

// Expects "(" to be consumed already. The (HL) form is read through its ")", while the indexed
// form stops right after the register, because the displacement comes next; the caller must finish
// it with appendDisplacementClose.
std::int32_t readMemory(MemoryForm* m) {
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (isReg(r, kRegPair, kCodeHL)) {
        m->hl = true;
        return g_mi->MatchRParen();
    }
    if (isClass(r, kRegIndex)) {
        m->index = r;
        return 0;
    }
    return kErrInvalidOperand;
}

}  // namespace

std::int32_t handleImplied(const InstructionRow* row, Insn& in) {
    advance();
    putRowBytes(row, in);
    return 0;
}

std::int32_t handleOptionalReg(const InstructionRow* row, Insn& in) {
    advance();
    // The bytes are the same with or without the operand: a written register is only checked
    // against the one the pattern expects and changes nothing in the encoding.
    putRowBytes(row, in);
    if (atEnd()) return 0;
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    const bool wanted =
        row->pattern == kPatOptionalA ? isReg(r, kRegByte, kCodeA) : isReg(r, kRegPair, kCodeHL);
    return wanted ? 0 : kErrInvalidOperand;
}

// Builds an 8-bit operation from its base opcode o: a register adds its code, memory adds 6, an
// immediate adds 0x46. With o = 0x88, A gives 0x8F, (HL) gives 0x8E and an immediate gives 0xCE.
// Both handleLogic and handleArith end here once a leading A is out of the way.
std::int32_t encodeAluOperand(std::uint8_t o, Insn& in) {
    if (tok() == tokLParen) {
        advance();
        // The token behind "(" decides between memory and expression. Without a register the "("
        // is handed back, so that the immediate reader sees the expression from its start.
        if (!peekRegister() && tok() != tokRegister) {
            // A parenthesised expression is an immediate.
            g_mi->yyretract(tokLParen);
        } else {
            MemoryForm m;
            if (std::int32_t e = readMemory(&m)) return e;
            if (m.hl) {
                in.put(static_cast<std::uint8_t>(o + 6));
                return 0;
            }
            // The opcode goes in ahead of the displacement here, unlike the 0xCB forms in this
            // file, where it follows.
            in.put(regPrefix(m.index));
            in.put(static_cast<std::uint8_t>(o + 6));
            return appendDisplacementClose(in);
        }
    } else if (const RegisterRow* peek = peekRegister()) {
        const RegisterRow* r = nullptr;
        if (std::int32_t e = readRegister(&r)) return e;
        if (isClass(r, kRegByte)) {
            in.put(static_cast<std::uint8_t>(o + regCode(r)));
            return 0;
        }
        if (isClass(r, kRegIndexHalf)) {
            in.put(regPrefix(r));
            // Half registers use the slots of H and L (4 and 5) behind the index prefix, so code 0
            // lands on o + 4.
            in.put(static_cast<std::uint8_t>(o + 4 + regCode(r)));
            return 0;
        }
        (void)peek;
        return kErrInvalidOperand;
    }
    in.put(static_cast<std::uint8_t>(o + 0x46));
    // The zero byte reserves the operand's place, which encodeImmediateByte then fills at in.n -
    // 1; the length is two bytes even if the expression fails.
    in.put(0);
    return encodeImmediateByte(in, in.n - 1);
}

std::int32_t handleLogic(const InstructionRow* row, Insn& in) {
    advance();
    bool found = false, lone = false;
    if (std::int32_t e = readOptional(kRegByte, kCodeA, &found, &lone)) return e;
    // A leading A may be the destination or the operand itself. When nothing follows it, it is the
    // operand, and the single byte is emitted directly; in.emitted records that the buffer was
    // bypassed.
    if (found && lone) {
        g_mi->omfEmitByte(rowOpcode(row) + kCodeA);
        in.emitted = true;
        return 0;
    }
    return encodeAluOperand(rowOpcode(row), in);
}

// Chooses the form by peeking at the first operand. Byte and half registers and non-registers go
// to encodeAluOperand, with A as the implied destination; pairs and index registers are read here
// as explicit destinations. The F1 and F3 flags of the row decide which of those it accepts.
std::int32_t handleArith(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row);
    const RegisterRow* r = peekRegister();
    if (!r) return encodeAluOperand(o, in);
    if (isClass(r, kRegByte)) {
        bool found = false, lone = false;
        if (isReg(r, kRegByte, kCodeA)) {
            if (std::int32_t e = readOptional(kRegByte, kCodeA, &found, &lone)) return e;
            // Something follows A, so A was the destination and the real operand is still to be
            // read.
            if (!lone) return encodeAluOperand(o, in);
            in.put(static_cast<std::uint8_t>(o + kCodeA));
            return 0;
        }
        return encodeAluOperand(o, in);
    }
    if (isClass(r, kRegIndexHalf)) return encodeAluOperand(o, in);
    const RegisterRow* first = nullptr;
    if (std::int32_t e = readRegister(&first)) return e;
    const std::uint8_t f1 = rowF1(row), f3 = rowF3(row);
    if (isReg(first, kRegPair, kCodeHL)) {
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (tok() == tokLParen) {
            // Only rows with kF3AddForms have the HL,(address) form; kF3Wide then selects between
            // its two opcodes.
            if (!(f3 & kF3AddForms)) return kErrInvalidOperand;
            in.put(0xED);
            in.put((f3 & kF3Wide) ? 0xC6 : 0xD6);
            return appendAddress(in);
        }
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        if (!(f3 & kF3Wide) || !isClass(src, kRegPair)) return kErrInvalidOperand;
        if (f3 & kF3AddForms) {
            // The pair code sits in bits 4-5: BC gives 0x09, DE 0x19, HL 0x29 and SP 0x39.
            in.put(static_cast<std::uint8_t>(0x09 + 16 * regCode(src)));
        } else {
            in.put(0xED);
            // This branch serves the wide rows without kF3AddForms, told apart by their base
            // opcode: for 0x88 and DE the bytes are ED 5A, for another base ED 52.
            in.put(static_cast<std::uint8_t>((o == 0x88 ? 0x4A : 0x42) + 16 * regCode(src)));
        }
        return 0;
    }
    if (isReg(first, kRegPair, kCodeSP) && (f1 & kF1PairSP)) {
        if (std::int32_t e = g_mi->MatchComma()) return e;
        in.put(0xED);
        in.put((f3 & kF3Wide) ? 0x82 : 0x92);
        return appendWord(in);
    }
    // Pairs that no form above took, including SP on a row without kF1PairSP, get their own error
    // code instead of the general one.
    if (isClass(first, kRegPair)) return kErrExpectedHardwareRegisterOperand87;
    if (isClass(first, kRegIndex) && (f1 & kF1Index)) {
        in.put(regPrefix(first));
        if (std::int32_t e = g_mi->MatchComma()) return e;
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        // HL is refused as a source because behind an index prefix its slot, 0x29, stands for the
        // index register itself, which the next test handles.
        if (isClass(src, kRegPair) && regCode(src) != kCodeHL) {
            in.put(static_cast<std::uint8_t>(0x09 + 16 * regCode(src)));
            return 0;
        }
        if (src == first || (isClass(src, kRegIndex) && regCode(src) == regCode(first))) {
            in.put(0x29);
            return 0;
        }
        return kErrInvalidOperand;
    }
    return kErrInvalidOperand;
}

// Encodes a word operation on HL in one of two layouts, picked by the row's prefix. Rows with 0xCB
// number their operands in the low bits: pairs 0, 1 and 3, index registers 4 and 5, immediate 7.
// The others use slot 2 for the immediate and express index registers through a prefix byte.
std::int32_t handleWordAlu(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row);
    const bool cb = rowPrefix(row) == 0xCB;
    // The bytes of a register form: ED [CB] o+k.
    const auto regForm = [&](std::uint8_t k) {
        in.put(0xED);
        if (cb) in.put(0xCB);
        in.put(static_cast<std::uint8_t>(o + k));
    };
    bool found = false, lone = false;
    if (std::int32_t e = readOptional(kRegPair, kCodeHL, &found, &lone)) return e;
    if (found && lone) {
        regForm(3);
        return 0;
    }
    if (tok() == tokLParen) {
        advance();
        if (peekRegister() || tok() == tokRegister) {
            const RegisterRow* r = nullptr;
            if (std::int32_t e = readRegister(&r)) return e;
            if (!isClass(r, kRegIndex)) return kErrInvalidOperand;
            in.put(regPrefix(r));
            if (cb) {
                // In this layout the operation byte follows the displacement. It is added before
                // the error is returned, so the instruction keeps its full length either way.
                in.put(0xCB);
                const std::int32_t e = appendDisplacementClose(in);
                in.put(static_cast<std::uint8_t>(o + 2));
                return e;
            }
            in.put(static_cast<std::uint8_t>(o + 0x42));
            return appendDisplacementClose(in);
        }
        // A parenthesised expression is an immediate here too, but the "(" stays consumed, so the
        // closing one is matched after the value.
        regForm(cb ? 7 : 2);
        // Room for two bytes is claimed first and filled afterwards, so a failing expression does
        // not shorten the instruction.
        in.n += 2;
        if (std::int32_t e = encodeWord16(in, in.n - 2)) return e;
        return g_mi->MatchRParen();
    }
    if (const RegisterRow* peek = peekRegister(); peek || tok() == tokRegister) {
        const RegisterRow* r = nullptr;
        if (std::int32_t e = readRegister(&r)) return e;
        // SP must be kept out because pairQ gives HL the value 3, which is also the code of SP.
        if (isClass(r, kRegPair) && regCode(r) != kCodeSP) {
            regForm(pairQ(r));
            return 0;
        }
        if (isClass(r, kRegIndex)) {
            if (cb) {
                regForm(static_cast<std::uint8_t>(4 + indexX(r)));
            } else {
                in.put(regPrefix(r));
                // Offset 3 is HL's slot; the prefix turns it into the index register.
                in.put(static_cast<std::uint8_t>(o + 3));
            }
            return 0;
        }
        return kErrInvalidOperand;
    }
    regForm(cb ? 7 : 2);
    in.n += 2;
    return encodeWord16(in, in.n - 2);
}

std::int32_t handleBit(const InstructionRow* row, Insn& in) {
    advance();
    in.put(0xCB);
    // The unmodified opcode holds the second place, so an early error still leaves two bytes; the
    // register and (HL) forms overwrite it at in.b[1].
    in.put(rowOpcode(row));
    std::int32_t bit = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&bit)) return e;
    if (bit < 0 || bit > 7) return kErrOperandOutRange;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    // The bit number goes into bits 3-5 and the register code into bits 0-2. With a base of 0x40,
    // bit 7 of (HL) gives 0x40 + 56 + 6 = 0x7E.
    const std::uint8_t op = static_cast<std::uint8_t>(rowOpcode(row) + 8 * bit);
    if (tok() == tokLParen) {
        advance();
        MemoryForm m;
        if (std::int32_t e = readMemory(&m)) return e;
        if (m.hl) {
            in.b[1] = static_cast<std::uint8_t>(op + 6);
            return 0;
        }
        // The indexed form has another byte order, prefix, CB, displacement, operation, so the two
        // bytes laid down above are dropped and the buffer is filled afresh.
        in.n = 0;
        in.put(regPrefix(m.index));
        in.put(0xCB);
        const std::int32_t e = appendDisplacementClose(in);
        in.put(static_cast<std::uint8_t>(op + 6));
        return e;
    }
    const RegisterRow* r = nullptr;
    // An operand that is no register is reported as an invalid operand, since memory would have
    // been acceptable too.
    if (std::int32_t e = readRegister(&r)) return e == kErrExpectedHardwareRegisterOperand87 ? kErrInvalidOperand : e;
    if (!isClass(r, kRegByte)) return kErrInvalidOperand;
    in.b[1] = static_cast<std::uint8_t>(op + regCode(r));
    return 0;
}

// Serves three families told apart by the row's prefix: none, 0xCB for rotates, and other
// prefixes. F1 says which operand kinds a row takes, and kF1Index on a rotate row selects its word
// form.
std::int32_t handleSingle(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row), f1 = rowF1(row), p = rowPrefix(row);
    const bool rotate = p == 0xCB;
    const bool wordRotate = rotate && (f1 & kF1Index);
    // The pair byte of the rows without a first byte (INC, DEC, INCW, DECW).
    const auto pairByte = [&](std::uint32_t base) {
        // Turns a byte opcode plus 16 times the pair code into the pair opcode. For DE, 0x04 gives
        // 0x14 and then 0x13; 0x05 gives 0x15, is odd, becomes 0x1D and ends as 0x1B. Rows without
        // kF1Byte skip the step of 8 and keep their own bit 3.
        std::uint32_t v = base;
        if ((f1 & kF1Byte) && (v & 1)) v += 8;
        return static_cast<std::uint8_t>((v & ~4u) | 3u);
    };
    if (tok() == tokLParen && (f1 & kF1Paren)) {
        advance();
        MemoryForm m;
        if (std::int32_t e = readMemory(&m)) return e;
        if (m.hl) {
            if (!rotate) {
                // Without a prefix the operand code lies in bits 3-5, so memory, code 6, adds
                // 0x30: 0x04 becomes 0x34.
                in.put(static_cast<std::uint8_t>(o + 0x30));
            } else if (wordRotate) {
                in.put(0xED), in.put(0xCB), in.put(static_cast<std::uint8_t>(o + 2));
            } else {
                in.put(0xCB), in.put(static_cast<std::uint8_t>(o + 6));
            }
            return 0;
        }
        if (!(f1 & kF1IndexDisp)) return kErrInvalidOperand;
        in.put(regPrefix(m.index));
        if (!rotate) {
            in.put(static_cast<std::uint8_t>(o + 0x30));
            return appendDisplacementClose(in);
        }
        in.put(0xCB);
        const std::int32_t e = appendDisplacementClose(in);
        in.put(static_cast<std::uint8_t>(o + (wordRotate ? 2 : 6)));
        return e;
    }
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    switch (regClass(r)) {
    case kRegByte:
        if (!(f1 & kF1Byte)) return kErrInvalidOperand;
        if (rotate) {
            in.put(0xCB), in.put(static_cast<std::uint8_t>(o + regCode(r)));
        } else {
            in.put(static_cast<std::uint8_t>(o + 8 * regCode(r)));
        }
        return 0;
    case kRegPair: {
        if (!(f1 & kF1Pair)) return kErrInvalidOperand;
        std::uint8_t code = regCode(r);
        // Rows without kF1PairSP count HL as 3, the code of SP, so SP has to be refused before the
        // conversion. Rows with the flag use the plain codes.
        if (!(f1 & kF1PairSP)) {
            if (code == kCodeSP) return kErrInvalidOperand;
            code = pairQ(r);
        }
        if (p == 0) {
            in.put(pairByte(o + 16u * code));
        } else if (rotate) {
            in.put(0xED), in.put(0xCB), in.put(static_cast<std::uint8_t>(o + code));
        } else {
            in.put(p), in.put(static_cast<std::uint8_t>(o + 16 * code));
        }
        return 0;
    }
    case kRegIndexHalf:
        if (!(f1 & kF1Byte) || !(f1 & kF1Index) || p != 0) return kErrInvalidOperand;
        in.put(regPrefix(r));
        // The lowest bit of the row's opcode selects between the two operations: 0x05 with half
        // code 1 gives 0x25 + 8 = 0x2D.
        in.put(static_cast<std::uint8_t>(((o & 1) ? 0x25 : 0x24) + 8 * regCode(r)));
        return 0;
    case kRegIndex:
        if (!(f1 & kF1Pair) || !(f1 & kF1Index)) return kErrInvalidOperand;
        if (rotate) {
            in.put(0xED), in.put(0xCB), in.put(static_cast<std::uint8_t>(o + 4 + indexX(r)));
            return 0;
        }
        in.put(regPrefix(r));
        // Adding 0x20 selects HL's slot before the pair conversion, so 0x05 ends as 0x2B. Rows
        // with a prefix other than 0xCB use a fixed opcode behind the index prefix in place of
        // their own bytes.
        in.put(p == 0 ? pairByte(o + 0x20u) : static_cast<std::uint8_t>(0x3E));
        return 0;
    default: return kErrInvalidOperand;
    }
}

// Without an operand only the opcode is written and the row's prefix is left out; with one, the
// prefix, the opcode and the value byte make three bytes. The zero holds the third place until the
// value is read.
std::int32_t handleInterrupt(const InstructionRow* row, Insn& in) {
    advance();
    if (atEnd()) {
        in.put(rowOpcode(row));
        return 0;
    }
    in.put(rowPrefix(row));
    in.put(rowOpcode(row));
    in.put(0);
    std::int32_t v = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&v)) return e;
    in.b[2] = static_cast<std::uint8_t>(v);
    return 0;
}

std::int32_t handleStack(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row);
    // An immediate is considered only when no register stands here and the row permits it;
    // otherwise readRegister reports the error.
    if (!peekRegister() && tok() != tokRegister && (rowF1(row) & kF1PushImmediate)) {
        in.put(0xFD);
        in.put(0xF5);
        return appendWord(in);
    }
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (isClass(r, kRegPair) && regCode(r) != kCodeSP) {
        in.put(static_cast<std::uint8_t>(o + 16 * regCode(r)));
    } else if (isReg(r, kRegSpecial, kCodeAF)) {
        // AF takes the slot that code 3 would give, which is why SP is excluded above: with o =
        // 0xC5, BC gives 0xC5, HL 0xE5 and AF 0xF5.
        in.put(static_cast<std::uint8_t>(o + 0x30));
    } else if (isReg(r, kRegSpecial, kCodeSR)) {
        in.put(0xED), in.put(o);
    } else if (isClass(r, kRegIndex)) {
        in.put(regPrefix(r)), in.put(static_cast<std::uint8_t>(o + 0x20));
    } else {
        return kErrInvalidOperand;
    }
    return 0;
}

// Lays out the whole instruction first and then patches it as operands are read: byte 0 with the
// base register's prefix, the last byte with the destination pair. The length is therefore settled
// before any operand can fail.
std::int32_t handleLea(const InstructionRow* row, Insn& in) {
    advance();
    std::uint8_t o = rowOpcode(row);
    in.put(0xDD);
    in.put(0xCB);
    // The width depends on the pending immediate mode, so it must be taken before the displacement
    // field is encoded, which consumes that mode.
    in.n += displacementBytes();
    in.put(o);
    // Rows with kF1Pair name a destination pair before the base; the others start directly with
    // the index register.
    if (rowF1(row) & kF1Pair) {
        const RegisterRow* dst = nullptr;
        if (std::int32_t e = readRegister(&dst)) return e;
        if (!isClass(dst, kRegPair)) return kErrInvalidOperand;
        o = static_cast<std::uint8_t>(o + 16 * regCode(dst));
        in.b[in.n - 1] = o;
        if (std::int32_t e = g_mi->MatchComma()) return e;
    }
    const RegisterRow* base = nullptr;
    if (std::int32_t e = readRegister(&base)) return e;
    if (!isClass(base, kRegIndex)) return kErrInvalidOperand;
    in.b[0] = regPrefix(base);
    // The displacement is written with its sign right after the register.
    if (tok() == tokPlus || tok() == tokMinus) return encodeDisplacementField(in, 2);
    // No field encoder ran on this path, so the immediate mode has to be cleared here; its width
    // was already used for the reserved bytes.
    consumeImmediate();
    return 0;
}

}  // namespace orvod
