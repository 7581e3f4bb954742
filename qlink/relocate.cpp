// Relocation entries combine a symbol's final value with a field of the
// section data kept since loading; every operation and width either patches
// its field or is reported, never silently skipped.
#include "qlink/relocate.h"

#include <algorithm>
#include <cstring>

#include "coff/field_relocation.h"
#include "names/arena.h"
#include "names/nametable.h"
#include "qlink/expr.h"
#include "qlink/loader.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/scanner.h"
#include "qlink/symtab.h"

namespace qlink {
namespace {

using namespace coff;

struct Reloc {
    std::uint32_t address;
    std::uint32_t index;
    std::uint8_t op;
    unsigned width;
};

struct Context {
    LinkInput* module;
    SectionFragment* frag;
    std::uint32_t addend = 0;
    bool addendSet = false;  // a pair prefix waits for its entry
    bool littleEndian = false;
    // The whole value of a field the next entry goes on with (the two entries
    // of a difference): read back from the field, it would have lost what its
    // width cannot hold, and with it the range check of the final value.
    bool carried = false;
    std::uint32_t carriedAddress = 0;
    std::int64_t carriedValue = 0;
};

std::int64_t signExtend(std::uint64_t v, unsigned w) {
    const std::uint64_t m = w >= 64 ? ~0ull : ((1ull << w) - 1);
    v &= m;
    if (w < 64 && (v >> (w - 1)) & 1) return static_cast<std::int64_t>(v | ~m);
    return static_cast<std::int64_t>(v);
}

std::uint64_t maskOf(unsigned w) { return w >= 64 ? ~0ull : ((1ull << w) - 1); }

// Offset of a field's unit in the fragment's data (in units); false when
// the address lies in none of the module's pad entries.
bool dataPosition(const SectionFragment* f, std::uint32_t address, std::uint64_t& position) {
    if (f->modulePads && !f->pads.empty()) {
        std::uint64_t before = 0;
        for (const PadEntry& p : f->pads) {
            if (address >= p.start && address - p.start < p.length) {
                position = before + (address - p.start);
                return true;
            }
            before += p.length;
        }
        return false;
    }
    position = f->absolute() ? static_cast<std::uint64_t>(address) - f->address : address;
    return true;
}

std::uint64_t fieldBytes(const SectionFragment* f, unsigned width) { return coff::fieldBytes(f->unit, width); }

// Where a field lies in the fragment's data, in bytes: checked when the
// module is read, so relocation only meets fields inside their data.
std::uint64_t fieldOffset(const SectionFragment* f, std::uint32_t address) {
    std::uint64_t position = 0;
    if (!dataPosition(f, address, position)) lnkInternal("qlinkip", __LINE__);
    return position * f->unit;
}

std::uint32_t fieldAddress(const SectionFragment* f, std::uint32_t address) {
    return f->absolute() ? address : address + f->address;
}

struct Resolved {
    std::int64_t value = 0;
    const char* name = "";
    LinkSymbol* global = nullptr;
    const SectionFragment* fragment = nullptr;  // where the symbol lies, when known
};

Resolved resolve(Context& c, std::uint32_t index) {
    Resolved r;
    const CoffSymbol s = lnkModuleSymbol(c.module, index);
    const char*& name = g_lnk->moduleNames[index];
    if (!name) name = lnkInternModuleSymbolName(c.module, index);
    r.name = name;
    if (s.storageClass == kClassStatic) {
        SectionFragment* f = (s.sectionNumber > 0 && s.sectionNumber <= static_cast<int>(c.module->fragments.size()))
                                 ? c.module->fragments[s.sectionNumber - 1] : nullptr;
        r.fragment = f;
        if (s.type == 0) {
            r.value = f ? (f->absolute() ? 0 : f->address) : 0;
            return r;
        }
        // A kept static: the module's kept list is in symbol order.
        const auto& kept = c.module->kept;
        const auto at = std::lower_bound(kept.begin(), kept.end(), index,
                                         [](const KeptSymbol* k, std::uint32_t i) { return k->index < i; });
        if (at != kept.end() && (*at)->index == index) {
            r.value = static_cast<std::uint32_t>((*at)->value);
            return r;
        }
    }
    LinkSymbol* g = lnkReferSymbol(c.module, r.name);
    r.global = g;
    r.fragment = g->fragment;
    // An address counts up from 0; an absolute value (a define, another
    // module's .equ) is a 32-bit two's complement number, so that -2 meets a
    // field as -2 and fits wherever -2 fits.
    if (g->flags & kSymDefined)
        r.value = g->fragment ? std::int64_t{static_cast<std::uint32_t>(g->value)} : std::int64_t{g->value};
    return r;
}

void rangeError(Context& c, const Reloc& r, const Resolved& s) {
    lnkError(kErrRange, c.module->moduleName.c_str(), static_cast<unsigned long>(fieldAddress(c.frag, r.address)), s.name);
}

// A high- or low-part entry on a field wider than any the assembler now
// gives one: an earlier assembler wrote it for HIGH or LOW in a wide data
// field, where it names no sound value.
void stalePartError(Context& c, const Reloc& r, const Resolved& s) {
    lnkError(kErrStalePart, c.module->moduleName.c_str(), static_cast<unsigned long>(fieldAddress(c.frag, r.address)), s.name);
}

void evenError(Context& c, const Reloc& r, const Resolved& s) {
    lnkError(kErrEvenAddress, c.module->moduleName.c_str(), static_cast<unsigned long>(fieldAddress(c.frag, r.address)), s.name);
}

bool signedFits(std::int64_t v, unsigned w) {
    const std::int64_t lo = -(1ll << (w - 1)), hi = (1ll << (w - 1)) - 1;
    return v >= lo && v <= hi;
}

// The pair prefix's value is used up.
void dropAddend(Context& c) {
    c.addend = 0;
    c.addendSet = false;
}

// The field an entry starts from: the whole value the entry before it left
// for this field, else the whole value a pair prefix carries for a field
// too narrow to hold it, else the field's bits sign-extended.
std::int64_t startingValue(Context& c, const Reloc& r, std::int64_t fieldBits) {
    const bool carried = c.carried && c.carriedAddress == r.address;
    const bool prefixed = c.addendSet;
    const std::int64_t whole = static_cast<std::int32_t>(c.addend);
    c.carried = false;
    dropAddend(c);
    if (carried) return c.carriedValue;
    return prefixed ? whole : fieldBits;
}

// After an entry that adds or subtracts a symbol: when the next entry goes
// on with the same field its whole value is kept for it; otherwise the
// value is final, and a byte field that holds it neither as a signed nor as
// an unsigned byte is said (the field keeps the low byte the object asks
// for).
void finishSum(Context& c, const std::vector<Reloc>& all, std::size_t k, std::int64_t value, const Resolved& s) {
    const Reloc& r = all[k];
    if (k + 1 < all.size() && all[k + 1].address == r.address && (all[k + 1].op == 0 || all[k + 1].op == 1)) {
        c.carried = true;
        c.carriedAddress = r.address;
        c.carriedValue = value;
        return;
    }
    if (r.width == 8 && !(g_lnk->flags & kFlagRelaxed) && !coff::fitsField(value, 8))
        lnkWarning(kWarnByteRange, c.module->moduleName.c_str(), static_cast<unsigned long>(fieldAddress(c.frag, r.address)), s.name);
}

// An address-part entry: its part of the pair prefix's value plus the
// symbol's address, a final value.
std::int64_t addressPart(Context& c, const std::vector<Reloc>& all, std::size_t k, std::int64_t S, const Resolved& s) {
    const std::uint32_t address = static_cast<std::uint32_t>(c.addend + static_cast<std::uint64_t>(S));
    dropAddend(c);
    const std::int64_t v = coff::addressPart(all[k].op, address);
    finishSum(c, all, k, v, s);
    return v;
}

// OrvoB and OrvoBS: a call into a banked section whose image lies in another
// bank goes through the bank vector, whether the relocation names a global
// symbol or, for a routine of the caller's own module, the section itself.
// The call must leave room for the vector call (zeros before its opcode); a
// call that has none, or a conditional call, runs whatever bank is mapped,
// and is said.
constexpr unsigned kCallTargetBits = 16;

bool callOpcode(std::uint8_t b) { return b == 0xCD || (b & 0xC7) == 0xC4; }

void bankCall(Context& c, const Reloc& r, std::uint8_t* data, std::uint64_t offset, const Resolved& s) {
    const std::uint16_t id = g_lnk->outHeader.magic;
    if (!lnkChipHasBankCalls()) return;
    // A call's target on OrvoB and OrvoBS is 16 bits; a wider field is
    // OrvoN code (ADL) in an object that does not say so.
    if (r.width != kCallTargetBits) return;
    if (!s.fragment || !s.fragment->section) return;
    LinkSection* banked = s.fragment->section;
    if (!(banked->flags & kSectBanked) || !banked->firstCopy) return;
    const std::uint32_t C = banked->firstCopy->base, B = banked->base;
    const std::uint32_t P = c.frag->section ? c.frag->section->base : 0;
    const unsigned shift = id == kProcOrvoB ? 12 : 10;
    if (((C >> shift) & 0xFF) == ((P >> shift) & 0xFF)) return;
    const unsigned room = id == kProcOrvoB ? 1 : 2;  // zero bytes before the opcode
    if (offset < 1 || !callOpcode(data[offset - 1])) return;  // no call: an address in data, a jump
    bool fits = offset >= room + 1 && data[offset - 1] == 0xCD;
    for (unsigned i = 2; fits && i <= room + 1; ++i) fits = data[offset - i] == 0;
    if (!fits) {
        lnkWarning(kWarnBankCall, c.module->moduleName.c_str(), static_cast<unsigned long>(fieldAddress(c.frag, r.address)),
                   banked->name);
        return;
    }
    const unsigned vector = static_cast<unsigned>(g_lnk->bankVector / 8 * 8 + 0xC7);
    const unsigned d = ((C >> shift) & 0xFF) - ((B >> shift) & 0xFF);
    if (id == kProcOrvoB) {
        data[offset - 2] = static_cast<std::uint8_t>(vector);
        data[offset - 1] = static_cast<std::uint8_t>(d);
    } else {
        data[offset - 3] = static_cast<std::uint8_t>(vector);
        data[offset - 2] = static_cast<std::uint8_t>((d * 4) & 0xFC);
        data[offset - 1] = static_cast<std::uint8_t>((d >> 6) & 0x7F);
    }
}

void relocateBytes(Context& c, const std::vector<Reloc>& all, std::size_t k) {
    const Reloc& r = all[k];
    if (r.op == coff::kRelocPairPrefix) {
        c.addend = r.index;
        c.addendSet = true;
        return;
    }
    const unsigned w = r.width;
    const unsigned n = (w + 7) / 8;
    const std::uint64_t offset = fieldOffset(c.frag, r.address);
    if (offset + n > c.frag->data.size()) lnkInternal("qlinkip", __LINE__);
    std::uint8_t* p = c.frag->data.data() + offset;
    const Resolved s = resolve(c, r.index);
    if (g_lnk->flags & kFlagBankCalls) bankCall(c, r, c.frag->data.data(), offset, s);
    std::uint64_t raw = 0;
    for (unsigned i = 0; i < n; ++i) raw |= static_cast<std::uint64_t>(c.littleEndian ? p[i] : p[n - 1 - i]) << (8 * i);
    const std::uint64_t M = maskOf(w);
    const std::int64_t F = signExtend(raw, w);
    const std::int64_t S = s.value;
    const std::int64_t A = c.frag->address;
    std::int64_t v = F;
    auto store = [&](std::uint64_t value) {
        raw = (raw & ~M) | (value & M);
        for (unsigned i = 0; i < n; ++i) {
            const std::uint8_t b = static_cast<std::uint8_t>(raw >> (8 * i));
            (c.littleEndian ? p[i] : p[n - 1 - i]) = b;
        }
    };
    switch (r.op) {
    case 0:
    case 1:
        v = r.op == 0 ? startingValue(c, r, F) + S : startingValue(c, r, F) - S;
        finishSum(c, all, k, v, s);
        break;
    case 2:
        v = startingValue(c, r, F) + S;
        // A negative value that fits the field as a signed one is taken.
        if ((n == 2 || n == 3) && !(g_lnk->flags & kFlagRelaxed) && !coff::fitsField(v, w)) rangeError(c, r, s);
        finishSum(c, all, k, v, s);
        break;
    case 3:
        v = F + S - A;
        if (!signedFits(v, w)) rangeError(c, r, s);
        break;
    case 4:
        if (n == 2) {
            const unsigned shift = 16 - w;
            const std::uint64_t sum = static_cast<std::uint64_t>(S) + (static_cast<std::uint64_t>(p[c.littleEndian ? 1 : 1]) << shift);
            if ((sum & 0xFFFFFFFFull) >= (1ull << (24 - w))) rangeError(c, r, s);
            if (sum & ((1ull << shift) - 1)) evenError(c, r, s);
            p[1] = static_cast<std::uint8_t>(((sum >> shift) & M) | (p[1] & ~M));
            return;
        } else {
            const unsigned shift = w < 16 ? 16 - w : 0;
            v = ((static_cast<std::int64_t>(static_cast<std::uint64_t>(F) << shift)) + S) >> shift;
        }
        break;
    case 6: {
        if (n > 2) {
            dropAddend(c);
            return stalePartError(c, r, s);
        }
        const std::int64_t sum = static_cast<std::int64_t>(static_cast<std::int32_t>(c.addend)) + S;
        v = n == 1 ? (sum >> (w < 16 ? 16 - w : 0)) : ((sum + F) >> (w < 32 ? 32 - w : 0));
        dropAddend(c);
        break;
    }
    case 7:
        if (n > 2) return stalePartError(c, r, s);
        v = F + S;
        break;
    case 8:
        v = F + S;
        if (v & 1) evenError(c, r, s);
        break;
    case 9: case 10: case 11: {
        if (n != 1 || w > 8) {
            rangeError(c, r, s);
            return;
        }
        // The field is the byte's high four bits.
        const std::int64_t high = signExtend(p[0] >> 4, 4);
        if (r.op == 9) v = (S + (high << (8 - w))) >> (8 - w);
        else v = high + S;
        if (r.op == 11 && (v & 1)) evenError(c, r, s);
        p[0] = static_cast<std::uint8_t>((p[0] & 0x0F) | ((static_cast<std::uint64_t>(v) & 0x0F) << 4));
        return;
    }
    default:
        if (!coff::isAddressPart(r.op)) return rangeError(c, r, s);
        v = addressPart(c, all, k, S, s);
        break;
    }
    store(static_cast<std::uint64_t>(v));
}

// What the address check of a word or long field compares: the sum, except
// for symbols in class-4 sections, whose short forms keep only their low
// byte (DalenA families) or count from the space's low address (DalenF).
std::int64_t wordCheckValue(std::int64_t sum, unsigned w, const Resolved& s) {
    if (!s.fragment || s.fragment->spaceClass != 4) return sum;
    const std::uint16_t id = g_lnk->outHeader.magic;
    if (!coff::classFourShortForm(id, w)) return sum;
    if (id == kProcDalenD || id == kProcDalenA) return sum & 0xFF;
    const AddressSpace* space = s.fragment->section ? s.fragment->section->space : nullptr;
    return sum - (space ? space->low : 0);
}

std::uint64_t readUnit(const std::uint8_t* p, unsigned bytes) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

void relocateUnits(Context& c, const std::vector<Reloc>& all, std::size_t k) {
    const Reloc& r = all[k];
    const unsigned unitBytes = c.frag->unit;
    const unsigned w = r.width;
    if (r.op == coff::kRelocPairPrefix) {
        c.addend = r.index;
        c.addendSet = true;
        return;
    }
    const std::uint64_t offset = fieldOffset(c.frag, r.address);
    if (offset + fieldBytes(c.frag, w) > c.frag->data.size()) lnkInternal("qlinkip", __LINE__);
    std::uint8_t* p = c.frag->data.data() + offset;
    const Resolved s = resolve(c, r.index);
    const std::int64_t S = s.value;
    // A field of two 16-bit units (.trio, .long) stands in the chip's unit
    // order, the same for every operation: a sum carries from the low unit
    // into the high one wherever each lies.
    const std::uint32_t unit = coff::readField(p, unitBytes, w, c.littleEndian);
    const std::int64_t F = signExtend(unit, w);
    const std::int64_t A = c.frag->address;
    std::int64_t v;
    switch (r.op) {
    case 0: v = startingValue(c, r, F) + S; finishSum(c, all, k, v, s); break;
    case 1: v = startingValue(c, r, F) - S; finishSum(c, all, k, v, s); break;
    case 2: {
        v = startingValue(c, r, F) + S;
        // The chip's own check of an address, which takes only a part of
        // some (class-4 short forms): no byte warning besides. Any other
        // value must also fit the field as a signed number when it is
        // negative; a byte's is said as on the byte chips.
        const std::int64_t check = wordCheckValue(v, w, s);
        const bool belowField = check == v && w > 8 && !coff::fitsField(v, w);
        if (check >= (1ll << w) || belowField) rangeError(c, r, s);
        else if (check == v) finishSum(c, all, k, v, s);
        break;
    }
    case 3:
        if (w > 16) return rangeError(c, r, s);
        v = F + S - A;
        if (!signedFits(v, w)) rangeError(c, r, s);
        break;
    case 4: {
        if (w > 16) return rangeError(c, r, s);
        std::int64_t sym = S;
        if (k + 1 < all.size() && all[k + 1].op == 7 && all[k + 1].index == r.index && all[k + 1].address == r.address + 1) {
            const std::uint64_t nextOffset = fieldOffset(c.frag, all[k + 1].address);
            if (nextOffset + unitBytes <= c.frag->data.size())
                sym += signExtend(readUnit(c.frag->data.data() + nextOffset, unitBytes), all[k + 1].width);
        }
        const unsigned shift = w < 16 ? 16 - w : 0;
        v = (sym + static_cast<std::int64_t>(static_cast<std::uint64_t>(F) << shift)) >> shift;
        break;
    }
    case 7:
        if (w > 16) return stalePartError(c, r, s);
        v = (F + (S & 0xFF)) & 0xFF;
        break;
    case 6: {
        if (w >= 16) {
            dropAddend(c);
            return stalePartError(c, r, s);
        }
        const std::int64_t sum = static_cast<std::int64_t>(static_cast<std::int32_t>(c.addend)) + S;
        v = sum >> (w < 16 ? 16 - w : 0);
        dropAddend(c);
        break;
    }
    default:
        if (!coff::isAddressPart(r.op)) return rangeError(c, r, s);
        v = addressPart(c, all, k, S, s);
        break;
    }
    coff::writeField(p, unitBytes, w, c.littleEndian, static_cast<std::uint32_t>(v));
}

void relocateLines(LinkInput* in, SectionFragment* f) {
    const std::uint8_t* p = lnkModuleBytes(in, f->lineOffset, 6ull * f->lineCount);
    std::vector<std::uint8_t> out(p, p + 6ull * f->lineCount);
    for (unsigned i = 0; i < f->lineCount; ++i) {
        std::uint8_t* e = out.data() + 6ull * i;
        if (getLe16(e + 4) != 0 && !f->absolute()) {
            const std::uint32_t a = getLe32(e) + f->address;
            e[0] = static_cast<std::uint8_t>(a);
            e[1] = static_cast<std::uint8_t>(a >> 8);
            e[2] = static_cast<std::uint8_t>(a >> 16);
            e[3] = static_cast<std::uint8_t>(a >> 24);
        }
    }
    std::fseek(g_lnk->tempLines, 0, SEEK_END);
    f->linePosition = std::ftell(g_lnk->tempLines);
    f->lineBytes = static_cast<std::uint32_t>(out.size());
    if (std::fwrite(out.data(), 1, out.size(), g_lnk->tempLines) != out.size())
        lnkFatal(kFatalTempWrite, g_lnk->tempLineName.c_str());
}

}  // namespace

bool lnkFieldInData(const SectionFragment* f, const coff::CoffRelocation& r) {
    if (r.operation == coff::kRelocPairPrefix) return true;  // carries a value, no field
    std::uint64_t position = 0;
    if (!dataPosition(f, r.address, position) || position > f->data.size()) return false;
    const std::uint64_t offset = position * f->unit;
    return offset <= f->data.size() && fieldBytes(f, r.fieldWidth()) <= f->data.size() - offset;
}

void lnkRelocateModule(LinkInput* in) {
    Context c;
    c.module = in;
    c.littleEndian = (g_lnk->outHeader.flags & kFileLittleEndian) != 0;
    g_lnk->moduleNames.assign(in->header.symbolCount, nullptr);
    for (SectionFragment* f : in->fragments) {
        if (!f) continue;
        c.frag = f;
        c.addend = 0;
        if (f->relocCount) {
            const std::uint8_t* raw = lnkModuleBytes(in, f->relocOffset, 10ull * f->relocCount);
            std::vector<Reloc> list(f->relocCount);
            for (unsigned k = 0; k < f->relocCount; ++k) {
                CoffRelocation rec;
                decode(ByteSpan(raw + 10ull * k, 10), rec);
                list[k] = {rec.address, rec.symbolIndex, rec.operation, rec.fieldWidth()};
            }
            c.carried = false;
            c.addendSet = false;
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (f->unit == 1) relocateBytes(c, list, k);
                else relocateUnits(c, list, k);
            }
        }
        if (f->lineCount) relocateLines(in, f);
    }
    releasePool(1);
}

