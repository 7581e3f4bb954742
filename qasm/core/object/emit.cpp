// The emitters through which modules and data directives store units, the
// statement accumulation, and the relocation, line-number and
// cross-reference lists.
#include <algorithm>
#include <cstring>
#include <string>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "names/nametable.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

bool listing() { return g_asm.pass >= 2 && asmOpt(kOptListing); }

// A reserve fragment takes no data: pass 1 opens a data fragment at the
// current location, pass 2 finds the image base for it.
SectionRecord* prepare() {
    SectionRecord* s = g_currentSection;
    if (!s) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
    if (g_asm.pass < 2) {
        const Fragment* f = s->currentFragment;
        if (f && (f->flags & kFragReserve)) omfSetLocation(s->location, 0);
    } else if (s->baseStale) {
        s->imageBase = omfImageBase(s, s->location);
        s->baseStale = false;
    }
    return s;
}

// Where `count` units of `width` bytes at the current location go in the
// image; a store outside it means the passes disagree on sizes.
std::uint8_t* imageAt(SectionRecord* s, std::uint32_t count, std::uint32_t width) {
    const std::uint64_t offset = static_cast<std::uint64_t>(s->location) - s->imageBase;
    const std::uint64_t bytes = static_cast<std::uint64_t>(s->size) * s->unitWidth;
    if (s->location < s->imageBase || offset + count > s->size || (offset + count) * width > bytes || !s->image)
        yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
    omfNoteFilled(s, s->location, count);
    return s->image + offset * width;
}

// Units beyond the last location would wrap the location counter: both
// passes drop them alike, and pass 2 reports the range error once per
// statement, as a reservation over the same boundary does.
void reportPastLastLocation() {
    if (g_omfAccum.rangeReportedAt != g_asm.statements) {
        g_omfAccum.rangeReportedAt = g_asm.statements;
        asmError(kErrOperandOutRange);
    }
}

bool fitsAddressSpace(const SectionRecord* s, std::uint32_t units) {
    if (units <= 0xFFFFFFFFu - s->location) return true;
    reportPastLastLocation();
    return false;
}

// The part of `n` units a held machine statement may still emit.
std::uint32_t machineRoom(std::uint32_t n) {
    MachineUnits& m = g_omfAccum.machine;
    if (!m.open) return n;
    m.asked += n;
    if (m.held && n > m.limit - m.emitted) n = m.limit - m.emitted;
    m.emitted += n;
    return n;
}

