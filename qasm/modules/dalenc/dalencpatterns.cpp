// Operand patterns 1 to 9 of both instruction sets.
#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

namespace {

// The bit that readIndirect sets in the instruction word for its indirect forms.
constexpr std::uint16_t kIndirectBit = 0x80;
// The same bits that readIndirect produces for *+, so leaving out the operand of pattern 6 means
// *+.
constexpr std::uint16_t kNormImplied = 0x00A0;

// Nothing is emitted for a statement that fails this early.
std::int32_t failEmpty(Insn& in, std::int32_t error) {
    in.emitNothing = true;
    return error;
}

// The constant of pattern 4 (and of pattern 8 after its AR number): a
// 16-bit constant at shift 0 is a second word, anything else goes into W.
std::int32_t readConstantOperand(const InstructionRow* row, Insn& in) {
    // The pound sign is optional here.
    if (tok() == tokPound) advance();
    const std::int32_t width = rowWidth(row);
    const std::int32_t shift = rowShift(row);
    if (width == 16 && shift == 0) {
        in.count = 2;
        return readConstantField(in, 16, 0, 1);
    }
    return readConstantField(in, width, shift, 0);
}

// Translates a row's memory-form opcode into its immediate forms. The two perm fields go to
// readImmediate, which picks the form; the perm of the chosen form then tells handleImmediateMap
// whether a shift count may follow.
struct ImmediateMapRow {
    std::uint16_t base;
    std::uint16_t shortOpcode;  // 0: none
    std::uint16_t longOpcode;   // 0: none
    std::uint16_t shortPerm;
    std::uint16_t longPerm;
    std::uint16_t count16;      // opcode for a shift count of 16, 0: none
};

// Pattern 9's immediate forms; RPT and SUB differ on DalenC.
bool immediateMap(std::uint16_t base, ImmediateMapRow& out) {
    const bool c = onDalenC();
    switch (base) {
    case 0x4000: out = {base, 0xD200, 0xC007, 0x08, 0x90, 0}; return true;       // LACC
    case 0x6000: out = {base, 0xD000, 0xC005, 0x08, 0x90, 0}; return true;       // ADD
    case 0x8A00: out = {base, 0, 0xC00B, 0, 0x10, 0}; return true;               // MPY
    case 0x9300: out = {base, 0, 0xC002, 0, 0x90, 0xC050}; return true;          // AND
    case 0x9800:                                                                 // RPT
        // Outside DalenC there is no long form, so a value too big for the short field is an error
        // instead of a second word.
        out = c ? ImmediateMapRow{base, 0xD400, 0xC021, 0x08, 0x10, 0} : ImmediateMapRow{base, 0xD300, 0, 0x08, 0, 0};
        return true;
    case 0x9B00: out = {base, 0, 0xC003, 0, 0x90, 0xC060}; return true;          // OR
    case 0x9D00: out = {base, 0, 0xC001, 0, 0x90, 0xC070}; return true;          // XOR
    case 0xA000:                                                                 // SUB
        out = c ? ImmediateMapRow{base, 0xDC00, 0xC006, 0x08, 0x90, 0} : ImmediateMapRow{base, 0xD500, 0, 0x08, 0, 0};
        return true;
    case 0xB300: out = {base, 0xD200, 0, 0x08, 0, 0}; return true;               // LACL
    // handleImmediateMap turns this into a fatal internal error, so a new pattern 9 row that
    // allows immediates needs an entry here, unless it is handled ahead of the lookup as 0x7900
    // is.
    default: return false;
    }
}

}  // namespace

// Text after the mnemonic is left alone; miParseDalenC warns about it.
std::int32_t handleNoOperand(const InstructionRow* row, Insn& in) {
    advance();
    if (rowFlags(row) & kOpNopWord) {
        in.w[1] = kNopWord;
        in.count = 2;
    }
    return 0;
}

