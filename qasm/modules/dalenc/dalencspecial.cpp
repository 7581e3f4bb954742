// Operand patterns 10 (DalenB's TBLR and SPM) and 11 (DalenC's instructions
// with forms of their own), chosen by base word.
#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

namespace {


// Encodes the instructions whose operand forms or choice of opcode need code of their own. Each
// handler switches on the row's base word, reads the operands token by token and puts opcode and
// operand bits into the Insn. A nonzero result from a reader is an error number and goes straight
// back to the caller. Some base words are only keys for this switch and are replaced by the opcode
// that the operands select. The constants must equal the base words of the table rows with
// patterns 10 and 11, or the row ends in a fatal default case.
constexpr std::uint16_t kBaseTblr = 0x9500;
constexpr std::uint16_t kBaseSpm = 0xD608;
constexpr std::uint16_t kBaseBlpd = 0x0B00;
constexpr std::uint16_t kBaseClrc = 0xB000;
constexpr std::uint16_t kBaseSetc = 0xC000;
constexpr std::uint16_t kBaseBlockMove = 0xB400;  // BLDD, BLKD
constexpr std::uint16_t kBaseBsar = 0xC040;
constexpr std::uint16_t kBaseAddk = 0xD000;
constexpr std::uint16_t kBaseLack = 0xD200;
constexpr std::uint16_t kBaseSubk = 0xDC00;
constexpr std::uint16_t kBaseLark = 0xD100;
constexpr std::uint16_t kBaseLdpk = 0xE000;
constexpr std::uint16_t kBaseXc = 0xE800;

// CLRC and SETC: the status bits by name, and their two opcodes.
const char* const kStatusBits[] = {"C", "TC", "CNF", "GIE", "INTM", "OVM", "SXM", "CE", "CKSTOP"};
// Indexed like kStatusBits, as is kSetOpcodes, so a new name needs an entry at the same place in
// both. Each set opcode is the clear opcode plus one.
constexpr std::uint16_t kClearOpcodes[] = {0xC010, 0xC01A, 0xC012, 0xC016, 0xC016, 0xC018, 0xC01C, 0xC01E, 0xC014};
constexpr std::uint16_t kSetOpcodes[] = {0xC011, 0xC01B, 0xC013, 0xC017, 0xC017, 0xC019, 0xC01D, 0xC01F, 0xC015};
constexpr std::int32_t kStatusBitCount = sizeof kStatusBits / sizeof kStatusBits[0];
constexpr std::int32_t kEntryCarry = 0;
constexpr std::int32_t kEntryTestControl = 1;

std::int32_t clearOrSet(const InstructionRow* row, Insn& in) {
    advanceRaw();
    std::int32_t entry = 0;
    if (tok() == tokCondition) {
        // The carry and test-control conditions name their status bits.
        switch (g_mi->value->asPtr<const ConditionRow>()->code & 0xFF) {
        case 0x01: entry = kEntryCarry; break;
        case 0x30: entry = kEntryTestControl; break;
        // ntc, for one, ends here: its code 0x0010 has the low byte 0x10.
        default: return kErrInvalidOperand;
        }
        advance();
    } else {
        // Goes in as the number of names and comes back as the index of the match.
        std::int32_t count = kStatusBitCount;
        if (const std::int32_t r = g_mi->MatchLiteral(kStatusBits, &count)) return r;
        entry = count;
    }
    // The row's base is only a key here: 0xB000 and 0xC000 are also the opcodes of BACC and ZAP.
    // CLRC C gives 0xC010, the same word as RC.
    in.w[0] = rowBase(row) == kBaseClrc ? kClearOpcodes[entry] : kSetOpcodes[entry];
    return 0;
}

// BLDD and BLKD: immediate source, BMAR source, or a data source with an
// immediate or BMAR destination.
std::int32_t blockMove(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint16_t flags = rowFlags(row);
    // Rows flagged kOpLongImm take this path even without a "#".
    if ((flags & kOpLongImm) || tok() == tokPound) {
        if (const std::int32_t r = readLongAddress(in)) return r;
        if (const std::int32_t r = g_mi->MatchComma()) return r;
        return readMemoryOperand(row, in);
    }
    if (atBmar()) {
        advance();
        in.w[0] = 0xB600;
        if (const std::int32_t r = g_mi->MatchComma()) return r;
        return readMemoryOperand(row, in);
    }
    const bool indirect = tok() == tokStar;
    if (const std::int32_t r = indirect ? readIndirect(in.w[0]) : readDirect(in.w[0])) return r;
    if (const std::int32_t r = g_mi->MatchComma()) return r;
    // Keep the operand byte before the opcode is replaced: 0x25 becomes 0xB525 with an immediate
    // destination and 0xB725 with BMAR.
    const std::uint16_t operand = in.w[0] & 0x00FF;
    if (tok() == tokPound) {
        in.w[0] = static_cast<std::uint16_t>(0xB500 | operand);
        if (const std::int32_t r = readLongAddress(in)) return r;
    } else {
        if (const std::int32_t r = readBmar()) return r;
        in.w[0] = static_cast<std::uint16_t>(0xB700 | operand);
    }
    // The next-AR operand of an indirect source is written after the destination, so it is read
    // last, into the finished word.
    return indirect && atComma() ? readCommaAr(in.w[0]) : 0;
}

std::int32_t shortOrLongImmediate(Insn& in, std::uint16_t longOpcode) {
    // The long opcode is set beforehand because only readImmediate finds out which form applies.
    // For ADDK it is 0xC005, the base word of ADLK.
    in.w[1] = longOpcode;
    ImmForm form = ImmForm::Short;
    return readImmediate(in, 8, kPermShort, kPermLong, form);
}

}  // namespace

