/*
 * Turns debug records into symbol-table entries at fixed points while the table is being built.
 * omfDebugFileLevel starts a run by clearing the shared lists and writing the file-level tags.
 * omfDebugDescribe and omfDebugAfterSymbol must enclose the adding of one symbol, with no other
 * entry added in between, and omfDebugRemaining picks up described symbols still without an entry.
 * Tag indexes and line offsets that are not known yet are queued in two file-level lists, from
 * which omfDebugFinish patches the finished entries.
 */
#include "qasm/core/output/coffdebug.h"

#include <vector>

#include "qasm/core/symbols/debuginfo.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

// The object builder resets symbol indexes to the same value, and omfDebugRemaining tests for it
// here, so the two constants must stay equal.
constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr std::uint8_t kClassStatic = 3;

// Fields that refer to entries or line numbers not known when an entry is
// made: filled in by omfDebugFinish.
struct TagReference {
    // A position rather than a reference, because adding entries can move the vector's elements.
    // It is not a symbol index either: indexes also count auxiliary entries.
    std::size_t position;  // in OmfObject::symbols
    const DebugRecord* tag;
};
struct LineReference {
    std::size_t position;
    const SymbolRecord* function;
};
// Both lists belong to the object being built and outlive each call, so positions of an earlier
// object would patch the wrong entries if omfDebugFileLevel did not clear them.
std::vector<TagReference> g_tagReferences;
std::vector<LineReference> g_lineReferences;

std::int16_t sectionNumberOf(const SectionRecord* s) {
    return s && s->number > 0 ? static_cast<std::int16_t>(s->number) : coff::kSectionAbsoluteSymbol;
}

// Locations in an absolute section, or with no section, are used as they are; others count from
// the section's origin. Location 0x10 with origin 0x200 gives 0x210.
std::uint32_t addressIn(const SectionRecord* s, std::uint32_t location) {
    return !s || s->kind == kSectionAbsolute ? location : location + s->origin;
}

bool describesSymbol(const DebugRecord* r) {
    return r->recordKind == kDebugSymbol || r->recordKind == kDebugFunction;
}

struct Entry {
    std::string name;
    std::uint32_t value = 0;
    std::int16_t section = coff::kSectionDebug;
    std::uint32_t type = 0;
    std::uint8_t storageClass = 0;
    coff::CoffAuxEntry aux{};
};

// Adds an entry with its one auxiliary entry; returns its position.
std::size_t add(OmfObject& o, const Entry& in, std::uint32_t* index = nullptr) {
    OmfSymbolEntry e;
    e.name = in.name;
    e.symbol.name = omfSymbolName(o, in.name);
    e.symbol.value = in.value;
    e.symbol.sectionNumber = in.section;
    e.symbol.type = static_cast<std::uint16_t>(in.type);
    e.symbol.storageClass = in.storageClass;
    e.aux.push_back(in.aux);
    // Read before omfAddSymbol appends, so it is the position of the new entry.
    const std::size_t position = o.symbols.size();
    const std::uint32_t i = omfAddSymbol(o, std::move(e));
    if (index) *index = i;
    return position;
}

coff::CoffAuxEntry& auxAt(OmfObject& o, std::size_t position) { return o.symbols[position].aux.front(); }

// Auxiliary entry of a variable, member or other described symbol; its tag
// index is filled in at the end.
coff::CoffAuxEntry variableAux(const DebugRecord* r, std::size_t position) {
    // `position` must be where the entry is going to stand, so callers pass symbols.size() just
    // before they add it.
    coff::CoffAuxEntry aux;
    aux.setU32(4, r->size);
    for (int i = 0; i < kDebugDimensions; ++i) aux.setU16(8 + 2 * static_cast<std::size_t>(i), r->dimensions[i]);
    // The entry's own type field holds 16 bits, so the upper half goes here: type 0x00030024
    // leaves 0x0024 in the entry and 0x0003 in this field.
    aux.setU16(16, static_cast<std::uint16_t>(r->type >> 16));
    if (r->tag) g_tagReferences.push_back({position, r->tag});
    return aux;
}

coff::CoffAuxEntry lineAux(std::uint32_t line) {
    coff::CoffAuxEntry aux;
    aux.setU16(4, static_cast<std::uint16_t>(line));
    return aux;
}

