/*
 * Keeps the symbols of a run in hash tables, one per symbol space, with a chain of nested tables
 * for scoped names. Pass 1 creates symbols and gives them location, section and binding; pass 2
 * finds the same records and checks that each label comes out where it did before. That works only
 * if both passes open scopes and draw generated labels in the same order, so symPassStart resets
 * the counters and the scope position. symInit must run before anything else here. Names are
 * compared by address, so a key must carry an interned name.
 */
#include "qasm/core/symbols/symbols.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "names/nametable.h"
#include "qasm/core/state/sections.h"

namespace {

// Buckets are keyed by the address of the interned name. A table starts with
// 256 and doubles whenever it holds twice as many symbols as buckets, so
// lookups stay short in sources with very many labels.
constexpr std::uint32_t kInitialBuckets = 256;
// Level of the outermost tables; symScopeBegin counts up from it, so the first nested scope has
// level 4.
constexpr std::int32_t kOuterScope = 3;

// `mask` works as a bit mask only while the bucket count is a power of two, which doubling from
// 256 keeps. `all` links symbols newest first.
struct SymbolTable {
    std::int32_t scopeLevel;
    SymbolTable* parent;
    SymbolRecord** buckets;
    std::uint32_t mask;   // bucket count - 1
    std::uint32_t count;  // symbols in this table
    SymbolRecord* all;
};

// The order in which pass 1 left its scope tables, for pass 2 to take again.
struct ScopeQueueNode {
    ScopeQueueNode* next;
    SymbolTable* table;
};

struct Dependency {
    Dependency* next;
    SymbolRecord* symbol;
    SymbolRecord* other;
};

SymbolTable* g_tables[6];  // spaces 0-4; space 5 shares space 4's table
SymbolTable* g_scope;      // innermost scope table of space 3
std::int32_t g_scopeLevel;
ScopeQueueNode* g_queueHead;
ScopeQueueNode** g_queueTail;
ScopeQueueNode* g_queueNext;  // pass 2's position in the queue
std::int32_t g_localCounter;  // "$$" labels
std::int32_t g_generatedCounter;  // "$L" labels
Dependency* g_dependencies;
SymbolRecord** g_sorted;
std::int32_t g_sortedCount;
// The (symbol, line) pairs that have a reference entry: a repeated reference
// is found without walking the symbol's list, which a repeat block can make
// millions of entries long.
struct ReferencedLine {
    const SymbolRecord* symbol;
    std::int32_t line;
    bool operator==(const ReferencedLine&) const = default;
};
struct ReferencedLineHash {
    std::size_t operator()(const ReferencedLine& r) const {
        // The line goes through an unsigned 32-bit type first, so a negative one is not
        // sign-extended into the upper half.
        return std::hash<const void*>()(r.symbol) ^ (static_cast<std::size_t>(static_cast<std::uint32_t>(r.line)) * 0x9E3779B97F4A7C15ull);
    }
};
std::unordered_set<ReferencedLine, ReferencedLineHash> g_referencedLines;

// Interned names sit 8-byte aligned in the name pool, so the address's low
// bits carry nothing: it is mixed by a multiplier and the top bits are taken.
std::uint32_t bucketOf(const SymbolTable* t, const char* name) {
    const std::uint64_t mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(mixed >> 32) & t->mask;
}

// Relinks the existing records into a new array, so pointers to symbols stay valid. The mask must
// change before the loop, since bucketOf reads it.
void growBuckets(SymbolTable* t) {
    const std::uint32_t oldCount = t->mask + 1;
    SymbolRecord** old = t->buckets;
    t->mask = oldCount * 2 - 1;
    t->buckets = static_cast<SymbolRecord**>(allocateZero(sizeof(SymbolRecord*) * (t->mask + 1), 0));
    for (std::uint32_t i = 0; i < oldCount; ++i)
        for (SymbolRecord* s = old[i]; s;) {
            // Read before bucketNext is overwritten, or the rest of the old chain would be lost.
            SymbolRecord* next = s->bucketNext;
            SymbolRecord*& head = t->buckets[bucketOf(t, s->name)];
            s->bucketNext = head;
            head = s;
            s = next;
        }
}

SymbolTable* newTable(std::int32_t level, SymbolTable* parent) {
    auto* t = static_cast<SymbolTable*>(allocateZero(sizeof(SymbolTable), 0));
    t->scopeLevel = level;
    t->parent = parent;
    // A nested table's list runs on into the symbols the enclosing scopes had when it was made,
    // while its `count` starts at zero and covers its own symbols only.
    t->all = parent ? parent->all : nullptr;
    t->mask = kInitialBuckets - 1;
    t->buckets = static_cast<SymbolRecord**>(allocateZero(sizeof(SymbolRecord*) * kInitialBuckets, 0));
    return t;
}

SymbolTable* tableFor(std::uint32_t space) {
    if (space == kSpaceScoped) return g_scope;
    return g_tables[space == kSpacePublic ? kSpaceOrdinary : space];
}

// Compares addresses, not characters: equal text that was not interned is not found.
SymbolRecord* findIn(SymbolTable* t, const char* name) {
    for (SymbolRecord* s = t->buckets[bucketOf(t, name)]; s; s = s->bucketNext)
        if (s->name == name) return s;
    return nullptr;
}

// The name a local-label key stands for: "$$" defines the next "$$nnnn",
// "$B" refers to the last one, "$F" to the next one.
const char* localLabelName(const char* name, bool define) {
    // With the counter at 3, defining "$$" raises it to 4 and gives "$$0004"; after that "$B"
    // gives "$$0004" and "$F" gives "$$0005", the name the next "$$" will take.
    std::int32_t n = g_localCounter;
    if (std::strcmp(name, "$$") == 0) {
        if (define) n = ++g_localCounter;
    } else if (name[0] == '$' && (name[1] == 'F' || name[1] == 'f') && name[2] == 0) {
        n = g_localCounter + 1;
    } else if (!(name[0] == '$' && (name[1] == 'B' || name[1] == 'b') && name[2] == 0)) {
        return name;  // a generated "$L" label
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "$$%04d", static_cast<int>(n));
    return nameIntern(buf);
}

void addReference(SymbolRecord* s, std::int32_t key) {
    if (!asmOpt(kOptXref) || !g_asm.source) return;
    const std::int32_t line = g_asm.source->line;
    // Only key 1 is limited to one entry per symbol and line; entries with other keys, such as the
    // 0 of a definition, are appended each time.
    if (key == 1 && !g_referencedLines.insert(ReferencedLine{s, line}).second) return;
    auto* r = static_cast<CrossReference*>(allocateZero(sizeof(CrossReference), 0));
    r->line = line;
    r->key = key;
    // Appended, so the list reads in source order.
    (s->references && s->referencesTail ? s->referencesTail->next : s->references) = r;
    s->referencesTail = r;
}

// Labels mostly arrive in rising order, so the list's tail is tried first.
void insertInSection(SectionRecord* sect, SymbolRecord* s) {
    const std::uint32_t value = static_cast<std::uint32_t>(s->value.i);
    SymbolRecord** p = &sect->symbols;
    // Starting at the tail's link makes the usual case an append. Otherwise the walk starts at the
    // head and passes equal values, so labels at one location stay in the order of definition.
    if (sect->symbolsTail && static_cast<std::uint32_t>(sect->symbolsTail->value.i) <= value) p = &sect->symbolsTail->sectionNext;
    while (*p && static_cast<std::uint32_t>((*p)->value.i) <= value) p = &(*p)->sectionNext;
    s->sectionNext = *p;
    *p = s;
    if (!s->sectionNext) sect->symbolsTail = s;
}

SymbolRecord* defineAt(SymbolRecord* s, std::uint32_t space) {
    SectionRecord* sect = g_currentSection;
    const std::uint32_t location = sect ? sect->location : 0;
    // A section's name is its symbol's: a label of that name is a second
    // definition, refused at its own line and leaving the section's symbol
    // as it is.
    if (symNamesSection(s)) {
        if (g_asm.pass >= 2) asmError(kErrLabelAlreadyDefined, s->name);
        return s;
    }
    // Pass 2 changes no value. The first definition is checked against pass 1's location, and a
    // further one is found by the flag set here.
    if (g_asm.pass >= 2) {
        if (s->flags & kSymDefined2)
            asmError(kErrLabelAlreadyDefined, s->name);
        else if (static_cast<std::uint32_t>(s->value.i) != location)
            asmError(kErrPhaseErrorBetweenPasses, static_cast<unsigned>(s->value.i), static_cast<unsigned>(location));
        s->flags |= kSymDefined2;
        return s;
    }
    // A second definition is passed over silently in pass 1, and the first keeps its value; pass 2
    // reports it.
    if (s->flags & kSymDefined1) return s;
    s->flags |= kSymDefined1 | kSymLabel;
    // Must come before `kind` is overwritten below, because an earlier external declaration is
    // what makes the label public here.
    if (s->kind == kKindExternal || space == kSpacePublic || (asmOpt(kOptGlobals) && space == kSpaceOrdinary)) {
        s->binding = kBindPublic;
        s->bindingClass = 2;
    }
    s->kind = sect && sect->kind == kSectionAbsolute ? kKindAbsolute : kKindRelocatable;
    s->valueType = 1;
    s->section = sect;
    s->fragment = sect ? sect->currentFragment : nullptr;
    s->statement = g_asm.statements;
    s->value.raw = 0;
    s->value.i = static_cast<std::int32_t>(location);
    // Covers a debug record attached before the label was defined; symDefineTyped sets the mark
    // itself for a record it makes afterwards.
    if (s->debugRecord) s->hasDebug = 1;
    if (sect) {
        s->sectionAttribute = sect->attribute;
        sect->hasSymbols = true;
        insertInSection(sect, s);
    }
    addReference(s, 0);
    return s;
}

}  // namespace