void store(std::uint8_t* p, std::uint32_t width, std::uint32_t value) {
    for (std::uint32_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One emitter for all widths: `values` (null for a single `value`) holds
// `count` units of `width` bytes.
template <typename T>
void emit(std::uint32_t width, std::int32_t count, const T* values, std::uint32_t single) {
    if (count <= 0) return;
    SectionRecord* s = prepare();
    std::uint32_t n = static_cast<std::uint32_t>(count);
    if (!fitsAddressSpace(s, n)) return;
    n = machineRoom(n);
    if (n == 0) return;
    if (g_asm.pass < 2) {
        s->size += n;
        s->flags |= kSectUsed;
    } else {
        std::uint8_t* p = imageAt(s, n, width);
        for (std::uint32_t i = 0; i < n; ++i) store(p + i * width, width, values ? values[i] : single);
        if (listing() && !g_omfAccum.accumulating) {
            if (!values && g_omfListing.objectUnit)
                g_omfListing.objectUnit(s->location, width, single & (width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1));
            else if (values && g_omfListing.objectRange)
                g_omfListing.objectRange(s->location, width, static_cast<std::int32_t>(n), p);
        }
    }
    if (g_omfAccum.accumulating) g_omfAccum.count += n;
    s->location += n;
}

// Returns the entry now in front of r (null when r heads the list).
RelocationEntry* insertRelocation(SectionRecord* s, RelocationEntry* r) {
    // Entries mostly arrive in rising address order: try behind the tail first.
    RelocationEntry* prev = nullptr;
    if (s->relocationsTail && s->relocationsTail->address <= r->address) prev = s->relocationsTail;
    RelocationEntry** p = prev ? &prev->next : &s->relocations;
    while (*p && (*p)->address <= r->address) {
        prev = *p;
        p = &(*p)->next;
    }
    r->next = *p;
    *p = r;
    if (!r->next) s->relocationsTail = r;
    return prev;
}

// `hint` is the entry believed to be in front of r; the list is walked only
// when it is not.
void unlinkRelocation(SectionRecord* s, RelocationEntry* r, RelocationEntry* hint) {
    RelocationEntry* prev = hint && hint->next == r ? hint : nullptr;
    if (!prev && s->relocations != r) {
        for (prev = s->relocations; prev && prev->next != r; prev = prev->next) {
        }
        if (!prev) return;
    }
    (prev ? prev->next : s->relocations) = r->next;
    if (s->relocationsTail == r) s->relocationsTail = prev;
}

// Where the statement's last two entries went, beside g_omf.lastRelocations,
// so that moving them costs no walk through every list.
struct QueuedPlace {
    const RelocationEntry* entry;
    SectionRecord* section;
    RelocationEntry* before;
};
QueuedPlace g_queuedPlaces[2];

SectionRecord* sectionOfRelocation(const RelocationEntry* r) {
    for (SectionRecord* s = g_omf.sections; s; s = s->next)
        for (RelocationEntry* e = s->relocations; e; e = e->next)
            if (e == r) return s;
    return nullptr;
}

LineNumberEntry* newLine(std::uint32_t line, std::uint32_t address, SymbolRecord* function, const char* file = nullptr) {
    auto* e = static_cast<LineNumberEntry*>(allocateZero(sizeof(LineNumberEntry), 0));
    e->line = line;
    e->address = address;
    e->function = function;
    e->file = file;
    return e;
}

// Pass 2: whether the section's list may take `more` entries besides its
// `count`; the first entry that the object file could not count is reported
// at its statement, once per section and list, and none is made after it.
bool roomFor(const SectionRecord* s, std::uint32_t count, std::uint32_t more, bool& reported, const char* what) {
    if (!omfObjectLimitsApply() || count + more <= g_omfLimits.perSection) return !reported;
    if (!reported) asmError(kErrText, std::string("Too many ") + what + " in section '" + s->name + "'");
    reported = true;
    return false;
}

bool roomForLines(SectionRecord* s, std::uint32_t more) {
    return roomFor(s, s->lineCount, more, s->linesOver, "line-number entries");
}

void appendLine(SectionRecord* s, LineNumberEntry* e) {
    if (s->linesTail)
        s->linesTail->next = e;
    else
        s->lines = e;
    s->linesTail = e;
    ++s->lineCount;
}

std::uint32_t currentLine() { return g_asm.source ? static_cast<std::uint32_t>(g_asm.source->line) : 0; }

// The include file the current line is read from (a macro expansion reads
// under its calling file's record), or null for the main source.
const char* currentIncludeFile() {
    const SourceRecord* r = g_asm.source;
    if (!r || !r->path) return nullptr;
    const SourceRecord* main = r;
    while (main->prev) main = main->prev;
    return r->path == main->path || (main->path && std::strcmp(r->path, main->path) == 0) ? nullptr : r->path;
}

}  // namespace

void omfRepeatUnits(std::uint32_t units, std::uint32_t times) {
    if (units == 0 || times == 0) return;
    SectionRecord* s = prepare();
    const std::uint64_t room = 0xFFFFFFFFu - s->location;
    const std::uint32_t copies = static_cast<std::uint32_t>(std::min<std::uint64_t>(times, room / units));
    if (copies < times) reportPastLastLocation();
    if (copies == 0) return;
    const std::uint32_t n = units * copies;
    if (g_asm.pass < 2) {
        s->size += n;
        s->flags |= kSectUsed;
    } else {
        const std::uint32_t width = s->unitWidth == 2 || s->unitWidth == 4 ? s->unitWidth : 1;
        if (s->location - s->imageBase < units) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
        std::uint8_t* p = imageAt(s, n, width);
        const std::uint8_t* pattern = p - static_cast<std::size_t>(units) * width;
        // Each copy doubles the stretch that holds whole patterns.
        const std::size_t total = static_cast<std::size_t>(n) * width;
        for (std::size_t done = 0; done < total;) {
            const std::size_t chunk = std::min(static_cast<std::size_t>(p - pattern) + done, total - done);
            std::memcpy(p + done, pattern, chunk);
            done += chunk;
        }
        if (listing() && !g_omfAccum.accumulating && g_omfListing.objectRange)
            g_omfListing.objectRange(s->location, width, static_cast<std::int32_t>(n), p);
    }
    if (g_omfAccum.accumulating) g_omfAccum.count += n;
    s->location += n;
}

extern "C" void omfAccumBegin() {
    SectionRecord* s = g_currentSection;
    g_omfAccum.accumulating = true;
    g_omfAccum.count = 0;
    g_omfAccum.start = s ? s->location : 0;
    if (s) s->flags |= kSectUsed;
}

void omfFillMachineUnits() {
    const MachineUnits& m = g_omfAccum.machine;
    if (!m.open || !m.held || m.emitted >= m.limit || !g_currentSection) return;
    const std::uint32_t missing = m.limit - m.emitted;
    switch (g_currentSection->unitWidth) {
    case 2: emit<std::uint16_t>(2, static_cast<std::int32_t>(missing), nullptr, 0); break;
    case 4: emit<std::uint32_t>(4, static_cast<std::int32_t>(missing), nullptr, 0); break;
    default: emit<std::uint8_t>(1, static_cast<std::int32_t>(missing), nullptr, 0); break;
    }
}

extern "C" void omfAccumEnd() {
    // The statement's code is complete here, before a module moves the
    // location on (DalenC's delayed instructions).
    if (g_omfAccum.machine.emitted < g_omfAccum.machine.limit) omfFillMachineUnits();
    SectionRecord* s = g_currentSection;
    if (listing() && s && g_omfAccum.count && g_omfListing.objectRange && s->image) {
        const std::uint32_t offset = g_omfAccum.start - s->imageBase;
        if (offset + g_omfAccum.count <= s->size)
            g_omfListing.objectRange(g_omfAccum.start, s->unitWidth, static_cast<std::int32_t>(g_omfAccum.count),
                                     s->image + static_cast<std::size_t>(offset) * s->unitWidth);
    }
    g_omfAccum.accumulating = false;
    g_omfAccum.count = 0;
}

extern "C" void omfEmitByte(std::int32_t value) { emit<std::uint8_t>(1, 1, nullptr, static_cast<std::uint32_t>(value)); }
extern "C" void omfEmitBytes(std::int32_t count, const std::uint8_t* bytes) {
    emit<std::uint8_t>(1, count, g_asm.pass < 2 ? nullptr : bytes, 0);
}
extern "C" void omfEmitWord(std::int32_t value) { emit<std::uint16_t>(2, 1, nullptr, static_cast<std::uint32_t>(value)); }
extern "C" void omfEmitWords(std::int32_t count, const std::uint16_t* words) {
    emit<std::uint16_t>(2, count, g_asm.pass < 2 ? nullptr : words, 0);
}
extern "C" void omfEmitLong(std::int32_t value) { emit<std::uint32_t>(4, 1, nullptr, static_cast<std::uint32_t>(value)); }
extern "C" void omfEmitLongs(std::int32_t count, const std::uint32_t* longs) {
    emit<std::uint32_t>(4, count, g_asm.pass < 2 ? nullptr : longs, 0);
}

void omfClearLastRelocations() {
    g_omf.lastRelocations[0] = g_omf.lastRelocations[1] = nullptr;
    g_queuedPlaces[0] = g_queuedPlaces[1] = QueuedPlace{};
}

extern "C" void omfQueueRelocation(std::int32_t operation, std::int32_t widthBits, SymbolRecord* symbol,
                                   std::uint32_t value) {
    SectionRecord* s = g_currentSection;
    // The lists are built once, in pass 2, when every address is final.
    if (g_asm.pass < 2 || !s || s->spaceClass == 0) return;
    if (widthBits < 1 || widthBits > 32 || operation < 0 || operation > 255) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
    if (!roomFor(s, s->relocationCount, 1, s->relocationsOver, "relocation entries")) return;
    auto* r = static_cast<RelocationEntry*>(allocateZero(sizeof(RelocationEntry), 0));
    r->operation = static_cast<std::uint8_t>(operation);
    r->widthMinus1 = static_cast<std::uint8_t>(widthBits - 1);
    r->address = s->location + (s->kind == kSectionAbsolute ? 0 : s->origin);
    if (operation == 5) {
        r->value = value;
    } else {
        // References into a section go through the section's symbol; the
        // field holds the offset.
        if (symbol && symbol->section && symbol->section->symbol) symbol = symbol->section->symbol;
        r->symbol = symbol;
    }
    const QueuedPlace place{r, s, insertRelocation(s, r)};
    ++s->relocationCount;
    if (!g_omf.lastRelocations[0]) {
        g_omf.lastRelocations[0] = r;
        g_queuedPlaces[0] = place;
    } else {
        if (g_omf.lastRelocations[1]) {
            g_omf.lastRelocations[0] = g_omf.lastRelocations[1];
            g_queuedPlaces[0] = g_queuedPlaces[1];
        }
        g_omf.lastRelocations[1] = r;
        g_queuedPlaces[1] = place;
    }
}

extern "C" void omfAdjustRLDList(std::int32_t units) {
    // Moved entries are put back in address order, the first slot before the
    // second, so a pair prefix stays in front of its high part.
    for (int i = 0; i < 2; ++i) {
        RelocationEntry* r = g_omf.lastRelocations[i];
        if (!r) continue;
        QueuedPlace& place = g_queuedPlaces[i];
        const bool known = place.entry == r;
        SectionRecord* s = known ? place.section : sectionOfRelocation(r);
        r->address += static_cast<std::uint32_t>(units);
        if (!s) continue;
        unlinkRelocation(s, r, known ? place.before : nullptr);
        place = QueuedPlace{r, s, insertRelocation(s, r)};
    }
}

extern "C" void omfAddLineNo(std::uint32_t address) { omfAddLineNumber(currentLine(), address, currentIncludeFile()); }

void omfAddLineNumber(std::uint32_t line, std::uint32_t address, const char* file) {
    SectionRecord* s = g_currentSection;
    if (g_asm.pass < 2 || !s) return;
    if (!s->lines) {
        if (!roomForLines(s, 2)) return;
        appendLine(s, newLine(0, 0, nullptr));
        appendLine(s, newLine(line, address, nullptr, file));
        return;
    }
    LineNumberEntry* last = s->linesTail;
    if (last->line != 0 && address < last->address) {
        if (!roomForLines(s, 1)) return;
        LineNumberEntry* after = nullptr;
        for (LineNumberEntry* e = s->lines; e; e = e->next)
            if (e->address <= address) after = e;
        LineNumberEntry* e = newLine(line, address, nullptr, file);
        if (after) {
            e->next = after->next;
            after->next = e;
        } else {
            e->next = s->lines;
            s->lines = e;
        }
        ++s->lineCount;
        return;
    }
    if ((line == last->line && file == last->file) || !roomForLines(s, 1)) return;
    appendLine(s, newLine(line, address, nullptr, file));
}

extern "C" void omfAddFunctionLine(SymbolRecord* function) {
    SectionRecord* s = g_currentSection;
    if (g_asm.pass < 2 || !s || !roomForLines(s, 1)) return;
    appendLine(s, newLine(0, 0, function));
}

extern "C" void omfRecordXRef(SymbolRecord* symbol) {
    SectionRecord* x = omfFindSection("$XRef", 1);
    if (!x || !g_currentSection) return;
    if (g_asm.pass < 2) {
        const std::uint32_t units = 8 / (x->unitWidth ? x->unitWidth : 1);
        x->size += units;
        x->location += units;
        return;
    }
    auto* pair = static_cast<XRefPair*>(allocateZero(sizeof(XRefPair), 0));
    pair->sectionSymbol = g_currentSection->symbol;
    pair->symbol = symbol;
    *g_omf.xrefTail = pair;
    g_omf.xrefTail = &pair->next;
}
