// Mirrix LD (pattern 6): the word by destination, then by source.
#include "qasm/modules/dalena/mirrix.h"

namespace dalena::mirrix {

namespace {

// Encodes LD by reading the destination first and letting its kind choose the routine that parses
// the source. Registers, pointers, frame slots and direct addresses each have a source routine of
// their own, because the destination leaves different bits free; the remaining memory destinations
// share commonSource. load adds the destination bits and matches the comma, then the source
// routine adds its bits to the same word and sets the length if an extension word follows.
// Prefixes shift the instruction word up by one, so code that runs after a prefix must address it
// by index.
constexpr std::uint16_t kLongOnly = 0x0400;  // immediate word: long form, no short width

// Used for both sides of LD, so "@" Pn takes its bank as an integer literal wherever it appears.
ReadRules literalRules() {
    ReadRules r;
    r.literalBank = true;
    return r;
}

// Issues the message with the register's name itself and returns -1, which callers pass on
// unchanged.
std::int32_t highRegister(const Operand& op) {
    g_mi->yyerrors(kErrHighRegister, op.name);
    return -1;
}

// The source shared by the memory destinations; the instruction word is
// out.w[at].
std::int32_t commonSource(Words& out, std::int32_t at) {
    // Index 1 is used when the destination put a prefix in out.w[0]; the instruction word then
    // sits behind it.
    std::uint16_t& w = out.w[at];
    Operand src;
    std::int32_t e = readOperand(src, literalRules());
    switch (src.kind) {
    case Kind::Register:
        // P has number 0x18, above the limit of 15 tested next, so its own code must be chosen
        // first. An ordinary register such as X, number 5, gives 0x2500.
        if (src.cls == kClassReg && src.number == kRegP) {
            w += 0x2A00;
        } else if (src.number > 15) {
            return highRegister(src);
        } else {
            w += static_cast<std::uint16_t>((src.number + 0x20) << 8);
        }
        return e;
    case Kind::Immediate:
        w += 0x2080;
        return immediate(out, at, kLongOnly, 16);
    case Kind::Address:
        w += 0x2880;
        // One extension word follows the instruction: two words in total, or three behind a
        // prefix.
        out.n = at + 2;
        return address(out, at + 1, true, 6);
    default: return e != 0 ? e : kErrOperand;
    }
}

// LD register, source.
std::int32_t toRegister(Words& out) {
    std::uint16_t& w = out.w[0];
    Operand src;
    std::int32_t e = readOperand(src, literalRules());
    switch (src.kind) {
    case Kind::Data: w += static_cast<std::uint16_t>(8 + src.number + src.bank); return e;
    case Kind::Pointer: w += static_cast<std::uint16_t>(0x80 + src.number + src.bank); return e;
    // Register numbers above 15 are accepted as a source here, so P adds 0x80 + 0x18 = 0x98.
    case Kind::Register: w += static_cast<std::uint16_t>(0x80 + src.number); return e;
    case Kind::Address:
        w += 0xB0;
        out.n = 2;
        return address(out, 1, true, 6);
    case Kind::Immediate:
        w += 0x20;
        return immediate(out, 0, kLongOnly, 1);
    case Kind::AtA:
        // The mode bits go in before prepend, because w names out.w[0] and that slot holds the
        // prefix afterwards.
        w += 0x38;
        prepend(out, kPrefixA);
        return e;
    case Kind::AtData:
    case Kind::AtAtPointer:
        w += 0x38;
        prepend(out, prefixWord(src));
        return e;
    case Kind::AtPointer: w += static_cast<std::uint16_t>((src.number & 0x0F) + src.bank + (src.modify << 3)); return e;
    // The six-bit offset fills 0xC0 to 0xFF: 0 to 31 give 0xC0 to 0xDF, and -32 to -1 give 0xE0 to
    // 0xFF.
    case Kind::AtFrame: w += static_cast<std::uint16_t>(0xC0 + (src.number & 0x3F)); return e;
    case Kind::AtPort: w += static_cast<std::uint16_t>(0x40 + src.number); return e;
    case Kind::AtParam: w += static_cast<std::uint16_t>(0x38 + src.number); return e;
    default: return e != 0 ? e : kErrOperand;
    }
}

// LD Pn:b, source.
std::int32_t toPointer(Words& out) {
    // Bits 8-11 already hold the destination, so register and pointer sources are placed from bit
    // 2 up; register 5 adds 0x2014. Indirect sources are refused.
    std::uint16_t& w = out.w[0];
    Operand src;
    std::int32_t e = readOperand(src, literalRules());
    switch (src.kind) {
    case Kind::Register: w += static_cast<std::uint16_t>(0x2000 + (src.number << 2)); return e;
    case Kind::Pointer: w += static_cast<std::uint16_t>(0x2040 + (((src.number & 7) + src.bank) << 2)); return e;
    case Kind::Immediate:
        w += 0x2880;
        return immediate(out, 0, kLongOnly, 16);
    case Kind::Address:
        w += 0x20C0;
        out.n = 2;
        return address(out, 1, true, 6);
    default: return e != 0 ? e : kErrOperand;
    }
}

// LD @FP n, source.
std::int32_t toFrame(Words& out) {
    // The destination offset occupies bits 0-5, which is why sources start at bit 6. For "@FP -1"
    // and register 5, the destination adds 0x103F and the source 0x0940, together 0x197F.
    std::uint16_t& w = out.w[0];
    Operand src;
    std::int32_t e = readOperand(src, literalRules());
    switch (src.kind) {
    case Kind::Register: w += static_cast<std::uint16_t>(0x0800 + (src.number << 6)); return e;
    case Kind::Pointer: w += static_cast<std::uint16_t>(0x0C00 + (((src.number & 7) + src.bank) << 6)); return e;
    // Adds no mode bits: a frame destination with nothing more is already the immediate form.
    case Kind::Immediate: return immediate(out, 0, kLongOnly, 16);
    case Kind::Address:
        w += 0x0400;
        out.n = 2;
        return address(out, 1, true, 6);
    default: return e != 0 ? e : kErrOperand;
    }
}

// LD address, source: the address is the second word, read first.
std::int32_t toAddress(Words& out) {
    // out.w[1] holds the destination address on entry, so no source that needs an extension word
    // of its own is accepted.
    std::uint16_t& w = out.w[0];
    Operand src;
    ReadRules rules = literalRules();
    std::int32_t e = readOperand(src, rules);
    switch (src.kind) {
    case Kind::Register: w += static_cast<std::uint16_t>(0x2000 + (src.number << 4)); return e;
    case Kind::Data: w += static_cast<std::uint16_t>(0x2608 + src.number + src.bank); return e;
    case Kind::Pointer: w += static_cast<std::uint16_t>(0x2100 + (((src.number & 7) + src.bank) << 4)); return e;
    case Kind::AtPointer: w += static_cast<std::uint16_t>(0x2600 + (src.number & 7) + src.bank + (src.modify << 3)); return e;
    case Kind::AtFrame: w += static_cast<std::uint16_t>(0x2400 + (src.number & 0x3F)); return e;
    case Kind::AtPort: w += static_cast<std::uint16_t>(0x2640 + src.number); return e;
    case Kind::AtParam: w += static_cast<std::uint16_t>(0x2638 + src.number); return e;
    case Kind::AtData:
        // Three words: the prefix, the instruction, the address; the
        // address's relocation moves one word along with it.
        w += 0x2638;
        // Copied from the back forwards, since each assignment overwrites a slot whose value was
        // just moved. w is out.w[0], so the prefix must be stored last.
        out.w[2] = out.w[1];
        out.w[1] = w;
        out.w[0] = prefixWord(src);
        out.n = 3;
        if (passTwo()) g_mi->omfAdjustRLDList(1);
        return e;
    default: return e != 0 ? e : kErrOperand;
    }
}

}  // namespace

// Expects the opcode in out.w[0]. An error from reading the destination is returned before the
// comma is matched, so the first fault is the one reported.
std::int32_t load(const InstructionRow*, Words& out) {
    std::uint16_t& w = out.w[0];
    Operand dst;
    ReadRules rules = literalRules();
    // A port outside 0..7 gets a different error as a destination than as a source, which keeps
    // the default kErrRange.
    rules.portError = kErrBank;
    std::int32_t e = readOperand(dst, rules);
    std::int32_t at = 0;
    switch (dst.kind) {
    case Kind::Register:
        out.n = 1;
        w += static_cast<std::uint16_t>(dst.number << 8);
        // The destination field is four bits wide, so P, number 0x18, cannot be loaded this way.
        if (dst.number > 15) return highRegister(dst);
        if (e != 0 || (e = g_mi->MatchComma()) != 0) return e;
        return toRegister(out);
    case Kind::Pointer:
        out.n = 1;
        w += static_cast<std::uint16_t>(0x0800 + (((dst.number & 7) + dst.bank) << 8));
        if (e != 0 || (e = g_mi->MatchComma()) != 0) return e;
        return toPointer(out);
    case Kind::AtFrame:
        out.n = 1;
        w += static_cast<std::uint16_t>(0x1000 + (dst.number & 0x3F));
        if (e != 0 || (e = g_mi->MatchComma()) != 0) return e;
        return toFrame(out);
    case Kind::Address:
        out.n = 2;
        // The address goes into out.w[1] before the source is parsed; toAddress relies on it and
        // may move it to out.w[2].
        if ((e = address(out, 1, true, 6)) != 0) return e;
        if ((e = g_mi->MatchComma()) != 0) return e;
        return toAddress(out);
    case Kind::Data: w += static_cast<std::uint16_t>(0x1008 + dst.number + dst.bank); break;
    case Kind::AtData:
        w += 0x1038;
        prepend(out, prefixWord(dst));
        // The prefix now fills out.w[0], so commonSource must add the source bits to out.w[1].
        at = 1;
        break;
    case Kind::AtParam: w += static_cast<std::uint16_t>(0x1038 + dst.number); break;
    case Kind::AtPort: w += static_cast<std::uint16_t>(0x1040 + dst.number); break;
    case Kind::AtPointer: w += static_cast<std::uint16_t>(0x1000 + (dst.number & 7) + dst.bank + (dst.modify << 3)); break;
    case Kind::Immediate: return kErrOperand;
    default: return e != 0 ? e : kErrIndirect;
    }
    // Gives one word to the forms that have not set a length; a count already set is kept.
    if (out.n == 0) out.n = 1;
    if (e != 0 || (e = g_mi->MatchComma()) != 0) return e;
    return commonSource(out, at);
}

}  // namespace dalena::mirrix