void lnkEntryPoint() {
    if (!g_lnk->entryText.empty()) {
        LinkInput* previous = g_lnk->current;
        g_lnk->current = nullptr;
        lnkReadLine(g_lnk->entryText.c_str(), kModeExpression);
        g_lnk->current = previous;
        ExprValue v;
        const int e = lnkAddressExpression(v);
        if (e) {
            lnkError(kErrEntry);
            if (e > 0) lnkError(e);
            return;
        }
        g_lnk->entryPoint = static_cast<std::uint32_t>(v.value);
        return;
    }
    if (!g_lnk->entryModule) return;
    for (SectionFragment* f : g_lnk->entryModule->fragments) {
        if (f && std::strcmp(f->name, "$Entry") == 0 && f->data.size() >= 2) {
            g_lnk->entryPoint = getLe16(f->data.data());
            return;
        }
    }
}

void lnkRelocateSections() {
    if ((g_lnk->flags & kFlagBankCalls) && g_lnk->outHeader.magic && !lnkChipHasBankCalls())
        lnkWarning(kWarnNoBankCalls, lnkChipName());
    const std::vector<LinkInput*> inputs = g_lnk->inputs;
    for (LinkInput* in : inputs) {
        if (in->kind != kInputObject && in->kind != kInputMember) continue;
        lnkRelocateModule(in);
        lnkPollCancel();
    }
    if (g_lnk->flags & kFlagEntry) lnkEntryPoint();
}

}  // namespace qlink