// Row flags select one of three layouts: a page address inside the opcode word, a memory operand
// with bit number and target, or a target with an optional trailing operand. Except for the page
// form, the target becomes the second word.
std::int32_t handleBranch(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint16_t flags = rowFlags(row);
    const std::int32_t width = rowWidth(row);
    if (flags & kOpPage) return readPageAddress(in.w[0]);
    // Set before any operand is read, so an error return still counts two words.
    in.count = 2;
    if (flags & kOpSecondRequired) {
        // A memory operand, a bit number and the target.
        const bool indirect = tok() == tokStar;
        if (indirect) {
            if (const std::int32_t r = readIndirect(in.w[0])) return r;
        } else if (flags & kOpDirect) {
            if (const std::int32_t r = readDirect(in.w[0])) return r;
        } else {
            return kErrInvalidAddressingMode;
        }
        if (const std::int32_t r = g_mi->MatchComma()) return r;
        std::int32_t bit = 0;
        const std::int32_t r = readShiftCount(4, bit);
        if (r != 0) return r;
        // The bit number fills bits 8 to 11: bit 5 adds 0x0500.
        in.w[0] |= static_cast<std::uint16_t>(bit << 8);
        if (const std::int32_t e = g_mi->MatchComma()) return e;
        if (const std::int32_t e = readProgramValue(in, width, 1)) return e;
        // An AR is accepted only after an indirect operand. After a direct one the comma stays
        // unread and draws the extra characters warning.
        return indirect && atComma() ? readCommaAr(in.w[0]) : 0;
    }
    if (const std::int32_t r = readProgramValue(in, width, 1)) return r;
    const std::int32_t adjustment = rowAdjustment(row);
    if (!atComma()) {
        // For these rows the operand after the target is mandatory.
        if (flags & kOpIndirect) return kErrSyntaxError;
        // Without a trailing operand, an opcode that already has the indirect bit receives the
        // row's adjustment from bit 4 up: an adjustment of 1 turns a low byte of 0x80 into 0x90.
        // Rows that take conditions are left as they are.
        if (!(flags & kOpConditions) && (in.w[0] & kIndirectBit))
            in.w[0] = static_cast<std::uint16_t>(in.w[0] | (adjustment << 4));
        return 0;
    }
    advance();
    if (tok() == tokStar) {
        if (flags & kOpConditions) return kErrSyntaxError;
        if (const std::int32_t r = readIndirect(in.w[0])) return r;
        return atComma() ? readCommaAr(in.w[0]) : 0;
    }
    if (flags & kOpDirect) return readDirect(in.w[0]);
    if (flags & kOpConditions) return readConditionList(in.w[0]);
    std::int32_t n = 0;
    const std::int32_t r = readArNumber(n);
    // A bare AR behaves like an indirect operand with a new register: 0x88 is the indirect bit
    // plus the AR marker. Register 3 with an adjustment of 1 gives 0x9B in the low byte.
    in.w[0] = static_cast<std::uint16_t>(in.w[0] | n | 0x88 | (adjustment << 4));
    return r;
}

std::int32_t handleCondBranch(const InstructionRow* row, Insn& in) {
    advance();
    // A prefix word that sets up the auxiliary register, the branch, the target.
    in.w[0] = kNopWord;
    // miParseDalenC put the opcode into w[0]; it moves up one word to leave room for the prefix.
    in.w[1] = rowBase(row);
    in.count = 3;
    // The target is read as word 2, so a relocation is first matched against the three-word
    // layout.
    std::int32_t r = readProgramValue(in, 16, 2);
    if (r == 0 && atComma()) {
        advance();
        if (tok() == tokStar) {
            // Built in a variable of its own because the readers only OR bits in. With *+,AR1 it
            // grows from 0x7800 to 0x78A0 and then to 0x78A9.
            std::uint16_t prefix = 0x7800;
            r = readIndirect(prefix);
            if (r == 0 && atComma()) r = readCommaAr(prefix);
            in.w[0] = prefix;
        } else {
            std::int32_t n = 0;
            r = readArNumber(n);
            in.w[0] = static_cast<std::uint16_t>(kNopWord | 8 | n);
        }
    }
    // An untouched first word means that no prefix operand was read. A target that failed also
    // ends here, so it counts two words.
    if (in.w[0] == kNopWord) {
        // No prefix needed: the target's relocation moves with X to the second word.
        g_mi->omfAdjustRLDList(-1);
        in.w[0] = in.w[1];
        in.w[1] = in.w[2];
        in.count = 2;
    }
    return r;
}

