#include "qasm/core/target/target.h"
#include "qasm/core/state/tablesearch.h"

#include <strings.h>

#include <cstring>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/state/directive_numbers.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/descriptor/descriptor.h"
#include "names/nametable.h"

namespace {

// Unavailable directive numbers of the built-in rows.
const std::int32_t kOrvoOff[] = {kDirMmregs, kDirRomsize, kDirTarget, kDirVector, 0};
const std::int32_t kVelkOff[] = {kDirMmregs, kDirRomsize, kDirAsect, kDirSblock, kDirTarget, kDirUsect, 0};
const std::int32_t kVelkReOff[] = {kDirBss, kDirData, kDirMmregs, kDirRomsize, kDirText, 0};
const std::int32_t kDalenFOff[] = {kDirBss, kDirData, kDirMmregs, kDirTarget, kDirText, 0};
const std::int32_t kMirrixOff[] = {kDirBss, kDirData, kDirMmregs, kDirAsect, kDirSblock, kDirTarget, kDirUsect, kDirVector, 0};
const std::int32_t kDalenAOff[] = {kDirBss, kDirData, kDirMmregs, kDirAsect, kDirSblock, kDirTarget, kDirUsect, 0};
const std::int32_t kDalenBOff[] = {kDirRomsize, kDirStructIf, kDirTarget, 0};
const std::int32_t kDalenCOff[] = {kDirRomsize, kDirTarget, 0};
const std::int32_t kDalenDOff[] = {kDirBss, kDirData, kDirMmregs, kDirTarget, kDirText, 0};
const std::int32_t kVelkPlusOff[] = {kDirRomsize, kDirAsect, kDirSblock, kDirTarget, kDirUsect, 0};
const std::int32_t kTolqOff[] = {kDirMmregs, kDirRomsize, kDirTarget, kDirVector, 0};

const char* const kVelkExcluded[] = {"btj", "btjnz", "btjz", "ldx", nullptr};
const char* const kVelkPlusExcluded[] = {"wdh", nullptr};

struct BuiltinRow {
    const char* name;
    std::int32_t targetType;
    std::int32_t moduleType;
    const std::int32_t* off;
    const char* const* excluded;
    std::uint32_t vectorOrigin;
};

const BuiltinRow kBuiltin[kTargetRows - 1] = {
    {"OrvoN", 6, 5, kOrvoOff, nullptr, 0},
    {"OrvoI", 6, 5, kOrvoOff, nullptr, 0},
    {"OrvoB", 4, 4, kOrvoOff, nullptr, 0},
    {"OrvoBL", 4, 4, kOrvoOff, nullptr, 0},
    {"OrvoBS", 5, 4, kOrvoOff, nullptr, 0},
    {"OrvoBSL", 5, 4, kOrvoOff, nullptr, 0},
    {"OrvoD", 7, 6, kOrvoOff, nullptr, 0},
    {"OrvoDL", 7, 6, kOrvoOff, nullptr, 0},
    {"OrvoDS", 8, 7, kOrvoOff, nullptr, 0},
    {"OrvoDSL", 8, 7, kOrvoOff, nullptr, 0},
    {"Velk", 0, 1, kVelkOff, kVelkExcluded, 0},
    {"VelkRa", 0, 1, kVelkOff, kVelkExcluded, 0},
    {"VelkRe", 2, 1, kVelkReOff, kVelkExcluded, 0},
    {"DalenF", 9, 8, kDalenFOff, nullptr, 0},
    {"Mirrix", 11, 10, kMirrixOff, nullptr, 4092},
    {"DalenA", 10, 9, kDalenAOff, nullptr, 4092},
    {"PavoJ", 12, 11, kDalenBOff, nullptr, 0},
    {"DalenB", 12, 11, kDalenBOff, nullptr, 0},
    {"DalenC", 13, 12, kDalenCOff, nullptr, 0},
    {"DalenD", 3, 1, kDalenDOff, nullptr, 4092},
    {"Velk+", 1, 2, kVelkPlusOff, kVelkPlusExcluded, 0},
    {"VelkMini", 1, 2, kVelkPlusOff, kVelkPlusExcluded, 0},
    {"Tolq", 14, 13, kTolqOff, nullptr, 0},
};

// Address-space keyword tables, sorted without regard to case.
#define ORVO_SPACES(m) {{"extio", 1, m, 0, 4, 0}, {"intio", 1, m, 0, 2, 0}, {"rom", 1, m, 0, 8, 0}}
const SpaceKeywordRow kOrvo4[] = ORVO_SPACES(4);
const SpaceKeywordRow kOrvo5[] = ORVO_SPACES(5);
const SpaceKeywordRow kOrvo6[] = ORVO_SPACES(6);
const SpaceKeywordRow kOrvo7[] = ORVO_SPACES(7);
#undef ORVO_SPACES
#define DALENB_SPACES(m) {{"data", 2, m, 0, 8, 0}, {"prog", 2, m, 0, 1, 0}}
const SpaceKeywordRow kDalenB11[] = DALENB_SPACES(11);
const SpaceKeywordRow kDalenB12[] = DALENB_SPACES(12);
#undef DALENB_SPACES
const SpaceKeywordRow kTolqSpaces[] = {{"data", 4, 13, 0, 2, 0}, {"prog", 4, 13, 0, 4, 0}};
const SpaceKeywordRow kDalenDSpaces[] = {
    {"bank0", 2, 9, 0, 2, 0},  {"bank1", 2, 9, 0, 4, 0},  {"dsprom", 2, 9, 0, 1, 0}, {"ram0", 2, 9, 0, 2, 0},
    {"ram1", 2, 9, 0, 4, 0},   {"rdata", 1, 1, 0, 32, 0}, {"rfile", 1, 1, 0, 32, 0}, {"rom", 1, 1, 0, 8, 0},
    {"velkrom", 1, 1, 0, 8, 0}, {"xdata", 1, 1, 0, 16, 0}};
const SpaceKeywordRow kDalenFSpaces[] = {{"bank0", 2, 8, 0, 2, 0}, {"bank1", 2, 8, 0, 4, 0}, {"code", 2, 8, 0, 1, 0},
                                         {"data", 2, 8, 0, 8, 0},  {"prog", 2, 8, 0, 1, 0},  {"ram0", 2, 8, 0, 2, 0},
                                         {"ram1", 2, 8, 0, 4, 0}};
#define DALENA_SPACES(m) \
    {{"bank0", 2, m, 0, 2, 0}, {"bank1", 2, m, 0, 4, 0}, {"ram0", 2, m, 0, 2, 0}, {"ram1", 2, m, 0, 4, 0}, {"rom", 2, m, 0, 1, 0}}
const SpaceKeywordRow kDalenA9[] = DALENA_SPACES(9);
const SpaceKeywordRow kDalenA10[] = DALENA_SPACES(10);
#undef DALENA_SPACES
const SpaceKeywordRow kVelkSpaces[] = {{"rdata", 1, 1, 0, 32, 0}, {"rfile", 1, 1, 0, 32, 0}, {"rom", 1, 1, 0, 8, 0}, {"xdata", 1, 1, 0, 16, 0}};
const SpaceKeywordRow kVelkPlusSpaces[] = {{"rdata", 1, 2, 0, 32, 0}, {"rfile", 1, 2, 0, 32, 0}, {"rom", 1, 2, 0, 8, 0}};

// Predefined section sets: name, unit, origin, module type, class, kind.
#define BOOK(name) {name, 2, 0, 0, 128, 7, 0, 0}
#define SECT(name, unit, origin, module, cls) {name, unit, origin, module, cls, 1, 0, 0}
const SectionTemplateRow kVelkSet[] = {
    BOOK("$Pad"), BOOK("$Entry"), BOOK("$XRef"),
    SECT("$Vector80", 1, 0, 1, 8), SECT("$Vector81", 1, 2, 1, 8), SECT("$Vector82", 1, 4, 1, 8), SECT("$Vector83", 1, 6, 1, 8),
    SECT("$Vector84", 1, 8, 1, 8), SECT("$Vector85", 1, 10, 1, 8), SECT("$Vector86", 1, 12, 1, 8),
    SECT(".bss", 1, 0, 1, 32), SECT(".data", 1, 0, 1, 16), SECT(".text", 1, 0, 1, 8),
    SECT("data", 1, 0, 1, 32), SECT("text", 1, 0, 1, 16), SECT("code", 1, 0, 1, 8)};
const SectionTemplateRow kVelkPlusSet[] = {
    BOOK("$Pad"), BOOK("$Entry"),
    SECT("$Vector80", 1, 2, 2, 8), SECT("$Vector81", 1, 4, 2, 8), SECT("$Vector82", 1, 6, 2, 8), SECT("$Vector83", 1, 8, 2, 8),
    SECT("$Vector84", 1, 10, 2, 8), SECT("$Vector85", 1, 12, 2, 8), SECT("$Vector86", 1, 32, 2, 8), SECT("$Vector87", 1, 0, 2, 8),
    SECT(".mmregs", 1, 0, 2, 32), SECT(".bss", 1, 0, 2, 32), SECT(".data", 1, 0, 2, 16), SECT(".text", 1, 0, 2, 8),
    SECT("data", 1, 0, 2, 32), SECT("text", 1, 0, 2, 8), SECT("code", 1, 0, 2, 8)};
SectionTemplateRow g_dalenDSet[] = {
    BOOK("$Pad"), BOOK("$Entry"),
    SECT("bank1_data", 2, 0, 9, 4), SECT("bank0_data", 2, 0, 9, 2), SECT("bank1_bss", 2, 0, 9, 4), SECT("bank0_bss", 2, 0, 9, 2),
    SECT("$VectorC", 2, 4092, 0, 1),
    SECT("$Vector80", 1, 0, 1, 8), SECT("$Vector81", 1, 2, 1, 8), SECT("$Vector82", 1, 4, 1, 8), SECT("$Vector83", 1, 6, 1, 8),
    SECT("$Vector84", 1, 8, 1, 8), SECT("$Vector85", 1, 10, 1, 8), SECT("$Vector86", 1, 12, 1, 8),
    SECT("text", 2, 0, 9, 1), SECT("code", 1, 0, 1, 8)};
#define ORVO_SET(m) \
    {BOOK("$Pad"), BOOK("$Entry"), SECT("INTIO", 1, 0, 0, 2), SECT("EXTIO", 1, 0, 0, 4), SECT("data", 1, 0, m, 8), \
     SECT("text", 1, 0, m, 8), SECT("code", 1, 0, m, 8), SECT(".bss", 1, 0, m, 8), SECT(".data", 1, 0, m, 8), SECT(".text", 1, 0, m, 8)}
const SectionTemplateRow kOrvoBSet[] = ORVO_SET(4);
const SectionTemplateRow kOrvoNSet[] = ORVO_SET(5);
const SectionTemplateRow kOrvoDSet[] = ORVO_SET(6);
#undef ORVO_SET
const SectionTemplateRow kOrvoDSSet[] = {BOOK("$Pad"), BOOK("$Entry"), SECT("INTIO", 1, 0, 0, 2), SECT("EXTIO", 1, 0, 0, 4),
                                         SECT("data", 1, 0, 7, 8), SECT("text", 1, 0, 7, 8), SECT("code", 1, 0, 7, 8)};
SectionTemplateRow g_dalenFSet[] = {BOOK("$Pad"), BOOK("$Entry"), SECT("$VectorR", 2, 1019, 8, 1),
                                    SECT("$VectorA", 2, 65531, 8, 1), SECT(".data", 2, 0, 8, 8), SECT(".text", 2, 0, 8, 1)};
#define DALENA_SET(m) \
    {BOOK("$Pad"), BOOK("$Entry"), BOOK("$XRef"), SECT("bank1_data", 2, 0, m, 4), SECT("bank0_data", 2, 0, m, 2), \
     SECT("bank1_bss", 2, 0, m, 4), SECT("bank0_bss", 2, 0, m, 2), SECT("$VectorC", 2, 4092, m, 1), SECT(".text", 2, 0, m, 1), \
     SECT("text", 2, 0, m, 1), SECT("code", 2, 0, m, 1)}
SectionTemplateRow g_dalenASet[] = DALENA_SET(9);
SectionTemplateRow g_mirrixSet[] = DALENA_SET(10);
#undef DALENA_SET
#define DALENB_SET(m) \
    {BOOK("$Pad"), BOOK("$Entry"), SECT(".vector", 2, 0, m, 1), SECT(".mmregs", 2, 0, m, 8), SECT(".bss", 2, 0, m, 8), \
     SECT(".data", 2, 0, m, 8), SECT(".text", 2, 0, m, 1)}
const SectionTemplateRow kDalenBSet[] = DALENB_SET(11);
const SectionTemplateRow kDalenCSet[] = DALENB_SET(12);
#undef DALENB_SET
const SectionTemplateRow kTolqSet[] = {BOOK("$Pad"), BOOK("$Entry"), SECT(".vector", 4, 0, 13, 4), SECT(".bss", 4, 0, 13, 2),
                                       SECT(".data", 4, 0, 13, 2), SECT(".text", 4, 0, 13, 4)};
#undef BOOK
#undef SECT

template <typename T, int N>
constexpr int countOf(T (&)[N]) {
    return N;
}

struct TypeSettings {
    std::uint16_t processorId;
    bool littleEndianRelocs;
    const SpaceKeywordRow* spaces;
    int spaceCount;
    SectionTemplateRow* set;
    int setCount;
};

#define SETTINGS(id, flag, spaces, set) \
    {id, flag, spaces, countOf(spaces), const_cast<SectionTemplateRow*>(set), countOf(set)}
const TypeSettings kSettings[15] = {
    SETTINGS(0xA3B1, false, kVelkSpaces, kVelkSet),
    SETTINGS(0xA3B4, false, kVelkPlusSpaces, kVelkPlusSet),
    SETTINGS(0xA3B2, false, kVelkSpaces, kVelkSet),
    SETTINGS(0xA3B3, false, kDalenDSpaces, g_dalenDSet),
    SETTINGS(0xA3D1, true, kOrvo4, kOrvoBSet),
    SETTINGS(0xA3D2, true, kOrvo4, kOrvoBSet),
    SETTINGS(0xA3D1, true, kOrvo5, kOrvoNSet),
    SETTINGS(0xA3D3, true, kOrvo6, kOrvoDSet),
    SETTINGS(0xA3D3, true, kOrvo7, kOrvoDSSet),
    SETTINGS(0xA3E1, false, kDalenFSpaces, g_dalenFSet),
    SETTINGS(0xA3E2, false, kDalenA9, g_dalenASet),
    SETTINGS(0xA3E2, false, kDalenA10, g_mirrixSet),
    SETTINGS(0xA3E3, true, kDalenB11, kDalenBSet),
    SETTINGS(0xA3E4, true, kDalenB12, kDalenCSet),
    SETTINGS(0xA3E5, false, kTolqSpaces, kTolqSet),
};
#undef SETTINGS

const TargetNameRow kTargetNames[] = {{"DSP", 3}, {"Velk", 1}};

TargetRow g_rows[kTargetRows];
ExcludedMnemonic g_excluded[16];  // the built-in rows name 14
TargetRow* g_selected = nullptr;

TargetRow* findFrom(int first, const char* name) {
    for (int i = first; i < kTargetRows; ++i)
        if (g_rows[i].name && strcasecmp(g_rows[i].name, name) == 0) return &g_rows[i];
    return nullptr;
}

void setVectorOrigin(SectionTemplateRow* set, int count, const char* name, std::uint32_t origin) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(set[i].name, name) == 0) set[i].origin = origin;
}