// The tag comes first and its index is kept in the record, because the `.eos` entry points back to
// it and queued references read it at the end.
void writeTag(OmfObject& o, DebugRecord* t) {
    Entry tag{t->name, 0, coff::kSectionDebug, t->type, t->storageClass};
    tag.aux.setU32(4, t->size);
    const std::size_t tagPosition = add(o, tag, &t->objIndex);
    for (DebugRecord* m = t->members; m; m = m->next) {
        if (m->recordKind == kDebugMember) {
            Entry e{m->name, static_cast<std::uint32_t>(m->value), coff::kSectionAbsoluteSymbol, m->type, m->storageClass};
            e.aux = variableAux(m, o.symbols.size());
            add(o, e, &m->objIndex);
        } else if (m->recordKind == kDebugEndTag) {
            Entry e{".eos", m->size, coff::kSectionDebug, 0, kDebugClassEndOfStruct};
            e.aux.setU32(0, t->objIndex);
            e.aux.setU32(4, m->size);
            add(o, e, &m->objIndex);
            // The end entry takes two indexes, its own and its auxiliary entry's, so this is the
            // first index past the tag: `.eos` at 14 gives 16.
            auxAt(o, tagPosition).setU32(12, m->objIndex + 2);
        }
    }
}

void writeVariable(OmfObject& o, DebugRecord* r) {
    // A static variable stands at its symbol's place in its section.
    const bool placed = r->storageClass == kClassStatic && r->section && r->section->number > 0;
    // A static variable without a numbered section, and a variable of another class, gets the
    // absolute section number with its recorded value.
    Entry e{r->name, static_cast<std::uint32_t>(r->value),
            placed ? static_cast<std::int16_t>(r->section->number) : coff::kSectionAbsoluteSymbol, r->type,
            r->storageClass};
    e.aux = variableAux(r, o.symbols.size());
    add(o, e, &r->objIndex);
}

void writeScope(OmfObject& o, const DebugRecord* scope, const SectionRecord* section);

// Nested blocks come back here through writeScope, so their entries fall between this block's
// `.bb` and `.eb`.
void writeBlock(OmfObject& o, DebugRecord* b, const SectionRecord* section) {
    Entry start{".bb", addressIn(section, b->startAddress), sectionNumberOf(section), 0, kDebugClassBlock,
                lineAux(b->startLine)};
    const std::size_t startPosition = add(o, start, &b->objIndex);
    writeScope(o, b, section);
    std::uint32_t endIndex = 0;
    add(o, Entry{".eb", addressIn(section, b->endAddress), sectionNumberOf(section), 0, kDebugClassBlock, lineAux(b->endLine)},
        &endIndex);
    // Lets a reader skip the block. With `.bb` at 10, one variable at 12 and `.eb` at 14, the
    // stored index is 16.
    auxAt(o, startPosition).setU32(12, endIndex + 2);
}

// A function's or block's tags, then its variables, then its blocks.
void writeScope(OmfObject& o, const DebugRecord* scope, const SectionRecord* section) {
    // Three passes over one list group the entries by kind, whatever order the members were
    // recorded in; within a kind, list order is kept.
    for (DebugRecord* r = scope->members; r; r = r->next)
        if (r->recordKind == kDebugTag) writeTag(o, r);
    for (DebugRecord* r = scope->members; r; r = r->next)
        if (r->recordKind == kDebugSymbol) writeVariable(o, r);
    for (DebugRecord* r = scope->members; r; r = r->next)
        if (r->recordKind == kDebugBlock) writeBlock(o, r, section);
}

// File offset of the start entry that `.func` made for a function.
std::uint32_t firstLineOffset(const OmfObject& o, const SymbolRecord* function) {
    for (const SectionRecord* s : o.sections)
        for (const LineNumberEntry* e = s->lines; e; e = e->next)
            if (e->function == function) return e->fileOffset;
    // A function without a line entry gets offset 0.
    return 0;
}

// The record must point back to the symbol, and the symbol must be defined, before function bounds
// are written for it.
bool isFunction(const SymbolRecord* y) {
    const DebugRecord* r = y->debugRecord;
    return r && r->recordKind == kDebugFunction && r->symbol == y &&
           (y->kind == kKindAbsolute || y->kind == kKindRelocatable);
}

}  // namespace