std::int32_t handleConstant(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint16_t flags = rowFlags(row);
    if (const std::int32_t r = readConstantOperand(row, in)) return r;
    // A comma on a row that takes no shift is left unread for the closing check.
    if (!(flags & kOpShift) || !atComma()) return 0;
    advance();
    std::int32_t count = 0;
    const std::int32_t r = readShiftCount(4, count);
    // As with memory operands, 16 fails the four-bit check but has been stored. The opcode word is
    // then replaced while the constant stays in w[1]; a row without a case below keeps the range
    // error.
    if (r == kErrOperandOutRange && count == 16 && (flags & kOpShift16)) {
        switch (rowBase(row)) {
        case 0xC001: in.w[0] = 0xC070; return 0;  // XORK
        case 0xC002: in.w[0] = 0xC050; return 0;  // ANDK
        case 0xC003: in.w[0] = 0xC060; return 0;  // ORK
        default: break;
        }
    }
    if (r != 0) return r;
    // A count of 4 turns 0xC002 into 0xC402.
    in.w[0] = static_cast<std::uint16_t>(in.w[0] | (count << 8));
    return 0;
}

std::int32_t handleMemory(const InstructionRow* row, Insn& in) {
    advance();
    return readMemoryOperand(row, in);
}

std::int32_t handleNorm(const InstructionRow* row, Insn& in) {
    advance();
    if (atEnd()) {
        in.w[0] |= kNormImplied;
        return 0;
    }
    // Past the empty form, only a star operand is valid; anything else emits no words.
    if (tok() == tokStar) return readMemoryOperand(row, in);
    return failEmpty(in, kErrInvalidAddressingMode);
}

// Tries the layouts in a fixed order: AR first, then an immediate, then a data operand with a
// 16-bit address, and last a single memory operand. Several early failures go through failEmpty
// and so emit nothing.
std::int32_t handleTwoOperand(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint16_t flags = rowFlags(row);
    const std::uint16_t base = rowBase(row);
    if (flags & kOpArFirst) {
        std::int32_t n = 0;
        if (const std::int32_t r = readArNumber(n)) return failEmpty(in, r);
        // The AR number starts at bit 9: register 3 adds 0x0600.
        in.w[0] = static_cast<std::uint16_t>(in.w[0] | (n << 9));
        if (const std::int32_t r = g_mi->MatchComma()) return failEmpty(in, r);
        if (tok() != tokPound) return readMemoryOperand(row, in);
        if (!(flags & (kOpShortImm | kOpLongImm))) return failEmpty(in, kErrInvalidAddressingMode);
        // Both candidate opcodes are prepared because the size of the value is not known yet.
        // readImmediate either ORs a short value into w[0], or copies w[1] down and puts the value
        // in its place. AR2 with #5 gives 0xD505; with #0x1234 it gives 0xC430 and 0x1234.
        in.w[0] = static_cast<std::uint16_t>(0xD100 | (n << 9));
        in.w[1] = static_cast<std::uint16_t>(0xC030 | (n << 9));
        ImmForm form = ImmForm::Short;
        return readImmediate(in, 8, kPermShort, kPermLong, form);
    }
    // Rows with kOpNoPound take the immediate without its sign.
    if (tok() == tokPound || (flags & kOpNoPound)) {
        if (flags & kOpLongImm) {
            // The immediate is X; the memory operand goes into W.
            in.count = 2;
            ImmForm form = ImmForm::Long;
            // With a short perm of 0 even a small value goes to the second word, and with count
            // already 2 readImmediate does not overwrite the opcode in w[0].
            if (const std::int32_t r = readImmediate(in, 16, 0, kPermLong, form)) return failEmpty(in, r);
            // The pound form has its own opcode, 0x100 above the row's. This must precede the
            // memory operand, whose bits are ORed into w[0].
            if (!(flags & kOpNoPound)) in.w[0] = static_cast<std::uint16_t>(base + 0x100);
            if (const std::int32_t r = g_mi->MatchComma()) return failEmpty(in, r);
            return readMemoryOperand(row, in);
        }
        if (flags & kOpOneBit) {
            if (tok() == tokPound) advance();
            const std::int32_t shift = rowShift(row);
            // The value is placed in w[0] first and read back from there below, where it decides
            // which opcode replaces the row's.
            if (const std::int32_t r = readConstantField(in, rowWidth(row), shift, 0)) return failEmpty(in, r);
            // The bit set selects the second status register's word.
            if (in.w[0] & (1u << shift)) in.w[0] = static_cast<std::uint16_t>((base == 0x8100 ? 0x8F00 : 0xBC00) | (in.w[0] & 0xFF));
            if (const std::int32_t r = g_mi->MatchComma()) return failEmpty(in, r);
            return readMemoryOperand(row, in);
        }
        return failEmpty(in, kErrInvalidAddressingMode);
    }
    // The width serves as a selector here: a value with bit 4 set, such as 16, marks these rows.
    if (rowWidth(row) & 0x10) {
        // LMMR, SMMR: a data operand and a 16-bit address.
        in.count = 2;
        const bool indirect = tok() == tokStar;
        // Unlike the branches above, errors here return directly, so both words are still emitted.
        if (const std::int32_t r = indirect ? readIndirect(in.w[0]) : readDirect(in.w[0])) return r;
        if (const std::int32_t r = g_mi->MatchComma()) return r;
        if (const std::int32_t r = readLongAddress(in)) return r;
        return indirect && atComma() ? readCommaAr(in.w[0]) : 0;
    }
    return readMemoryOperand(row, in);
}