const TypeSettings& settingsOf(const TargetRow* row) { return kSettings[row->targetType]; }

}  // namespace

void (*g_disableDirectives)(const std::int32_t* numbers) = nullptr;

void asmInitTargets() {
    int nextExcluded = 0;
    for (int i = 1; i < kTargetRows; ++i) {
        const BuiltinRow& b = kBuiltin[i - 1];
        ExcludedMnemonic* list = nullptr;
        ExcludedMnemonic** tail = &list;
        for (const char* const* m = b.excluded; m && *m; ++m) {
            ExcludedMnemonic* e = &g_excluded[nextExcluded++];
            e->next = nullptr;
            e->mnemonic = *m;
            *tail = e;
            tail = &e->next;
        }
        g_rows[i] = TargetRow{{b.targetType, b.moduleType, b.name}, b.off, list, b.vectorOrigin};
    }
    // The derivative row starts as OrvoN without a name.
    g_rows[0] = g_rows[1];
    g_rows[0].name = "";
    g_selected = nullptr;
    // The predefined vector origins, which a row's own origin may have replaced.
    setVectorOrigin(g_dalenASet, countOf(g_dalenASet), "$VectorC", 4092);
    setVectorOrigin(g_mirrixSet, countOf(g_mirrixSet), "$VectorC", 4092);
    setVectorOrigin(g_dalenDSet, countOf(g_dalenDSet), "$VectorC", 4092);
    setVectorOrigin(g_dalenFSet, countOf(g_dalenFSet), "$VectorR", 1019);
}

