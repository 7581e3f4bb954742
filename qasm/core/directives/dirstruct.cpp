// Structure definitions: `.struct` ... `.endstruct`, their members, `.tag`,
// and the member lookup of structure references in expressions.
#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/interface/module_interface.h"

namespace {

// Lays out structures in a running bit offset: the opening statement sets it, each member rounds
// it up to its alignment and moves it on, and the closing statement turns it into a size in target
// units. A named structure keeps its members in a linked list hung on its symbol; an unnamed one
// gives each member label an absolute symbol instead. Pass 1 creates these records and pass 2
// walks the same statements, finds them again and refreshes the offsets. Expressions reach the
// members through a lookup hook.
constexpr std::int32_t kDirByteMember = 19;
constexpr std::int32_t kDirIntMember = 24;
constexpr std::int32_t kDirLongMember = 21;
constexpr std::int32_t kDirFloatMember = 44;
constexpr std::int32_t kDirAsciiMember = 3;

// The structure being defined.
struct StructState {
    // Also null while a definition is ignored, so `ignored` has to be tested before null is taken
    // to mean unnamed.
    SymbolRecord* structure;  // a named structure, or null
    std::uint64_t bitOffset;
    bool ignored;  // a second definition: members are read, not kept
};
StructState g_struct;

bool pass2() { return g_asm.pass >= 2; }

std::uint64_t unitBits() { return static_cast<std::uint64_t>(dirUnitWidth()) * 8; }

// `to` must not be zero but need not be a power of two: 17 rounded to 16 gives 32 / 16 * 16 = 32.
std::uint64_t roundUp(std::uint64_t value, std::uint64_t to) { return (value + to - 1) / to * to; }

bool endOfOperands() { return yytoken == tokEos || yytoken == tokEnd; }

// An absolute symbol that a structure statement's label names (a member of
// an unnamed structure, or the label of `.endstruct`).
void defineAbsolute(const DirStatement& st, std::int32_t value, SymbolRecord* type) {
    SymbolRecord* s = symLookupOrCreate(SymbolKey{dirLabelSpace(st.labelKind), st.labelName});
    const std::uint32_t defined = dirDefinedThisPass();
    if (s->flags & defined) {
        asmError(kErrLabelAlreadyDefined, s->name);
        return;
    }
    s->flags |= defined;
    s->kind = kKindAbsolute;
    s->valueType = kTypeInteger;
    s->value.raw = 0;
    s->value.i = value;
    // A structure symbol holds its descriptor in this field; a type symbol written over it would
    // later be read as a descriptor.
    if (!(s->flags & kSymStructure)) s->structure = type;
    if (!pass2())
        symAddReference(s, 0);
    else if (g_dirValueLine)
        g_dirValueLine(s);
}

StructMember* findMember(const StructDescriptor* d, const char* name) {
    for (StructMember* m = d->members; m; m = m->next)
        if (m->name == name) return m;
    return nullptr;
}

// The statement's label as a member at `offset` units.
void defineMember(const DirStatement& st, std::int32_t offset, SymbolRecord* type) {
    // A member without a label still takes its space, since the callers move the offset on
    // themselves.
    if (!st.labelKind || g_struct.ignored) return;
    StructDescriptor* d = dirStructureOf(g_struct.structure);
    if (!d) {
        defineAbsolute(st, offset, type);
        return;
    }
    StructMember* m = findMember(d, st.labelName);
    // In pass 2 a member left by pass 1 still carries the old pass number, so only a repeat within
    // one pass stops here.
    if (m && m->seenPass == g_asm.pass) {
        // Pass 1 keeps the first; pass 2 reports the second.
        if (pass2()) asmError(kErrMemberMultiplyDefined, st.labelName);
        return;
    }
    if (!m) {
        m = static_cast<StructMember*>(allocateZero(sizeof(StructMember), 0));
        m->name = st.labelName;
        if (d->membersTail)
            d->membersTail->next = m;
        else
            d->members = m;
        d->membersTail = m;
    }
    m->offset = offset;
    m->type = type;
    m->seenPass = g_asm.pass;
    if (pass2() && g_dirValueLine) {
        // A member of a named structure has no symbol of its own: the line
        // shows its offset as an absolute value.
        SymbolRecord shown{};
        shown.kind = kKindAbsolute;
        shown.valueType = kTypeInteger;
        shown.value.i = offset;
        g_dirValueLine(&shown);
    }
}

// A member of `alignBits` alignment taking `bits` per count.
int declareMember(DirStatement& st, std::uint64_t alignBits, std::uint64_t bits) {
    // Set before any error return, so the label counts as consumed even when the operand is bad.
    st.labelUsed = true;
    yyadvance();
    std::int32_t count = 1;
    if (!endOfOperands()) {
        if (const int e = dirReadAbsolute(&count)) return e;
        // Refused before the offset is touched. A count of 0 is accepted: it aligns and defines
        // the member but takes no space.
        if (count < 0) return kErrOperandOutRange;
    }
    // With 8-bit units, a byte member ends at bit 8; a 32-bit member after it moves to bit 32,
    // gets offset 4 and ends at bit 64.
    g_struct.bitOffset = roundUp(g_struct.bitOffset, alignBits);
    // The division drops the bit position: with 8-bit units, a field starting at bit 3 has offset
    // 0.
    defineMember(st, static_cast<std::int32_t>(g_struct.bitOffset / unitBits()), nullptr);
    g_struct.bitOffset += bits * static_cast<std::uint64_t>(count);
    return 0;
}

// The structure that a `.tag` names: defined in this pass already.
int tagStructure(SymbolRecord** out) {
    std::int16_t code = 0;
    const char* name = dirReadName(&code);
    if (!name) return kErrExpectedStructureName;
    SymbolRecord* s = symLookup(SymbolKey{code == tokScopedName ? kSpaceScoped : kSpaceOrdinary, name});
    if (!s || !dirStructureOf(s)) return kErrExpectedStructureName;
    yyadvance();
    // Pass 2 finds structures that pass 1 made further down the source; this flag tells whether
    // the definition has been reached yet in the current pass.
    if (!(s->flags & dirDefinedThisPass())) {
        asmError(kErrSymbolNotDefinedForwardReferenced, s->name);
        return -1;
    }
    *out = s;
    return 0;
}

bool structMember(const SymbolRecord* owner, const char* name, std::int32_t* offset, const SymbolRecord** memberType) {
    // The owner is either a structure itself or a symbol tagged with one, whose `structure` field
    // then points to the type's symbol.
    const SymbolRecord* structure = (owner->flags & kSymStructure) ? owner : static_cast<const SymbolRecord*>(owner->structure);
    const StructDescriptor* d = dirStructureOf(structure);
    const StructMember* m = d ? findMember(d, name) : nullptr;
    if (!m) return false;
    *offset = m->offset;
    *memberType = m->type;
    return true;
}

}  // namespace

