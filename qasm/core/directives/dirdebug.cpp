// Debug records of a compiler's assembly output: symbol descriptions,
// functions, blocks, and structure, union and enumeration tags.
#include "names/arena.h"
#include "qasm/core/state/directive_numbers.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/interface/module_interface.h"

namespace {


struct DebugState {
    std::int32_t pass;  // the pass the per-pass part belongs to
    // Per pass; the records of pass 1 are kept in the symbol layer.
    DebugRecord* cursor;      // pass 2: the next record to find again
    DebugRecord* lastSymbol;  // the last file-level description
    DebugRecord* function;    // open function
    DebugRecord* block;       // innermost open block, or null
    DebugRecord* tag;         // open tag
    bool functionSeen;        // a function was opened in this pass
};
DebugState g_debug;

bool pass2() { return g_asm.pass >= 2; }

// The per-pass state starts afresh with each pass.
void enterPass() {
    if (g_debug.pass == g_asm.pass) return;
    g_debug.pass = g_asm.pass;
    g_debug.cursor = dbgRecords();
    g_debug.lastSymbol = g_debug.function = g_debug.block = g_debug.tag = nullptr;
    g_debug.functionSeen = false;
}

std::uint32_t location() { return g_currentSection ? g_currentSection->location : 0; }

bool endOfOperands() { return yytoken == tokEos || yytoken == tokEnd; }

// Pass 1 makes a record; pass 2 takes the one pass 1 made at the same
// point, or null when pass 1 made none there.
DebugRecord* takeRecord(std::uint8_t kind) {
    if (!pass2()) {
        auto* r = static_cast<DebugRecord*>(allocateZero(sizeof(DebugRecord), 0));
        r->recordKind = kind;
        r->auxCount = 1;
        dbgAppendRecord(r);
        return r;
    }
    DebugRecord* r = g_debug.cursor;
    if (!r) return nullptr;
    const bool same = r->recordKind == kind || (kind == kDebugSymbol && r->recordKind == kDebugFunction);
    if (!same) return nullptr;
    g_debug.cursor = r->sequenceNext;
    return r;
}

// Pass 1 links a record into its enclosing record's list.
void attach(DebugRecord* parent, DebugRecord* r) {
    if (pass2() || !parent) return;
    r->block = parent;
    if (parent->membersTail)
        parent->membersTail->next = r;
    else
        parent->members = r;
    parent->membersTail = r;
}

DebugRecord* scope() { return g_debug.block ? g_debug.block : g_debug.function; }

// A tag by name: those of the open function and its blocks first, then the
// file-level tags (symbol space 2).
DebugRecord* findTag(const char* name) {
    if (g_passState.functionOpen)
        for (DebugRecord* b = scope(); b; b = b->block)
            for (DebugRecord* r = b->members; r; r = r->next)
                if (r->recordKind == kDebugTag && r->name == name) return r;
    const SymbolRecord* s = symLookup(SymbolKey{kSpaceTag, name});
    return s && s->debugRecord && s->debugRecord->recordKind == kDebugTag ? s->debugRecord : nullptr;
}

// An optional line operand.
int optionalLine(std::uint32_t* line) {
    *line = 0;
    if (endOfOperands()) return 0;
    std::int32_t v = 0;
    if (const int e = dirReadAbsolute(&v)) return e;
    *line = static_cast<std::uint32_t>(v);
    return 0;
}

// The fields after a name: value, type, class, size, tag and up to four
// dimensions, each of them optional and an empty field left out.
struct Description {
    ExprValue value{};
    bool hasValue = false;
    std::int32_t type = 0;
    std::int32_t storageClass = 0;
    std::int32_t size = 0;
    const char* tag = nullptr;
    std::int32_t dimensions[kDebugDimensions] = {};
};

enum class Field { End, Empty, Present };

// Advances over the comma in front of a field; the tag field is read as a
// plain name.
Field nextField(bool name) {
    if (yytoken != tokComma) return Field::End;
    if (name) {
        std::int16_t code = 0;
        dirReadName(&code);
    } else {
        yyadvance();
    }
    return yytoken == tokComma || endOfOperands() ? Field::Empty : Field::Present;
}

int readDescription(Description* d, bool absoluteValue) {
    Field f = nextField(false);
    if (f == Field::End) return 0;
    if (f == Field::Present) {
        if (absoluteValue) {
            std::int32_t v = 0;
            if (const int e = dirReadAbsolute(&v)) return e;
            d->value.kind = kRelAbsolute;
            d->value.type = kTypeInteger;
            d->value.value = v;
        } else if (expressioneval(&d->value)) {
            return -1;
        }
        d->hasValue = true;
    }
    std::int32_t* numbers[] = {&d->type, &d->storageClass, &d->size};
    for (std::int32_t* n : numbers) {
        f = nextField(false);
        if (f == Field::End) return 0;
        if (f == Field::Present)
            if (const int e = dirReadAbsolute(n)) return e;
    }
    f = nextField(true);
    if (f == Field::End) return 0;
    if (f == Field::Present) {
        d->tag = dirNameToken();
        if (!d->tag) return kErrInvalidOperand;
        yyadvance();
    }
    for (std::int32_t& dim : d->dimensions) {
        f = nextField(false);
        if (f == Field::End) return 0;
        if (f == Field::Present)
            if (const int e = dirReadAbsolute(&dim)) return e;
    }
    return yytoken == tokComma ? 58 : 0;
}

// Stores a description in its record; an unknown tag is reported once the
// whole source has been seen.
void describe(DebugRecord* r, const char* name, const Description& d) {
    r->name = name;
    r->type = static_cast<std::uint32_t>(d.type);
    r->storageClass = static_cast<std::uint8_t>(d.storageClass);
    r->size = static_cast<std::uint32_t>(d.size);
    for (int i = 0; i < kDebugDimensions; ++i) r->dimensions[i] = static_cast<std::uint16_t>(d.dimensions[i]);
    r->value = 0;
    r->section = nullptr;
    if (d.hasValue && (d.value.kind == kRelAbsolute || d.value.kind == kRelRelocatable) &&
        exprIsIntegerType(d.value.type)) {
        r->value = d.value.value;
        if (d.value.kind == kRelRelocatable) r->section = d.value.section;
    }
    r->tag = d.tag ? findTag(d.tag) : nullptr;
    if (d.tag && !r->tag && pass2()) asmError(kErrExpectedStructureName);
}

// A name operand read as it stands.
const char* nameOperand(std::int16_t* code) {
    const char* name = dirReadName(code);
    if (name) yyadvance();
    return name;
}

// Closes the blocks still open when their function ends.
void closeBlocks() {
    if (!g_debug.block) return;
    asmError(kErrUnbalancedBlockDefinitionHeader);
    for (DebugRecord* b = g_debug.block; b && b != g_debug.function; b = b->block) b->endAddress = location();
    g_debug.block = nullptr;
}

}  // namespace