// Asked first for a scoped name, with true for a definition and false for a reference. When it is
// unset or returns null, the scope tables are used.
SymbolRecord* (*g_symExpansionLocal)(SymbolKey, bool) = nullptr;

void symInit() {
    for (std::uint32_t space = 0; space <= kSpaceOrdinary; ++space) g_tables[space] = newTable(kOuterScope, nullptr);
    g_tables[kSpacePublic] = g_tables[kSpaceOrdinary];
    g_scope = g_tables[kSpaceScoped];
    g_scopeLevel = kOuterScope;
    g_queueHead = nullptr;
    // Points at the head itself while the queue is empty, so the first append in symScopeEnd sets
    // the head without a special case.
    g_queueTail = &g_queueHead;
    g_queueNext = nullptr;
    g_localCounter = g_generatedCounter = 0;
    g_dependencies = nullptr;
    g_sorted = nullptr;
    g_sortedCount = 0;
    g_referencedLines.clear();
}

// Starts a pass with the counters at zero, so the same source yields the same generated names
// again, and with the scope queue at its first node.
void symPassStart() {
    g_localCounter = 0;
    g_generatedCounter = 0;
    g_scopeLevel = kOuterScope;
    g_scope = g_tables[kSpaceScoped];
    g_queueNext = g_queueHead;
}

