#include "qasm/core/target/target.h"
#include "qasm/core/state/tablesearch.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/descriptor/descriptor.h"
#include "qasm/core/target/processors.h"
#include "coff/coff.h"
#include "names/nametable.h"

namespace {

// The `.target` operands and the instruction set each selects.
const TargetNameRow kTargetNames[] = {{"DSP", kModuleTypeVelkDsp}, {"Velk", kModuleTypeVelk}};

// Row 0 is the derivative row; rows 1 on are the registry's names in order.
std::vector<TargetRow> g_rows;
std::vector<ExcludedMnemonic> g_excluded;
// Each processor's predefined sections as this run has them: a row's vector
// origin may replace the "$VectorC" origin (in the registry's order).
std::vector<std::vector<SectionTemplateRow>> g_sections;
TargetRow* g_selected = nullptr;

TargetRow* findFrom(std::size_t first, const char* name) {
    for (std::size_t i = first; i < g_rows.size(); ++i)
        if (g_rows[i].name && strcasecmp(g_rows[i].name, name) == 0) return &g_rows[i];
    return nullptr;
}

// The processor of a row's target type; a number no processor has is an
// internal error.
const ProcessorRow& processorOf(const TargetRow* row) {
    const ProcessorRow* p = procOfTargetType(row->targetType);
    if (!p) yyfatali(kFatalInternalAt, "qasm", __LINE__);
    return *p;
}

std::vector<SectionTemplateRow>& sectionsOf(const ProcessorRow& p) {
    return g_sections[static_cast<std::size_t>(&p - procAll().rows)];
}

}  // namespace

void (*g_disableDirectives)(const std::int32_t* numbers) = nullptr;

void asmInitTargets() {
    const ProcessorTable table = procAll();
    std::size_t names = 0, excluded = 0;
    for (int i = 0; i < table.count; ++i) {
        const ProcessorRow& p = table.rows[i];
        std::size_t count = 0;
        for (const char* const* n = p.names; *n; ++n) ++count;
        names += count;
        for (const char* const* m = p.excluded; m && *m; ++m) excluded += count;
    }
    // Sized once: rows and list nodes are pointed at for the whole run.
    g_rows.assign(names + 1, TargetRow{});
    g_excluded.assign(excluded, ExcludedMnemonic{});
    g_sections.clear();
    std::size_t row = 1, nextExcluded = 0;
    for (int i = 0; i < table.count; ++i) {
        const ProcessorRow& p = table.rows[i];
        g_sections.emplace_back(p.sections, p.sections + p.sectionCount);
        for (const char* const* n = p.names; *n; ++n) {
            ExcludedMnemonic* list = nullptr;
            ExcludedMnemonic** tail = &list;
            for (const char* const* m = p.excluded; m && *m; ++m) {
                ExcludedMnemonic* e = &g_excluded[nextExcluded++];
                e->next = nullptr;
                e->mnemonic = *m;
                *tail = e;
                tail = &e->next;
            }
            g_rows[row++] = TargetRow{{p.targetType, p.moduleType(), *n}, p.unavailableDirectives, list, p.vectorOrigin};
        }
    }
    // The derivative row starts as the OrvoN row without a name.
    g_rows[0] = *findFrom(1, kDerivativeStartName);
    g_rows[0].name = "";
    g_selected = nullptr;
}

TargetRow* asmFindTarget(const char* name) { return findFrom(0, name); }
TargetRow* asmFindBuiltinTarget(const char* name) { return findFrom(1, name); }
TargetRow* asmDerivativeRow() { return &g_rows[0]; }
TargetRow* asmSelectedTarget() { return g_selected; }

void asmRememberTarget(TargetRow* row) {
    if (!g_selected) g_selected = row;
}

TargetRow* asmDefaultTarget() { return g_selected ? g_selected : asmFindBuiltinTarget(kDefaultTargetName); }

bool asmTargetConflicts(const TargetRow* row) { return g_selected && g_selected->targetType != row->targetType; }

void asmApplyTargetSettings(TargetRow* row) {
    const ProcessorRow& p = processorOf(row);
    g_descriptor.spaceKeywords = p.spaces;
    g_descriptor.spaceKeywordCount = p.spaceCount;
    g_descriptor.target = row;
    // Only the sets with a "$VectorC" section (DalenA, Mirrix, DalenD) take
    // a row's vector origin.
    if (row->vectorOrigin != 0)
        for (SectionTemplateRow& s : sectionsOf(p))
            if (std::strcmp(s.name, "$VectorC") == 0) s.origin = row->vectorOrigin;
}

void asmMarkTargetSelected(TargetRow* row) { g_selected = row; }

std::uint16_t asmProcessorId() { return g_selected ? processorOf(g_selected).processorId : 0; }

std::uint16_t asmHeaderFlags() {
    if (!g_selected) return 0;
    const ProcessorRow& p = processorOf(g_selected);
    std::uint16_t flags = p.littleEndianRelocs ? kHeaderLittleEndianRelocs : 0;
    // The linker tells OrvoN code from OrvoB's, whose id it carries, by this mark.
    if (p.targetType == kTargetTypeOrvoN) flags |= coff::kFileOrvoNCode;
    return flags;
}

SectionSet asmPredefinedSections() {
    if (!g_selected) return {nullptr, 0};
    const std::vector<SectionTemplateRow>& sections = sectionsOf(processorOf(g_selected));
    return {sections.data(), static_cast<int>(sections.size())};
}

const SpaceKeywordRow* miFindSpaceKeyword(const char* word) {
    const auto* rows = static_cast<const SpaceKeywordRow*>(g_descriptor.spaceKeywords);
    return tableSearch(rows, g_descriptor.spaceKeywordCount,
                       [&](const SpaceKeywordRow& r) { return strcasecmp(word, r.name); });
}

const TargetNameRow* asmFindTargetName(const char* word) {
    for (const TargetNameRow& r : kTargetNames)
        if (strcasecmp(word, r.name) == 0) return &r;
    return nullptr;
}

const SpaceKeywordRow* asmFindSpaceKeywordOfType(std::int32_t targetType, const char* word) {
    const ProcessorRow* p = procOfTargetType(targetType);
    if (!p) return nullptr;
    for (int i = 0; i < p->spaceCount; ++i)
        if (strcasecmp(word, p->spaces[i].name) == 0) return &p->spaces[i];
    return nullptr;
}
