// The processor registry's rows and the tables they point at: unavailable
// directives, excluded mnemonics, address-space keywords and predefined
// section sets.
#include "qasm/core/target/processors.h"

#include <strings.h>

#include "coff/spaces.h"

#include "qasm/core/state/directive_numbers.h"
#include "qasm/core/target/target.h"

// Everything here is constant data joined by pointers: small tables come first, each row of
// kProcessors then gathers the ones its processor uses, and the lookups at the end scan those rows
// from the first. Pointers handed out stay valid for the whole run, and asmInitTargets copies the
// section sets because a vector origin may change them. Its copies are indexed by a row's
// position, so a row must be passed on by reference into the table, not as a copy. The library
// table expands the same module list as the slot enum, so a slot is its index: kSlotVelk finds
// "qasm32velk.so" with entry "miEntryVelk".
const ModuleLibrary kModuleLibraries[kModuleSlots] = {
#define QASM_MODULE_LIBRARY(name, library) {library, "miEntry" #name},
    QASM_PROCESSOR_MODULES(QASM_MODULE_LIBRARY)
#undef QASM_MODULE_LIBRARY
};

namespace {

// Unavailable directives.
const std::int32_t kOrvoOff[] = {kDirMmregs, kDirRomsize, kDirTarget, kDirVector, 0};
// This list serves the Velk row and, through the category base "Velk", derivatives of the VelkRe
// categories too, so a change here reaches both.
const std::int32_t kVelkOff[] = {kDirMmregs, kDirRomsize, kDirAsect, kDirSblock, kDirTarget, kDirUsect, 0};
// The one list without kDirTarget: VelkRe has a second instruction set to switch to, so the
// directive has to stay available.
const std::int32_t kVelkReOff[] = {kDirBss, kDirData, kDirMmregs, kDirRomsize, kDirText, 0};
const std::int32_t kDalenFOff[] = {kDirBss, kDirData, kDirMmregs, kDirTarget, kDirText, 0};
// The DalenA list plus kDirVector; a directive to be withdrawn from both processors has to be
// added to both lists.
const std::int32_t kMirrixOff[] = {kDirBss, kDirData, kDirMmregs, kDirAsect, kDirSblock, kDirTarget, kDirUsect, kDirVector, 0};
const std::int32_t kDalenAOff[] = {kDirBss, kDirData, kDirMmregs, kDirAsect, kDirSblock, kDirTarget, kDirUsect, 0};
// The zero ends the list, so it must stay last and no entry before it may be zero.
const std::int32_t kDalenBOff[] = {kDirRomsize, kDirStructIf, kDirTarget, 0};
const std::int32_t kDalenCOff[] = {kDirRomsize, kDirTarget, 0};
const std::int32_t kDalenDOff[] = {kDirBss, kDirData, kDirMmregs, kDirTarget, kDirText, 0};
const std::int32_t kVelkPlusOff[] = {kDirRomsize, kDirAsect, kDirSblock, kDirTarget, kDirUsect, 0};
const std::int32_t kTolqOff[] = {kDirMmregs, kDirRomsize, kDirTarget, kDirVector, 0};

// asmInitTargets gives every name of a processor its own linked list of these mnemonics. The Velk
// row has two names and four mnemonics, which takes 8 nodes; VelkRe adds 4 and Velk+ 2, so 14 are
// allocated.
const char* const kVelkExcluded[] = {"btj", "btjnz", "btjz", "ldx", nullptr};
const char* const kVelkPlusExcluded[] = {"wdh", nullptr};

// Address-space keyword tables, sorted without regard to case: name, module
// type, class; the unit is that of the class in the space table of the
// processor each table names as kSpacesOf.
#define KW(name, module, cls) {name, coff::spaceUnit(kSpacesOf, cls), module, 0, cls, 0}
// KW names kSpacesOf in its body, and a macro body is expanded where it is used. This definition
// must therefore be in force at each table that uses KW, and is replaced before the next
// processor's tables.
#define kSpacesOf coff::kProcOrvoB
// miFindSpaceKeyword hands the selected table to tableSearch with strcasecmp as the ordering, so a
// new keyword belongs at its sorted place, not at the end. The parameter changes only the module
// type; names and classes are common to the four tables.
#define ORVO_SPACES(m) {KW("extio", m, 4), KW("intio", m, 2), KW("rom", m, 8)}
const SpaceKeywordRow kOrvoBSpaces[] = ORVO_SPACES(kModuleTypeOrvoB);
const SpaceKeywordRow kOrvoNSpaces[] = ORVO_SPACES(kModuleTypeOrvoN);
const SpaceKeywordRow kOrvoDSpaces[] = ORVO_SPACES(kModuleTypeOrvoD);
const SpaceKeywordRow kOrvoDSSpaces[] = ORVO_SPACES(kModuleTypeOrvoDS);
#undef ORVO_SPACES
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenB
#define DALENB_SPACES(m) {KW("data", m, 8), KW("prog", m, 1)}
const SpaceKeywordRow kDalenBSpaces[] = DALENB_SPACES(kModuleTypeDalenB);
const SpaceKeywordRow kDalenCSpaces[] = DALENB_SPACES(kModuleTypeDalenC);
#undef DALENB_SPACES
#undef kSpacesOf
#define kSpacesOf coff::kProcTolq
const SpaceKeywordRow kTolqSpaces[] = {KW("data", kModuleTypeTolq, 2), KW("prog", kModuleTypeTolq, 4)};
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenD
// Two instruction sets share this table: module type 9 is kModuleTypeDalenA and 1 is
// kModuleTypeVelk, written as numbers that must follow the enum. The word "rom" means class 8 of
// Velk here, whereas DalenA's own table gives it class 1; that space is reached as "dsprom"
// instead.
const SpaceKeywordRow kDalenDSpaces[] = {
    KW("bank0", 9, 2),  KW("bank1", 9, 4),  KW("dsprom", 9, 1), KW("ram0", 9, 2),
    KW("ram1", 9, 4),   KW("rdata", 1, 32), KW("rfile", 1, 32), KW("rom", 1, 8),
    KW("velkrom", 1, 8), KW("xdata", 1, 16)};
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenF
// Several words may name one space: "code" and "prog" both give class 1, "bank0" and "ram0" both
// class 2. Each alias needs its own row, since a lookup matches the whole word.
const SpaceKeywordRow kDalenFSpaces[] = {KW("bank0", 8, 2), KW("bank1", 8, 4), KW("code", 8, 1),
                                         KW("data", 8, 8),  KW("prog", 8, 1),  KW("ram0", 8, 2),
                                         KW("ram1", 8, 4)};
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenA
#define DALENA_SPACES(m) \
    {KW("bank0", m, 2), KW("bank1", m, 4), KW("ram0", m, 2), KW("ram1", m, 4), KW("rom", m, 1)}
const SpaceKeywordRow kDalenASpaces[] = DALENA_SPACES(kModuleTypeDalenA);
const SpaceKeywordRow kMirrixSpaces[] = DALENA_SPACES(kModuleTypeMirrix);
#undef DALENA_SPACES
#undef kSpacesOf
#define kSpacesOf coff::kProcVelk
// VelkRe uses this table as well, so its keywords give module type 1 and not the DSP type 3.
const SpaceKeywordRow kVelkSpaces[] = {KW("rdata", 1, 32), KW("rfile", 1, 32), KW("rom", 1, 8), KW("xdata", 1, 16)};
#undef kSpacesOf
#define kSpacesOf coff::kProcVelkPlus
const SpaceKeywordRow kVelkPlusSpaces[] = {KW("rdata", 2, 32), KW("rfile", 2, 32), KW("rom", 2, 8)};
#undef kSpacesOf

#undef KW

// Predefined section sets: name, origin, module type, class (the unit that
// of the class for kSpacesOf); kind 1 (the linker's own sections 7).
#define BOOK(name) {name, coff::kSpecialSpaceUnit, 0, 0, 128, 7, 0, 0}
// The unit is looked up from the class, so a class must exist in the space table of the current
// kSpacesOf. BOOK takes a fixed unit instead and does not depend on that definition.
#define SECT(name, origin, module, cls) {name, coff::spaceUnit(kSpacesOf, cls), origin, module, cls, 1, 0, 0}
#define kSpacesOf coff::kProcVelk
// The vector sections lie two units apart, from 0 for "$Vector80" to 12 for "$Vector86". Names
// with and without a dot are different sections: ".data" has class 16 but "data" 32, and ".text"
// has class 8 but "text" 16.
const SectionTemplateRow kVelkSet[] = {
    BOOK("$Pad"), BOOK("$Entry"), BOOK("$XRef"),
    SECT("$Vector80", 0, 1, 8), SECT("$Vector81", 2, 1, 8), SECT("$Vector82", 4, 1, 8), SECT("$Vector83", 6, 1, 8),
    SECT("$Vector84", 8, 1, 8), SECT("$Vector85", 10, 1, 8), SECT("$Vector86", 12, 1, 8),
    SECT(".bss", 0, 1, 32), SECT(".data", 0, 1, 16), SECT(".text", 0, 1, 8),
    SECT("data", 0, 1, 32), SECT("text", 0, 1, 16), SECT("code", 0, 1, 8)};
#undef kSpacesOf
#define kSpacesOf coff::kProcVelkPlus
// Vector origins do not follow the names here: 80 to 85 run from 2 to 12, then 86 stands at 32 and
// 87 at 0. They can't be computed from the number in the name.
const SectionTemplateRow kVelkPlusSet[] = {
    BOOK("$Pad"), BOOK("$Entry"),
    SECT("$Vector80", 2, 2, 8), SECT("$Vector81", 4, 2, 8), SECT("$Vector82", 6, 2, 8), SECT("$Vector83", 8, 2, 8),
    SECT("$Vector84", 10, 2, 8), SECT("$Vector85", 12, 2, 8), SECT("$Vector86", 32, 2, 8), SECT("$Vector87", 0, 2, 8),
    SECT(".mmregs", 0, 2, 32), SECT(".bss", 0, 2, 32), SECT(".data", 0, 2, 16), SECT(".text", 0, 2, 8),
    SECT("data", 0, 2, 32), SECT("text", 0, 2, 8), SECT("code", 0, 2, 8)};
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenD
// Sections of both halves stand side by side: "text" is DalenA's (type 9, class 1) while "code" is
// Velk's (type 1, class 8). "$VectorC" is matched by its exact name in asmApplyTargetSettings,
// which overwrites its origin with a row's nonzero vector origin.
const SectionTemplateRow kDalenDSet[] = {
    BOOK("$Pad"), BOOK("$Entry"),
    SECT("bank1_data", 0, 9, 4), SECT("bank0_data", 0, 9, 2), SECT("bank1_bss", 0, 9, 4), SECT("bank0_bss", 0, 9, 2),
    SECT("$VectorC", 4092, 0, 1),
    SECT("$Vector80", 0, 1, 8), SECT("$Vector81", 2, 1, 8), SECT("$Vector82", 4, 1, 8), SECT("$Vector83", 6, 1, 8),
    SECT("$Vector84", 8, 1, 8), SECT("$Vector85", 10, 1, 8), SECT("$Vector86", 12, 1, 8),
    SECT("text", 0, 9, 1), SECT("code", 0, 1, 8)};
#undef kSpacesOf
#define kSpacesOf coff::kProcOrvoB
// INTIO and EXTIO carry module type 0 although they are ordinary sections of kind 1, so a
// bookkeeping section is told by kind 7 and not by its module type.
#define ORVO_SET(m) \
    {BOOK("$Pad"), BOOK("$Entry"), SECT("INTIO", 0, 0, 2), SECT("EXTIO", 0, 0, 4), SECT("data", 0, m, 8), \
     SECT("text", 0, m, 8), SECT("code", 0, m, 8), SECT(".bss", 0, m, 8), SECT(".data", 0, m, 8), SECT(".text", 0, m, 8)}
const SectionTemplateRow kOrvoBSet[] = ORVO_SET(kModuleTypeOrvoB);
const SectionTemplateRow kOrvoNSet[] = ORVO_SET(kModuleTypeOrvoN);
const SectionTemplateRow kOrvoDSet[] = ORVO_SET(kModuleTypeOrvoD);
#undef ORVO_SET
#undef kSpacesOf
#define kSpacesOf coff::kProcOrvoD
// The literal 7 is kModuleTypeOrvoDS. Unlike ORVO_SET, this set has no ".bss", ".data" or ".text".
const SectionTemplateRow kOrvoDSSet[] = {BOOK("$Pad"), BOOK("$Entry"), SECT("INTIO", 0, 0, 2), SECT("EXTIO", 0, 0, 4),
                                         SECT("data", 0, 7, 8), SECT("text", 0, 7, 8), SECT("code", 0, 7, 8)};
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenF
// Neither vector section is named "$VectorC", so both origins stay as written whatever vector
// origin a target row carries.
const SectionTemplateRow kDalenFSet[] = {BOOK("$Pad"), BOOK("$Entry"), SECT("$VectorR", 1019, 8, 1),
                                         SECT("$VectorA", 65531, 8, 1), SECT(".data", 0, 8, 8), SECT(".text", 0, 8, 1)};
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenA
// The 4092 here equals the vector origin in the Mirrix and DalenA rows, and selecting either
// writes the row's value over this one. A changed origin must therefore be changed in the row, or
// it is lost at selection.
#define DALENA_SET(m) \
    {BOOK("$Pad"), BOOK("$Entry"), BOOK("$XRef"), SECT("bank1_data", 0, m, 4), SECT("bank0_data", 0, m, 2), \
     SECT("bank1_bss", 0, m, 4), SECT("bank0_bss", 0, m, 2), SECT("$VectorC", 4092, m, 1), SECT(".text", 0, m, 1), \
     SECT("text", 0, m, 1), SECT("code", 0, m, 1)}
const SectionTemplateRow kDalenASet[] = DALENA_SET(kModuleTypeDalenA);
const SectionTemplateRow kMirrixSet[] = DALENA_SET(kModuleTypeMirrix);
#undef DALENA_SET
#undef kSpacesOf
#define kSpacesOf coff::kProcDalenB
#define DALENB_SET(m) \
    {BOOK("$Pad"), BOOK("$Entry"), SECT(".vector", 0, m, 1), SECT(".mmregs", 0, m, 8), SECT(".bss", 0, m, 8), \
     SECT(".data", 0, m, 8), SECT(".text", 0, m, 1)}
const SectionTemplateRow kDalenBSet[] = DALENB_SET(kModuleTypeDalenB);
const SectionTemplateRow kDalenCSet[] = DALENB_SET(kModuleTypeDalenC);
#undef DALENB_SET
#undef kSpacesOf
#define kSpacesOf coff::kProcTolq
// The literal 13 is kModuleTypeTolq. Classes agree with the keywords: ".text" and ".vector" lie in
// class 4 like "prog", ".data" and ".bss" in class 2 like "data".
const SectionTemplateRow kTolqSet[] = {BOOK("$Pad"), BOOK("$Entry"), SECT(".vector", 0, 13, 4), SECT(".bss", 0, 13, 2),
                                       SECT(".data", 0, 13, 2), SECT(".text", 0, 13, 4)};
#undef kSpacesOf
#undef BOOK
#undef SECT

// The length is deduced from the array's type, so a pointer does not compile here instead of
// giving a wrong count. A closing null or zero would be counted too, which is why it is used on
// tables without one.
template <typename T, int N>
constexpr int countOf(const T (&)[N]) {
    return N;
}

// Names and categories, null-terminated.
const char* const kOrvoNNames[] = {"OrvoN", "OrvoI", nullptr};
// Each name becomes a target row of its own, with the settings of its processor: the 23 names here
// give 24 rows with the derivative row. Names are matched without regard to case and the first
// match wins, so one repeated under another processor would never be reached there.
const char* const kOrvoBNames[] = {"OrvoB", "OrvoBL", nullptr};
const char* const kOrvoBSNames[] = {"OrvoBS", "OrvoBSL", nullptr};
const char* const kOrvoDNames[] = {"OrvoD", "OrvoDL", nullptr};
const char* const kOrvoDSNames[] = {"OrvoDS", "OrvoDSL", nullptr};
const char* const kVelkNames[] = {"Velk", "VelkRa", nullptr};
const char* const kVelkReNames[] = {"VelkRe", nullptr};
const char* const kDalenFNames[] = {"DalenF", nullptr};
const char* const kMirrixNames[] = {"Mirrix", nullptr};
// asmDefaultTarget looks up "DalenA" when nothing was selected and would return null if this name
// were gone.
const char* const kDalenANames[] = {"DalenA", nullptr};
const char* const kDalenBNames[] = {"PavoJ", "DalenB", nullptr};
const char* const kDalenCNames[] = {"DalenC", nullptr};
const char* const kDalenDNames[] = {"DalenD", nullptr};
const char* const kVelkPlusNames[] = {"Velk+", "VelkMini", nullptr};
const char* const kTolqNames[] = {"Tolq", nullptr};

// Category keywords are a separate vocabulary from the target names above; a name works as a
// category only if it is listed here too.
const char* const kOrvoNCategories[] = {"OrvoN", nullptr};
const char* const kOrvoBCategories[] = {"OrvoB", nullptr};
const char* const kOrvoBSCategories[] = {"OrvoBS", nullptr};
const char* const kOrvoDCategories[] = {"OrvoD", nullptr};
const char* const kOrvoDSCategories[] = {"OrvoDS", nullptr};
const char* const kVelkCategories[] = {"Velk", nullptr};
// "VelkRe" itself is not among these keywords, so procCategory("VelkRe") falls back to Velk, while
// "velk.dsp" gives kTargetTypeVelkRe.
const char* const kVelkReCategories[] = {"Velk.DSP", "VelkDSP", nullptr};
const char* const kDalenFCategories[] = {"DalenF", nullptr};
const char* const kMirrixCategories[] = {"Mirrix", nullptr};
const char* const kDalenACategories[] = {"DalenA", nullptr};
const char* const kDalenBCategories[] = {"DalenB", "PavoH", nullptr};
const char* const kDalenCCategories[] = {"DalenC", "PavoK", nullptr};
const char* const kDalenDCategories[] = {"Velk.DalenA", "VelkDalenA", nullptr};
const char* const kVelkPlusCategories[] = {"Velk.RISC", "Velk+", "VELKPLUS", nullptr};
const char* const kTolqCategories[] = {"Tolq", nullptr};

// Its slot is one past the last library, so the module type has to be checked before the slot is
// used as an index.
constexpr ProcessorModule kNoModule = {kModuleTypeNone, kModuleSlots};

// Expands to two initializers, the table and its length, so pointer and count can't drift apart:
// SPACES(kOrvoBSpaces) fills spaces and spaceCount with the table and 3.
#define SPACES(t) t, countOf(t)
#define SECTIONS(t) t, countOf(t)
// The order of the rows is the order of the target table's rows.
const ProcessorRow kProcessors[] = {
    // names, target type, modules, request 1, request 2, categories, category base,
    // processor id, header flag, spaces, sections, unavailable, excluded, vector origin, .define class
    {kOrvoNNames, kTargetTypeOrvoN, {{kModuleTypeOrvoN, kSlotOrvoB}, kNoModule}, false, false, kOrvoNCategories, nullptr,
     0xA3D1, true, SPACES(kOrvoNSpaces), SECTIONS(kOrvoNSet), kOrvoOff, nullptr, 0, 8},
    {kOrvoBNames, kTargetTypeOrvoB, {{kModuleTypeOrvoB, kSlotOrvoB}, kNoModule}, false, false, kOrvoBCategories, nullptr,
     0xA3D1, true, SPACES(kOrvoBSpaces), SECTIONS(kOrvoBSet), kOrvoOff, nullptr, 0, 8},
    {kOrvoBSNames, kTargetTypeOrvoBS, {{kModuleTypeOrvoB, kSlotOrvoB}, kNoModule}, false, false, kOrvoBSCategories, "OrvoB",
     0xA3D2, true, SPACES(kOrvoBSpaces), SECTIONS(kOrvoBSet), kOrvoOff, nullptr, 0, 8},
    {kOrvoDNames, kTargetTypeOrvoD, {{kModuleTypeOrvoD, kSlotOrvoD}, kNoModule}, false, false, kOrvoDCategories, nullptr,
     0xA3D3, true, SPACES(kOrvoDSpaces), SECTIONS(kOrvoDSet), kOrvoOff, nullptr, 0, 8},
    {kOrvoDSNames, kTargetTypeOrvoDS, {{kModuleTypeOrvoDS, kSlotOrvoD}, kNoModule}, false, false, kOrvoDSCategories, nullptr,
     0xA3D3, true, SPACES(kOrvoDSSpaces), SECTIONS(kOrvoDSSet), kOrvoOff, nullptr, 0, 8},
    {kVelkNames, kTargetTypeVelk, {{kModuleTypeVelk, kSlotVelk}, kNoModule}, true, false, kVelkCategories, nullptr,
     0xA3B1, false, SPACES(kVelkSpaces), SECTIONS(kVelkSet), kVelkOff, kVelkExcluded, 0, 8},
    // Its sources switch to the DSP half with `.target`; a derivative takes
    // Velk's unavailable directives.
    {kVelkReNames, kTargetTypeVelkRe, {{kModuleTypeVelk, kSlotVelk}, {kModuleTypeVelkDsp, kSlotVelk}}, true, false,
     kVelkReCategories, "Velk", 0xA3B2, false, SPACES(kVelkSpaces), SECTIONS(kVelkSet), kVelkReOff, kVelkExcluded, 0, 8},
    {kDalenFNames, kTargetTypeDalenF, {{kModuleTypeDalenF, kSlotDalenF}, kNoModule}, false, false, kDalenFCategories, nullptr,
     0xA3E1, false, SPACES(kDalenFSpaces), SECTIONS(kDalenFSet), kDalenFOff, nullptr, 0, 1},
    {kMirrixNames, kTargetTypeMirrix, {{kModuleTypeMirrix, kSlotMirrix}, kNoModule}, false, false, kMirrixCategories, nullptr,
     0xA3E2, false, SPACES(kMirrixSpaces), SECTIONS(kMirrixSet), kMirrixOff, nullptr, 4092, 1},
    {kDalenANames, kTargetTypeDalenA, {{kModuleTypeDalenA, kSlotDalenA}, kNoModule}, false, false, kDalenACategories, nullptr,
     0xA3E2, false, SPACES(kDalenASpaces), SECTIONS(kDalenASet), kDalenAOff, nullptr, 4092, 1},
    {kDalenBNames, kTargetTypeDalenB, {{kModuleTypeDalenB, kSlotDalenB}, kNoModule}, false, false, kDalenBCategories, "DalenB",
     0xA3E3, true, SPACES(kDalenBSpaces), SECTIONS(kDalenBSet), kDalenBOff, nullptr, 0, 1},
    {kDalenCNames, kTargetTypeDalenC, {{kModuleTypeDalenC, kSlotDalenC}, kNoModule}, true, true, kDalenCCategories, nullptr,
     0xA3E4, true, SPACES(kDalenCSpaces), SECTIONS(kDalenCSet), kDalenCOff, nullptr, 0, 1},
    // Velk code with DalenA sections (module type 9) beside it.
    {kDalenDNames, kTargetTypeDalenD, {{kModuleTypeVelk, kSlotVelk}, {kModuleTypeDalenA, kSlotDalenA}}, true, false,
     kDalenDCategories, nullptr, 0xA3B3, false, SPACES(kDalenDSpaces), SECTIONS(kDalenDSet), kDalenDOff, nullptr, 4092, 8},
    {kVelkPlusNames, kTargetTypeVelkPlus, {{kModuleTypeVelkPlus, kSlotVelk}, kNoModule}, true, false, kVelkPlusCategories, nullptr,
     0xA3B4, false, SPACES(kVelkPlusSpaces), SECTIONS(kVelkPlusSet), kVelkPlusOff, kVelkPlusExcluded, 0, 8},
    {kTolqNames, kTargetTypeTolq, {{kModuleTypeTolq, kSlotTolq}, kNoModule}, true, true, kTolqCategories, nullptr,
     0xA3E5, false, SPACES(kTolqSpaces), SECTIONS(kTolqSet), kTolqOff, nullptr, 0, 2},
};
#undef SPACES
#undef SECTIONS

}  // namespace