StructDescriptor* dirStructureOf(const SymbolRecord* s) {
    // The flag must be tested before the cast, because in a tagged variable the same field holds a
    // symbol, not a descriptor.
    return s && (s->flags & kSymStructure) ? static_cast<StructDescriptor*>(s->structure) : nullptr;
}

bool dirIsStructMember(std::int32_t number) {
    // Keep in step with the switch in dirStructMember: a number added only here would be laid out
    // there as 8-bit characters.
    return number == kDirByteMember || number == kDirIntMember || number == kDirLongMember ||
           number == kDirFloatMember || number == kDirAsciiMember;
}

void dirStructInit() {
    g_struct = StructState{};
    // A lookup that the host installed already stays.
    if (!g_exprHooks.structMember) g_exprHooks.structMember = structMember;
}

int dirStruct(DirStatement& st) {
    st.labelUsed = true;
    yyadvance();
    // The definition opens even when its start is wrong, so that its members
    // are not taken for data.
    std::int32_t start = 0;
    int error = 0;
    if (!endOfOperands() && (error = dirReadAbsolute(&start)) != 0) start = 0;
    g_struct = StructState{nullptr, static_cast<std::uint64_t>(start < 0 ? 0 : start) * unitBits(), false};
    g_passState.structDefinition = true;
    if (!st.labelKind) return error;
    if (st.labelKind != tokLabel) {
        g_struct.ignored = true;
        asmError(kErrIllegalUseSymbol, st.labelName);
        return -1;
    }
    SymbolRecord* s = symLookupOrCreate(SymbolKey{kSpaceOrdinary, st.labelName});
    const std::uint32_t defined = dirDefinedThisPass();
    // The second test catches a name that pass 1 did not turn into a structure. Pass 1 skips a
    // repeated definition silently and leaves the report to pass 2.
    if ((s->flags & defined) || (pass2() && !dirStructureOf(s))) {
        g_struct.ignored = true;
        if (pass2()) {
            asmError(kErrLabelAlreadyDefined, s->name);
            return -1;
        }
        return error;
    }
    s->flags |= defined;
    s->kind = kKindAbsolute;
    s->valueType = kTypeInteger;
    s->value.raw = 0;
    s->value.i = start;
    s->bindingClass = 10;
    // Pass 2 reuses the descriptor of pass 1 together with its member list.
    StructDescriptor* d = dirStructureOf(s);
    if (!d) {
        d = static_cast<StructDescriptor*>(allocateZero(sizeof(StructDescriptor), 0));
        s->structure = d;
        s->flags |= kSymStructure;
        symAddReference(s, 0);
    }
    d->start = start;
    g_struct.structure = s;
    return error;
}