void dirDebugInit() {
    g_debug = DebugState{};
    dbgForgetRecords();
}

int dirSym(DirStatement&) {
    enterPass();
    std::int16_t code = 0;
    const char* name = nameOperand(&code);
    if (!name) return kErrInvalidOperand;
    // A description in error still takes its record, so that pass 2 finds
    // the records that follow.
    Description d;
    const int error = readDescription(&d, false);
    DebugRecord* r = takeRecord(kDebugSymbol);
    if (!r) return error;
    describe(r, name, d);
    if (g_passState.functionOpen) {
        attach(scope(), r);
        return error;
    }
    SymbolRecord* s = symLookupOrCreate(SymbolKey{code == tokScopedName ? kSpaceScoped : kSpaceOrdinary, name});
    r->symbol = s;
    s->debugRecord = r;
    s->hasDebug = 1;
    g_debug.lastSymbol = r;
    return error;
}

int dirFunc(DirStatement&) {
    enterPass();
    yyadvance();
    std::uint32_t line = 0;
    if (const int e = optionalLine(&line)) return e;
    if (g_passState.functionOpen) return kErrFunctionDefinitionsCannotNested;
    DebugRecord* r = g_debug.lastSymbol;
    if (!r) return kErrInstructionRequiresPrecedingFunctionDefinition;
    g_debug.lastSymbol = nullptr;
    r->recordKind = kDebugFunction;
    r->startLine = line;
    r->startAddress = location();
    r->section = g_currentSection;
    SymbolRecord* s = r->symbol;
    if (s->binding != kBindPublic && s->binding != kBindExternal && s->kind != kKindExternal) s->bindingClass = 3;
    s->hasDebug = 1;
    omfAddFunctionLine(s);
    g_passState.functionOpen = true;
    g_debug.function = r;
    g_debug.block = nullptr;
    g_debug.functionSeen = true;
    return 0;
}