// A scoped name is looked for from the innermost table outwards; the other spaces have a single
// table. An unknown space gives null.
SymbolRecord* symLookup(SymbolKey key) {
    if (key.space > kSpacePublic) return nullptr;
    for (SymbolTable* t = tableFor(key.space); t; t = key.space == kSpaceScoped ? t->parent : nullptr)
        if (SymbolRecord* s = findIn(t, key.name)) return s;
    return nullptr;
}

SymbolRecord* symLookupOrCreate(SymbolKey key) {
    // A scoped name found in an enclosing scope is returned as it is, so no inner symbol of that
    // name is made.
    if (SymbolRecord* s = symLookup(key)) return s;
    // symScopeBegin only raises the level; the table is made here with the first new name. Two
    // scopes opened without names give a level 5 table whose parent has level 3.
    if (key.space == kSpaceScoped && g_scope->scopeLevel != g_scopeLevel) g_scope = newTable(g_scopeLevel, g_scope);
    SymbolTable* t = tableFor(key.space);
    auto* s = static_cast<SymbolRecord*>(allocateZero(sizeof(SymbolRecord), 0));
    s->name = key.name;
    s->binding = kBindLocal;
    s->kind = kKindUndefined;
    s->scopeLevel = t->scopeLevel;
    // Growing comes before linking, because the bucket index depends on the mask. With 256
    // buckets, the 513th symbol triggers it.
    if (++t->count > 2 * (t->mask + 1)) growBuckets(t);
    s->bucketNext = t->buckets[bucketOf(t, key.name)];
    t->buckets[bucketOf(t, key.name)] = s;
    s->listNext = t->all;
    t->all = s;
    return s;
}