std::int32_t handleArConstant(const InstructionRow* row, Insn& in) {
    advance();
    std::int32_t n = 0;
    if (const std::int32_t r = readArNumber(n)) return failEmpty(in, r);
    // The row's flags hold the position of the AR number: number 2 with a shift of 8 adds 0x0200.
    in.w[0] = static_cast<std::uint16_t>(in.w[0] | (n << (rowFlags(row) & kOpArShiftMask)));
    if (const std::int32_t r = g_mi->MatchComma()) return failEmpty(in, r);
    return readConstantOperand(row, in);
}

std::int32_t handleImmediateMap(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint16_t flags = rowFlags(row);
    // Without a pound sign this is an ordinary memory operand and the row's own opcode stands.
    if (tok() != tokPound) return readMemoryOperand(row, in);
    if (!(flags & (kOpShortImm | kOpLongImm))) return failEmpty(in, kErrInvalidAddressingMode);
    if (rowBase(row) == 0x7900) {
        // LDP: a data page into the short form's word.
        in.w[0] = 0xE000;
        // The pound sign is still the current token; readDataPage skips it.
        return readDataPage(in.w[0]);
    }
    ImmediateMapRow map{};
    if (!immediateMap(rowBase(row), map)) {
        g_mi->yyfatali(kFatalInternalAt, "qasmdalenc", __LINE__);
        return 0;
    }
    // Preloads both opcodes for readImmediate. For base 0x4000 with an 8-bit field, #5 gives the
    // single word 0xD205, while #0x1234 gives 0xC007 and 0x1234. Where no short opcode exists,
    // w[0] starts as the long one.
    in.w[0] = map.shortOpcode ? map.shortOpcode : map.longOpcode;
    in.w[1] = map.longOpcode;
    ImmForm form = ImmForm::Short;
    if (const std::int32_t r = readImmediate(in, rowWidth(row), map.shortPerm, map.longPerm, form)) return r;
    // Whether a count may follow depends on the form actually used, which readImmediate reports
    // through form.
    const std::uint16_t perm = form == ImmForm::Short ? map.shortPerm : map.longPerm;
    if (!(perm & kPermShift) || !atComma()) return 0;
    advance();
    std::int32_t count = 0;
    const std::int32_t r = readShiftCount(4, count);
    // Only entries with a count16 opcode accept 16: base 0x9300 changes its first word to 0xC050,
    // and the constant remains in w[1].
    if (r == kErrOperandOutRange && count == 16 && map.count16) {
        in.w[0] = map.count16;
        return 0;
    }
    if (r != 0) return r;
    in.w[0] = static_cast<std::uint16_t>(in.w[0] | (count << rowShift(row)));
    return 0;
}

}  // namespace dalenc
