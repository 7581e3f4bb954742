#include "qasm/core/object/section.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/descriptor/descriptor.h"
#include "names/nametable.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/target/target.h"

OmfState g_omf;
OmfLimits g_omfLimits;
bool g_omfUseTargetSections = false;
OmfListingHooks g_omfListing;

namespace {

// Sections by the lower-case spelling of their name, the first in list order:
// a source of many sections finds each in constant time. Rebuilt after the
// list changed other than by a new section at its head.
std::unordered_map<std::string, SectionRecord*> g_sectionIndex;
bool g_sectionIndexValid = false;

std::string sectionKey(const char* name) {
    std::string key(name ? name : "");
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Pass 1: the sections made so far that the object will surely hold (a
// predefined one not used yet may still be dropped).
std::uint32_t sectionsKept() {
    std::uint32_t kept = 0;
    for (const SectionRecord* s = g_omf.sections; s; s = s->next)
        if (!(s->flags & kSectPredefined) || (s->flags & kSectUsed) || s->hasSymbols) ++kept;
    return kept;
}

// A new section in pass 1 that the object file could not number ends the
// run at its statement. The list is walked only once the plain count is over.
void checkSectionLimit() {
    if (g_asm.pass >= 2 || !omfObjectLimitsApply()) return;
    if (g_omf.sectionCount + 1 <= g_omfLimits.sections) return;
    if (sectionsKept() + 1 > g_omfLimits.sections) asmErrorEnd(kErrText, "Too many sections for the object file");
}

}  // namespace

bool omfObjectLimitsApply() { return asmOpt(kOptOutput); }

void omfSectionListChanged() {
    g_sectionIndex.clear();
    g_sectionIndexValid = false;
}

SectionRecord* omfSections() { return g_omf.sections; }
SectionRecord* omfLastPredefined() { return g_omf.lastPredefined; }
BranchSite* omfBranchSites() { return g_omf.sites; }
XRefPair* omfXRefPairs() { return g_omf.xrefs; }
void omfSetTimeStamp(std::uint32_t seconds) { g_omf.timeStamp = seconds; }
std::uint32_t omfTimeStamp() { return g_omf.timeStamp; }

bool omfPass2Prepared() { return g_omf.prepared; }

extern "C" SectionRecord* omfCreateSection(std::uint8_t spaceClass, std::uint8_t kind, SymbolRecord* symbol,
                                           std::uint32_t origin, std::int32_t alignExponent) {
    checkSectionLimit();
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
    ++g_omf.sectionCount;
    if (g_sectionIndexValid) g_sectionIndex[sectionKey(s->name)] = s;  // now the first of its name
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

// A later definition of one is then a second definition in pass 2 as well,
// and a use of one is no forward reference there.
void omfDefineTargetSectionNames() {
    const SectionSet set = asmPredefinedSections();
    for (int i = 0; i < set.count; ++i) {
        SymbolRecord* sym = symLookup(SymbolKey{kSpaceOrdinary, nameIntern(set.rows[i].name)});
        if (symNamesSection(sym)) sym->flags |= kSymDefined2;
    }
}

namespace {
// The sections the object writer keeps for itself: the fragment table, the
// entry address and the call pairs. The linker reads each by its name, so a
// source's section of one of these names would be read as bookkeeping.
const char* const kBookkeepingSections[] = {"$Pad", "$Entry", "$XRef"};
}  // namespace

bool omfRefuseBookkeepingName(const char* name) {
    for (const char* reserved : kBookkeepingSections)
        if (name && strcasecmp(name, reserved) == 0) {
            asmError(kErrText, std::string("Section name '") + name +
                                   "' is reserved: the assembler writes a section of that name for itself");
            return true;
        }
    return false;
}

const char* omfSectionInOtherCase(const char* name) {
    const auto other = [&](const char* candidate) { return strcasecmp(candidate, name) == 0 && std::strcmp(candidate, name) != 0; };
    if (const SectionRecord* s = omfFindSection(name, 0); s && other(s->name)) return s->name;
    const SectionSet set = asmPredefinedSections();
    for (int i = 0; i < set.count; ++i)
        if (other(set.rows[i].name)) return set.rows[i].name;
    return nullptr;
}

bool omfRefuseUnplaceable(const SectionRecord* section) {
    if (!asmOpt(kOptAbsolute) || section->spaceClass != kClassUnassigned) return false;
    const SymbolRecord* sym = section->symbol;
    if (g_asm.pass < 2 || !sym || (sym->flags & kSymDefined2)) return false;
    asmError(kErrText, std::string("Section '") + section->name +
                           "' has no address space: with -a no linker command file assigns one; make it with .define");
    return true;
}

extern "C" SectionRecord* omfFindSection(const char* name, std::int32_t mark) {
    if (!g_sectionIndexValid) {
        g_sectionIndex.clear();
        for (SectionRecord* s = g_omf.sections; s; s = s->next) g_sectionIndex.emplace(sectionKey(s->name), s);
        g_sectionIndexValid = true;
    }
    const auto it = g_sectionIndex.find(sectionKey(name));
    if (it == g_sectionIndex.end()) return nullptr;
    if (mark) it->second->flags |= kSectUsed;
    return it->second;
}