extern "C" SymbolRecord* symLabelDefine(SymbolKey key) {
    if (key.space == kSpaceLocalLabel) key.name = localLabelName(key.name, true);
    SymbolRecord* local = key.space == kSpaceScoped && g_symExpansionLocal ? g_symExpansionLocal(key, true) : nullptr;
    return defineAt(local ? local : symLookupOrCreate(key), key.space);
}

extern "C" SymbolRecord* symLabelRefer(SymbolKey key) {
    if (key.space == kSpaceLocalLabel) key.name = localLabelName(key.name, false);
    SymbolRecord* s = key.space == kSpaceScoped && g_symExpansionLocal ? g_symExpansionLocal(key, false) : nullptr;
    if (!s) s = symLookupOrCreate(key);
    addReference(s, 1);
    if (g_asm.pass < 2) {
        s->flags |= kSymReferenced1;
        // A value taken from a section's name needs the section in the
        // object, used or not.
        if (symNamesSection(s)) s->section->flags |= kSectUsed;
        // A public reference makes the symbol external and counts as its definition, so a label of
        // that name met later in pass 1 returns early from defineAt and leaves it external.
        if (key.space == kSpacePublic) {
            s->kind = kKindExternal;
            s->valueType = 1;
            s->flags |= kSymDefined1;
            s->binding = kBindExternal;
            s->bindingClass = 2;
            s->hasDebug = 0;
            s->value.raw = 0;
        }
    } else {
        s->flags |= kSymReferenced2;
        if (key.space == kSpacePublic) s->flags |= kSymDefined2;
    }
    return s;
}

SymbolRecord* symDefineTyped(SymbolKey key, std::uint16_t debugType, std::uint16_t elementKind) {
    SymbolRecord* s = symLabelDefine(key);
    if (!s || !asmOpt(kOptDebugSym)) return s;
    s->debugType = static_cast<std::uint16_t>(debugType + (elementKind >= 2 ? 0x30 : 0));
    // The record is made once, so pass 2 finds the one from pass 1. It keeps `debugType` as
    // passed, without the addition made to the symbol's own type. Its recordKind stays 0,
    // kDebugTyped, from the cleared allocation.
    if (elementKind >= 2 && !s->debugRecord) {
        auto* d = static_cast<DebugRecord*>(allocateZero(sizeof(DebugRecord), 0));
        d->name = s->name;
        d->symbol = s;
        d->type = debugType;
        d->elementKind = elementKind;
        s->debugRecord = d;
        s->hasDebug = 1;
    }
    return s;
}

// The link must hold both ways: an ordinary label also points to its section, but that section's
// `symbol` is another record.
bool symNamesSection(const SymbolRecord* s) { return s && s->section && s->section->symbol == s; }

bool symExternalPending(const SymbolRecord* s) {
    return g_asm.pass < 2 && s->kind == kKindExternal && !(s->flags & (kSymExternDecl | kSymDefined1));
}

void symAddReference(SymbolRecord* symbol, std::int32_t key) { addReference(symbol, key); }