int dirStructMember(DirStatement& st) {
    switch (st.row->number) {
    case kDirByteMember: return declareMember(st, unitBits(), unitBits());
    case kDirIntMember: return declareMember(st, 16, 16);
    case kDirLongMember: return declareMember(st, 32, 32);
    // Aligned to 16 bits though it takes 32: after one byte with 8-bit units it lies at offset 2,
    // where a long would lie at 4.
    case kDirFloatMember: return declareMember(st, 16, 32);
    default: return declareMember(st, 8, 8);  // .ascii
    }
}

int dirField(DirStatement& st) {
    if (!g_passState.structDefinition) {
        st.labelUsed = true;
        return kErrInstructionIllegalOpenCode;
    }
    // The operand is a width in bits, 1 if omitted, and fields are packed without alignment.
    return declareMember(st, 1, 1);
}

int dirEndstruct(DirStatement& st) {
    st.labelUsed = true;
    if (!g_passState.structDefinition) return kErrUnbalancedStructureDefinitionTrailer;
    yyadvance();
    // A partly filled last unit counts as whole: 9 bits with 8-bit units end at 2.
    const std::uint64_t end = roundUp(g_struct.bitOffset, unitBits()) / unitBits();
    std::int32_t labelValue = static_cast<std::int32_t>(end);
    if (StructDescriptor* d = g_struct.ignored ? nullptr : dirStructureOf(g_struct.structure)) {
        // Start 4 and six units of members give end 10 and size 6. The label of a named structure
        // gets 6, that of an unnamed one gets 10.
        d->size = static_cast<std::int32_t>(end) - d->start;
        g_struct.bitOffset = static_cast<std::uint64_t>(d->size) * unitBits();
        labelValue = d->size;
    }
    g_passState.structDefinition = false;
    // Saved before the state is cleared, because the label of an ignored definition must not be
    // defined.
    const bool ignored = g_struct.ignored;
    g_struct = StructState{};
    if (st.labelKind && !ignored) defineAbsolute(st, labelValue, nullptr);
    return 0;
}

int dirTag(DirStatement& st) {
    st.labelUsed = true;
    if (g_passState.structDefinition) {
        SymbolRecord* type = nullptr;
        if (const int e = tagStructure(&type)) return e;
        // The open structure is already marked as defined in this pass, so tagStructure accepts
        // it, yet its size is not known until it is closed.
        if (type == g_struct.structure) {
            // A structure cannot contain itself.
            asmError(kErrIllegalUseSymbol, type->name);
            return -1;
        }
        const StructDescriptor* d = dirStructureOf(type);
        g_struct.bitOffset = roundUp(g_struct.bitOffset, unitBits());
        defineMember(st, static_cast<std::int32_t>(g_struct.bitOffset / unitBits()), type);
        // Member offsets of the nested structure count from its start, so that lead is reserved
        // too: start 2 and size 4 take 6 units.
        g_struct.bitOffset += static_cast<std::uint64_t>(d->start + d->size) * unitBits();
        return 0;
    }
    if (!st.labelKind) return kErrInstructionRequiresLabel;
    const SymbolKey key{dirLabelSpace(st.labelKind), st.labelName};
    // A structure's own name cannot also become a tagged variable.
    if (key.space != kSpaceLocalLabel && dirStructureOf(symLookup(key))) {
        asmError(kErrIllegalUseSymbol, st.labelName);
        return -1;
    }
    // Defined before the operand is read, so a bad structure name leaves the label defined but
    // without a type.
    SymbolRecord* variable = symLabelDefine(key);
    SymbolRecord* type = nullptr;
    if (const int e = tagStructure(&type)) return e;
    if (variable && !(variable->flags & kSymStructure)) variable->structure = type;
    return 0;
}