ProcessorTable procAll() { return {kProcessors, countOf(kProcessors)}; }

// No two rows share a target type, so the order of the rows does not affect the result. Callers
// treat null differently: processorOf raises an internal error, asmFindSpaceKeywordOfType passes
// the null on.
const ProcessorRow* procOfTargetType(std::int32_t targetType) {
    for (const ProcessorRow& p : kProcessors)
        if (p.targetType == targetType) return &p;
    return nullptr;
}

// Several rows may list one module type, as Velk, VelkRe and DalenD do with type 1, and the first
// match is returned. That works because they all pair it with the same slot; a new row must keep
// to this. Type 3 is found as VelkRe's second module and gives kSlotVelk.
const ProcessorModule* procModuleOf(std::int32_t moduleType) {
    // Unused module places hold this type, so without the check the scan would stop at the first
    // row's empty place and return kNoModule instead of null.
    if (moduleType == kModuleTypeNone) return nullptr;
    for (const ProcessorRow& p : kProcessors)
        for (const ProcessorModule& m : p.modules)
            if (m.moduleType == moduleType) return &m;
    return nullptr;
}

// The result is optional because 0 is a real target type, Velk, and could not mark a failed
// search. The keyword must not be null and is compared whole, so surrounding blanks prevent a
// match.
std::optional<TargetType> procFindCategory(const char* keyword) {
    for (const ProcessorRow& p : kProcessors)
        for (const char* const* c = p.categories; *c; ++c)
            if (strcasecmp(keyword, *c) == 0) return p.targetType;
    return std::nullopt;
}

// An unknown keyword can't be told from "Velk" in this result; a caller that has to report it
// needs procFindCategory.
TargetType procCategory(const char* keyword) { return procFindCategory(keyword).value_or(kDefaultCategory); }