SymbolRecord* symNewLocalLabel() {
    char buf[32];
    // The first label is "$L000001". The counter is shared with symNextLabelNumber, so a call to
    // either that happens in one pass only would shift the names after it.
    std::snprintf(buf, sizeof buf, "$L%06ld", static_cast<long>(++g_generatedCounter));
    SymbolKey key{kSpaceLocalLabel, nameIntern(buf)};
    return defineAt(symLookupOrCreate(key), kSpaceLocalLabel);
}

std::int32_t symNextLabelNumber() { return ++g_generatedCounter; }

void symScopeBegin() {
    ++g_scopeLevel;
    // In pass 1 the current table stays the enclosing one until a name is created; pass 2 takes
    // the next queued table at once.
    if (g_asm.pass >= 2 && g_queueNext) {
        g_scope = g_queueNext->table;
        g_queueNext = g_queueNext->next;
    }
}

void symScopeEnd() {
    if (g_asm.pass < 2) {
        auto* node = static_cast<ScopeQueueNode*>(allocateZero(sizeof(ScopeQueueNode), 0));
        // Queued even when the scope made no table of its own; the node then holds an enclosing
        // table, so the queue has one node per scope closed.
        node->table = g_scope;
        *g_queueTail = node;
        g_queueTail = &node->next;
    }
    // Steps out only when the table belongs to the level being closed. A scope without names left
    // the enclosing table current, and the outermost has no parent to go to.
    if (g_scope->scopeLevel == g_scopeLevel && g_scope->parent) g_scope = g_scope->parent;
    --g_scopeLevel;
}

void symAddDependency(SymbolRecord* symbol, SymbolRecord* other) {
    // The list is built in pass 1 alone, so pass 2 does not enter the pairs again.
    if (g_asm.pass >= 2) return;
    auto* d = static_cast<Dependency*>(allocate(sizeof(Dependency), 1));
    d->symbol = symbol;
    d->other = other;
    d->next = g_dependencies;
    g_dependencies = d;
}

SymbolRecord** symSortForListing(std::int32_t* count) {
    // Sorted on the first call and kept until symInit, so a symbol created after that call is not
    // in the array.
    if (!g_sorted) {
        std::int32_t n = 0;
        for (SymbolRecord* s = g_tables[kSpaceOrdinary]->all; s; s = s->listNext) ++n;
        g_sorted = static_cast<SymbolRecord**>(allocateArray(n ? n : 1, sizeof(SymbolRecord*), 0));
        n = 0;
        for (SymbolRecord* s = g_tables[kSpaceOrdinary]->all; s; s = s->listNext) g_sorted[n++] = s;
        // Shell sort in place, ignoring case: 10 symbols are sorted with gaps 5, 2 and 1. Names
        // that differ only in case compare equal, and their order is not fixed.
        for (std::int32_t gap = n / 2; gap > 0; gap /= 2)
            for (std::int32_t i = gap; i < n; ++i)
                for (std::int32_t j = i - gap; j >= 0 && strcasecmp(g_sorted[j]->name, g_sorted[j + gap]->name) > 0; j -= gap) {
                    SymbolRecord* t = g_sorted[j];
                    g_sorted[j] = g_sorted[j + gap];
                    g_sorted[j + gap] = t;
                }
        g_sortedCount = n;
    }
    if (count) *count = g_sortedCount;
    return g_sorted;
}

// Has to run in each pass: the first stores the values, the second only marks the symbols defined,
// so that uses in pass 2 find them so. If a name occurs twice in the list, the later entry's value
// stays.
void symEnterDefinitions() {
    for (SymbolDefinition* d = g_asm.definitions; d; d = d->next) {
        SymbolRecord* s = symLookupOrCreate(SymbolKey{kSpaceOrdinary, d->name});
        if (g_asm.pass < 2) {
            s->flags |= kSymDefined1;
            s->kind = kKindAbsolute;
            s->valueType = d->type;
            s->value.raw = 0;
            // The type selects the union member to copy: 9 the floating value, 10 the text, others
            // the integer.
            if (d->type == 9)
                s->value.d = d->value.d;
            else if (d->type == 10)
                s->value.s = d->value.s;
            else
                s->value.i = d->value.i;
        } else {
            s->flags |= kSymDefined2;
        }
    }
}
