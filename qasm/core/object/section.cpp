#include "qasm/core/object/section.h"

#include <strings.h>

#include <cstring>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/descriptor/descriptor.h"
#include "names/nametable.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/target/target.h"

SectionRecord* g_currentSection = nullptr;
OmfState g_omf;
bool g_omfUseTargetSections = false;
void (*g_omfOptimiseBranches)() = nullptr;

SectionRecord* omfSections() { return g_omf.sections; }
SectionRecord* omfLastPredefined() { return g_omf.lastPredefined; }
BranchSite* omfBranchSites() { return g_omf.sites; }
XRefPair* omfXRefPairs() { return g_omf.xrefs; }
void omfSetTimeStamp(std::uint32_t seconds) { g_omf.timeStamp = seconds; }
std::uint32_t omfTimeStamp() { return g_omf.timeStamp; }

void sectPassStart(int pass) {
    g_omfAccum = OmfAccumulation{};
    omfClearLastRelocations();
    if (pass == 1) {
        const std::uint32_t stamp = g_omf.timeStamp;
        g_omf = OmfState{};
        g_omf.timeStamp = stamp;
        g_omf.xrefTail = &g_omf.xrefs;
        g_currentSection = nullptr;
        if (g_omfUseTargetSections) {
            omfCreateTargetSections();
        } else {
            // A stand-in section, named outside the symbol table.
            auto* s = static_cast<SymbolRecord*>(allocateZero(sizeof(SymbolRecord), 0));
            s->name = nameIntern(".text");
            SectionRecord* text = omfCreateSection(8, kSectionOrdinary, s, 0, 0);
            g_currentSection = text;
        }
        return;
    }
    if (!g_omf.prepared) omfPreparePass2();
}

extern "C" SectionRecord* omfCreateSection(std::uint8_t spaceClass, std::uint8_t kind, SymbolRecord* symbol,
                                           std::uint32_t origin, std::int32_t alignExponent) {
    auto* s = static_cast<SectionRecord*>(allocateZero(sizeof(SectionRecord), 0));
    s->name = symbol ? symbol->name : nameIntern("");
    s->symbol = symbol;
    s->spaceClass = spaceClass;
    s->attribute = spaceClass;
    s->kind = kind;
    s->unitWidth = 1;
    s->origin = origin;
    s->location = origin;
    s->imageBase = origin;
    s->moduleType = g_descriptor.moduleType;
    if (alignExponent >= 32 || alignExponent < 0) asmError(kErrInvalidOperand);
    s->alignExponent = static_cast<std::int8_t>(alignExponent);
    if (symbol) {
        if (symbol->bindingClass != 2) symbol->bindingClass = 3;
        symbol->section = s;
        if (symbol->kind == kKindUndefined) symbol->kind = kKindRelocatable;
        symbol->flags |= kSymDefined1;
    }
    s->next = g_omf.sections;
    g_omf.sections = s;
    return s;
}

SectionRecord* omfCreateSectionFromTemplate(const SectionTemplateRow& row) {
    SymbolRecord* sym = symLookupOrCreate(SymbolKey{kSpaceOrdinary, nameIntern(row.name)});
    SectionRecord* s = omfCreateSection(row.spaceClass, row.kind, sym, row.origin, 0);
    s->unitWidth = row.unitWidth ? row.unitWidth : 1;
    s->moduleType = static_cast<std::int32_t>(row.moduleType);
    s->flags |= kSectPredefined;
    if (row.fixed) s->flags |= kSectAligned;
    g_omf.lastPredefined = s;
    g_currentSection = s;
    return s;
}

extern "C" void omfCreateTargetSections() {
    if (g_asm.pass >= 2) return;
    const SectionSet set = asmPredefinedSections();
    for (int i = 0; i < set.count; ++i) omfCreateSectionFromTemplate(set.rows[i]);
}

extern "C" SectionRecord* omfFindSection(const char* name, std::int32_t mark) {
    for (SectionRecord* s = g_omf.sections; s; s = s->next)
        if (strcasecmp(s->name, name) == 0) {
            if (mark) s->flags |= kSectUsed;
            return s;
        }
    return nullptr;
}
