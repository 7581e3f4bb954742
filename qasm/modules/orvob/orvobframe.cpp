// The statement frame: mode-suffix prefix and checks, dispatch to the
// pattern handlers, emission with opcode statistics, and the closing checks.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

bool isOrvoN() { return g_mi->descriptor->moduleType == kModuleOrvoN; }
std::uint32_t pendingSuffix() { return static_cast<std::uint32_t>(g_mi->descriptor->decoderFlags); }
// Handlers call this once their encoding depends on the data size. A part still set at the end of
// the statement can draw the no-effect warning in miParseOrvoB.
void consumeDataSize() { g_mi->descriptor->decoderFlags &= ~static_cast<std::uintptr_t>(kPartData); }
void consumeLength() { g_mi->descriptor->decoderFlags &= ~static_cast<std::uintptr_t>(kPartLength); }

// An explicit length part decides alone; the ADL mode counts only when none is pending. Field
// widths must be settled before consumeLength, or a suffix that disagrees with the mode is lost.
bool lengthLong() {
    const std::uint32_t length = pendingSuffix() & kPartLength;
    if (length) return length == kLengthLong;
    return g_adlMode == kAdlOn;
}

// Reads b[0] unchecked, so count must be at least 1, which emitCounted ensures. DD CB 05 46 gives
// page 5 with opcode 46, taken from byte 3.
int opcodePageOf(const std::uint8_t* b, std::int32_t count, std::uint8_t* opcode) {
    int page = 0;
    std::int32_t at = 0;
    switch (b[0]) {
    case 0xCB: page = 1; at = 1; break;
    case 0xED: page = 2; at = 1; break;
    case 0xDD:
    case 0xFD:
        if (count >= 4 && b[1] == 0xCB) {
            page = b[0] == 0xDD ? 5 : 6;
            at = 3;  // past the displacement
        } else {
            page = b[0] == 0xDD ? 3 : 4;
            at = 1;
        }
        break;
    default: break;
    }
    // A prefix value with nothing behind it counts as a plain opcode: a single CB byte gives page
    // 0, opcode CB.
    if (at >= count) {
        page = 0;
        at = 0;
    }
    *opcode = b[at];
    return page;
}

void emitCounted(std::int32_t count, const std::uint8_t* bytes) {
    if (count <= 0) return;
    auto* pages = static_cast<OpcodePage*>(g_mi->descriptor->opcodePages);
    // The pages can be null even in pass 2 if their allocation failed; the bytes are emitted
    // either way.
    if (passTwo() && pages) {
        std::uint8_t opcode = 0;
        const int page = opcodePageOf(bytes, count, &opcode);
        pages[page].counters[opcode]++;
        // Prefix bytes are counted on the page they were met on: DD CB 05 46 adds to page 5 at 46,
        // page 0 at DD and page 3 at CB.
        if (page != 0) pages[0].counters[bytes[0]]++;
        if (page == 5 || page == 6) pages[page == 5 ? 3 : 4].counters[0xCB]++;
    }
    g_mi->omfEmitBytes(count, bytes);
}

namespace {

// Emits the mode prefix and reduces the pending suffix to the parts that the
// row lets take effect.
void checkDecoderSuffix(const InstructionRow* row) {
    ProcessorDescriptor* d = g_mi->descriptor;
    std::uint32_t v = static_cast<std::uint32_t>(d->decoderFlags);
    if ((v & (kPartLength | kPartData)) == 0) return;
    const bool adl = g_adlMode == kAdlOn;
    const std::uint32_t length = v & kPartLength;
    const std::uint32_t data = v & kPartData;
    // The prefix states both parts, so one the suffix omits comes from the ADL mode. With ADL on
    // and only a short data size given, the result is 40h + 12h = 52h.
    const bool longData = data ? data == kDataLong : adl;
    const bool longLength = length ? length == kLengthLong : adl;
    const std::uint8_t prefix = static_cast<std::uint8_t>(0x40 + (longData ? 9 : 0) + (longLength ? 0x12 : 0));
    emitCounted(1, &prefix);
    // The prefix is already out. Dropping the part makes lengthLong fall back on the ADL mode for
    // the operand fields.
    if (!(row->flags & kSufLengthEffect) && (v & kPartLength)) {
        g_mi->yywarning1(kWarnDecoderIDirectiveNoEffectInstruction);
        v &= ~kPartLength;
    }
    if (!(row->flags & (kSufDataEffect | kSufShortAllowed)) && (v & kPartData)) {
        g_mi->yywarning1(kWarnDecoderLDirectiveNoEffectInstruction);
        v &= ~kPartData;
    }
    // Looks at the reduced value: a data size already found ineffective is
    // not also refused.
    if (!(row->flags & kSufShortAllowed) && (v & kPartData) == kDataShort) g_mi->yyerror1(kErrInstructionUnsupportedCurrentProcessor);
    d->decoderFlags = v;
}

std::int32_t dispatch(const InstructionRow* row, Insn& in) {
    switch (row->pattern) {
    case kPatMisc: return handleMisc(row, in);
    case kPatImplied: return handleImplied(row, in);
    case kPatOptionalA: return handleOptionalA(row, in);
    case kPatArith: return handleArith(row, in);
    case kPatLogic: return handleLogic(row, in);
    case kPatLoad: return handleLoad(row, in);
    case kPatUnary: return handleUnary(row, in);
    case kPatRet: return handleRet(row, in);
    case kPatBit: return handleBit(row, in);
    case kPatJump: return handleJump(row, in);
    case kPatDjnz: return handleDjnz(row, in);
    case kPatJr: return handleJr(row, in);
    case kPatStack: return handleStack(row, in);
    case kPatLea: return handleLea(row, in);
    default: g_mi->yyfatali(kFatalInternalAt, "qasmorvob", __LINE__); return -1;
    }
}

}  // namespace

}  // namespace orvob

using namespace orvob;

extern "C" ORVOB_EXPORT std::int32_t miParseOrvoB(StatementLabel* label, const InstructionRow* row) {
    MachineInterface* mi = g_mi;
    ProcessorDescriptor* d = mi->descriptor;
    mi->omfAccumBegin();
    if (label && label->name) mi->symLabelDefine(labelKey(label));
    if (mi->value->suffix != 0) d->decoderFlags = mi->value->suffix & (kPartLength | kPartData);
    // Must precede dispatch: it emits the prefix ahead of the opcode, and the handlers read the
    // reduced suffix it leaves behind.
    checkDecoderSuffix(row);
    Insn in;
    const std::int32_t result = dispatch(row, in);
    // Runs before the result is looked at, so a failed statement still emits whatever size its
    // handler had set.
    if (!in.emitted) emitCounted(in.n, in.b);
    mi->omfAccumEnd();
    if (result != 0)
        mi->yyerror1(result);
    else if (!atEnd())
        mi->yywarning1(kWarnExtraCharactersSourceStatement);
    // What remains was accepted for this row but not consumed by the operand form actually used.
    // The flags are then cleared, as a statement without a suffix does not overwrite them.
    const std::uint32_t left = static_cast<std::uint32_t>(d->decoderFlags);
    if (left) {
        if ((row->flags & kSufLengthEffect) && (left & kPartLength)) mi->yywarning1(kWarnDecoderIDirectiveNoEffectInstruction);
        if ((row->flags & (kSufDataEffect | kSufShortAllowed)) && (left & kPartData)) mi->yywarning1(kWarnDecoderLDirectiveNoEffectInstruction);
    }
    d->decoderFlags = 0;
    return result;
}