int dirEndfunc(DirStatement&) {
    enterPass();
    yyadvance();
    std::uint32_t line = 0;
    if (const int e = optionalLine(&line)) return e;
    for (int i = 0; i < 2 && yytoken == tokComma; ++i) {
        yyadvance();
        std::int32_t ignored = 0;
        if (const int e = dirReadAbsolute(&ignored)) return e;
    }
    if (!g_passState.functionOpen) return g_debug.functionSeen ? 28 : 18;
    closeBlocks();
    DebugRecord* r = g_debug.function;
    r->endAddress = location();
    r->endLine = line;
    g_passState.functionOpen = false;
    g_debug.function = nullptr;
    // The object's function entries need the function's own symbol.
    const SymbolRecord* s = r->symbol;
    if (pass2() && s->kind != kKindAbsolute && s->kind != kKindRelocatable) {
        asmError(kErrSymbolNotDefined, s->name);
        return -1;
    }
    return 0;
}

int dirDebugBlock(DirStatement&) {
    enterPass();
    yyadvance();
    std::uint32_t line = 0;
    if (const int e = optionalLine(&line)) return e;
    if (!g_passState.functionOpen) return kErrInstructionIllegalOpenCode;
    DebugRecord* r = takeRecord(kDebugBlock);
    if (!r) return kErrUnbalancedBlockDefinitionHeader;
    attach(scope(), r);
    r->storageClass = kDebugClassBlock;
    r->startAddress = location();
    r->startLine = line;
    r->section = g_currentSection;
    g_debug.block = r;
    return 0;
}

int dirEndblock(DirStatement&) {
    enterPass();
    yyadvance();
    std::uint32_t line = 0;
    if (const int e = optionalLine(&line)) return e;
    if (!g_passState.functionOpen) return kErrInstructionIllegalOpenCode;
    DebugRecord* r = g_debug.block;
    if (!r) return kErrUnbalancedBlockDefinitionTrailer;
    r->endAddress = location();
    r->endLine = line;
    g_debug.block = r->block == g_debug.function ? nullptr : r->block;
    return 0;
}

int dirDebugTag(DirStatement& st) {
    enterPass();
    std::int16_t code = 0;
    const char* name = nameOperand(&code);
    if (!name) return kErrInvalidOperand;
    std::int32_t size = 0;
    if (yytoken == tokComma) {
        yyadvance();
        if (const int e = dirReadAbsolute(&size)) return e;
    }
    if (g_passState.tagOpen) return kErrTagDefinitionsCannotNested;
    DebugRecord* r = takeRecord(kDebugTag);
    if (!r) return 0;
    const bool structure = st.row->number == kDirStag, isUnion = st.row->number == kDirUtag;
    r->name = name;
    r->size = static_cast<std::uint32_t>(size);
    r->storageClass = structure ? 10 : isUnion ? 12 : 15;
    r->type = structure ? 7 : isUnion ? 8 : 9;
    g_passState.tagOpen = true;
    g_debug.tag = r;
    if (g_passState.functionOpen) {
        attach(scope(), r);
        return 0;
    }
    SymbolRecord* s = symLookupOrCreate(SymbolKey{kSpaceTag, name});
    if (s->flags & dirDefinedThisPass()) {
        asmError(kErrLabelAlreadyDefined, name);
        return -1;
    }
    s->flags |= dirDefinedThisPass();
    s->kind = kKindAbsolute;
    s->valueType = kTypeInteger;
    s->binding = kBindTag;
    s->bindingClass = r->storageClass;
    s->debugRecord = r;
    r->symbol = s;
    return 0;
}

int dirMember(DirStatement&) {
    enterPass();
    if (!g_passState.tagOpen) return kErrInstructionIllegalOpenCode;
    std::int16_t code = 0;
    const char* name = nameOperand(&code);
    if (!name) return kErrInvalidOperand;
    Description d;
    const int error = readDescription(&d, true);
    DebugRecord* r = takeRecord(kDebugMember);
    if (!r) return error;
    describe(r, name, d);
    attach(g_debug.tag, r);
    return error;
}

int dirEos(DirStatement&) {
    enterPass();
    yyadvance();
    if (!g_passState.tagOpen) return kErrUnbalancedTagDefinitionTrailer;
    DebugRecord* tag = g_debug.tag;
    g_passState.tagOpen = false;
    g_debug.tag = nullptr;
    DebugRecord* r = takeRecord(kDebugEndTag);
    if (!r) return 0;
    r->name = ".eos";
    r->storageClass = kDebugClassEndOfStruct;
    r->size = tag->size;
    r->value = static_cast<std::int32_t>(tag->size);
    attach(tag, r);
    return 0;
}