TargetRow* asmFindTarget(const char* name) { return findFrom(0, name); }
TargetRow* asmFindBuiltinTarget(const char* name) { return findFrom(1, name); }
TargetRow* asmDerivativeRow() { return &g_rows[0]; }
TargetRow* asmSelectedTarget() { return g_selected; }

void asmRememberTarget(TargetRow* row) {
    if (!g_selected) g_selected = row;
}

TargetRow* asmDefaultTarget() { return g_selected ? g_selected : asmFindBuiltinTarget("DalenA"); }

bool asmTargetConflicts(const TargetRow* row) { return g_selected && g_selected->targetType != row->targetType; }

void asmApplyTargetSettings(TargetRow* row) {
    const TypeSettings& s = settingsOf(row);
    g_descriptor.spaceKeywords = s.spaces;
    g_descriptor.spaceKeywordCount = s.spaceCount;
    g_descriptor.target = row;
    if (row->vectorOrigin != 0 && (row->targetType == 3 || row->targetType == 10 || row->targetType == 11))
        setVectorOrigin(s.set, s.setCount, "$VectorC", row->vectorOrigin);
}

void asmMarkTargetSelected(TargetRow* row) { g_selected = row; }

std::uint16_t asmProcessorId() { return g_selected ? settingsOf(g_selected).processorId : 0; }

std::uint16_t asmHeaderFlags() {
    return g_selected && settingsOf(g_selected).littleEndianRelocs ? kHeaderLittleEndianRelocs : 0;
}

SectionSet asmPredefinedSections() {
    if (!g_selected) return {nullptr, 0};
    const TypeSettings& s = settingsOf(g_selected);
    return {s.set, s.setCount};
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
    if (targetType < 0 || targetType > 14) return nullptr;
    const TypeSettings& s = kSettings[targetType];
    for (int i = 0; i < s.spaceCount; ++i)
        if (strcasecmp(word, s.spaces[i].name) == 0) return &s.spaces[i];
    return nullptr;
}