std::int32_t handleDalenBSpecial(const InstructionRow* row, Insn& in) {
    advance();
    switch (rowBase(row)) {
    case kBaseTblr: {
        in.w[1] = kNopWord;
        in.count = 2;
        if (tok() != tokStar) return readDirect(in.w[0]);
        std::int32_t form = 0;
        const std::int32_t r = readIndirect(in.w[0], &form);
        if (r != 0) return r;
        constexpr std::int32_t kIncrementOnly = 2;
        // The other indirect forms parse without error but are refused here.
        return form == kIncrementOnly ? 0 : kErrInvalidAddressingMode;
    }
    case kBaseSpm: {
        // Read into a scratch Insn so the value can be tested apart from the opcode: 0 gives
        // 0xD608, 3 gives 0xD60B, and 1 and 2 are out of range.
        Insn field;
        field.w[0] = 0;
        if (const std::int32_t r = readConstantField(field, 2, 0, 0)) return r;
        if (field.w[0] != 0 && field.w[0] != 3) return kErrOperandOutRange;
        in.w[0] = static_cast<std::uint16_t>(kBaseSpm + field.w[0]);
        return 0;
    }
    default:
        g_mi->yyfatali(kFatalInternalAt, "qasmdalenc", __LINE__);
        return 0;
    }
}

std::int32_t handleDalenCSpecial(const InstructionRow* row, Insn& in) {
    // These three go first because their handlers fetch the first token themselves; the advance()
    // below would skip an operand.
    switch (rowBase(row)) {
    case kBaseClrc:
    case kBaseSetc: return clearOrSet(row, in);
    case kBaseBlockMove: return blockMove(row, in);
    default: break;
    }
    advance();
    switch (rowBase(row)) {
    case kBaseBlpd:
        if (tok() == tokPound) {
            if (const std::int32_t r = readLongAddress(in)) return r;
        } else {
            if (const std::int32_t r = readBmar()) return r;
            in.w[0] = 0x0F00;
        }
        if (const std::int32_t r = g_mi->MatchComma()) return r;
        return readMemoryOperand(row, in);
    case kBaseBsar: {
        std::uint16_t field = 0;
        // The field holds the shift less one: a shift by 1 gives 0xC140, by 15 gives 0xCF40. 16
        // would not fit in the four bits.
        if (const std::int32_t r = readCountField(field, 4, 0)) return r;
        // A shift by 16 has an opcode of its own.
        in.w[0] = field == 15 ? 0xD62A : static_cast<std::uint16_t>(kBaseBsar | ((field + 1) << 8));
        return 0;
    }
    case kBaseAddk: return shortOrLongImmediate(in, 0xC005);
    case kBaseLack: return shortOrLongImmediate(in, 0xC007);
    case kBaseSubk: return shortOrLongImmediate(in, 0xC006);
    case kBaseLark: {
        std::int32_t n = 0;
        if (const std::int32_t r = readArNumber(n)) return r;
        if (const std::int32_t r = g_mi->MatchComma()) return r;
        // Both words carry the register number, as the form is not known yet: AR3 gives 0xD700
        // short and 0xC630 long.
        in.w[0] = static_cast<std::uint16_t>(kBaseLark | (n << 9));
        return shortOrLongImmediate(in, static_cast<std::uint16_t>(0xC030 | (n << 9)));
    }
    case kBaseLdpk: return readDataPage(in.w[0]);
    case kBaseXc:
        // One bit at position 10 holds the count less one, so a count of 2 turns 0xE800 into
        // 0xEC00. The condition list after it may be left out.
        if (const std::int32_t r = readCountField(in.w[0], 1, 10)) return r;
        if (!atComma()) return 0;
        advance();
        return readConditionList(in.w[0]);
    default:
        g_mi->yyfatali(kFatalInternalAt, "qasmdalenc", __LINE__);
        return 0;
    }
}

}  // namespace dalenc