std::string omfDebugFileName(const std::string& sourceBaseName) {
    const char* name = dbgFileName();
    return name ? std::string(name) : sourceBaseName;
}

void omfDebugFileLevel(OmfObject& o) {
    g_tagReferences.clear();
    g_lineReferences.clear();
    // Which described symbols get an entry is known only once every other
    // entry is made.
    for (DebugRecord* r = dbgRecords(); r; r = r->sequenceNext)
        if (describesSymbol(r) && !r->block && r->symbol && r->symbol->debugRecord == r) r->symbol->objIndex = kNoIndex;
    for (DebugRecord* r = dbgRecords(); r; r = r->sequenceNext)
        if (r->recordKind == kDebugTag && !r->block) writeTag(o, r);
}

void omfDebugDescribe(OmfObject& o, const SymbolRecord* y, OmfSymbolEntry& e) {
    const DebugRecord* r = y->debugRecord;
    if (!r || !describesSymbol(r)) return;
    e.symbol.type = static_cast<std::uint16_t>(r->type);
    // The caller adds `e` right after this call, so the present size is its position.
    const std::size_t position = o.symbols.size();
    if (!isFunction(y)) {
        e.aux.push_back(variableAux(r, position));
        return;
    }
    coff::CoffAuxEntry aux;
    // The size covers start to end: 0x40 to 0x58 gives 0x18.
    aux.setU32(4, r->endAddress - r->startAddress);
    if (r->tag) g_tagReferences.push_back({position, r->tag});
    e.aux.push_back(aux);
}

void omfDebugAfterSymbol(OmfObject& o, const SymbolRecord* y) {
    DebugRecord* r = y->debugRecord;
    if (!r || !describesSymbol(r)) return;
    r->objIndex = y->objIndex;
    if (!isFunction(y)) return;
    // Holds only because the function's entry was the last one added; it must be read before `.bf`
    // goes in.
    const std::size_t functionPosition = o.symbols.size() - 1;
    const SectionRecord* section = r->section;
    const std::size_t beginPosition =
        add(o, Entry{".bf", addressIn(section, r->startAddress), sectionNumberOf(section), 0, coff::kClassFunction,
                     lineAux(r->startLine)});
    writeScope(o, r, section);
    std::uint32_t endIndex = 0;
    add(o, Entry{".ef", addressIn(section, r->endAddress), sectionNumberOf(section), 0, coff::kClassFunction, lineAux(r->endLine)},
        &endIndex);
    auxAt(o, beginPosition).setU32(12, endIndex + 2);
    // The function entry and `.bf` both point past `.ef`. The function already has an auxiliary
    // entry to patch, since omfDebugDescribe gave it one.
    auxAt(o, functionPosition).setU32(12, endIndex + 2);
    g_lineReferences.push_back({functionPosition, y});
}

void omfDebugRemaining(OmfObject& o) {
    for (DebugRecord* r = dbgRecords(); r; r = r->sequenceNext) {
        SymbolRecord* s = r->symbol;
        // Variables of blocks are left to writeScope, and a record its symbol no longer points to
        // is passed over. Setting objIndex below keeps a symbol from being written twice.
        if (!describesSymbol(r) || r->block || !s || s->debugRecord != r || s->objIndex != kNoIndex) continue;
        Entry e{r->name, static_cast<std::uint32_t>(r->value), coff::kSectionAbsoluteSymbol, r->type, r->storageClass};
        if (s->kind == kKindAbsolute) {
            // For a defined symbol its own value replaces the one in the debug record.
            e.value = static_cast<std::uint32_t>(s->value.i);
        } else if (s->kind == kKindRelocatable && s->section && s->section->number > 0) {
            e.value = addressIn(s->section, static_cast<std::uint32_t>(s->value.i));
            e.section = static_cast<std::int16_t>(s->section->number);
        }
        e.aux = variableAux(r, o.symbols.size());
        add(o, e, &r->objIndex);
        s->objIndex = r->objIndex;
    }
}

// Must follow both the last added entry and the assignment of file offsets: a tag may be written
// after the variable that uses it.
void omfDebugFinish(OmfObject& o) {
    for (const TagReference& t : g_tagReferences) auxAt(o, t.position).setU32(0, t.tag->objIndex);
    for (const LineReference& l : g_lineReferences) auxAt(o, l.position).setU32(8, firstLineOffset(o, l.function));
}
