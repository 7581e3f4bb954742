// The processor registry: every processor the assembler knows, one row each
// (its target-table names, target type, module types with the module entries
// that serve them, derivative-file categories, and what selecting it sets
// up). The target table, module binding, the descriptor fill, target
// selection, the derivative file and the console program's static binding
// all read it. A processor served by an existing module is one more row; a
// new module adds its line to the module list as well.
#pragma once
#include <optional>
#include <cstdint>

struct SpaceKeywordRow;
struct SectionTemplateRow;

// Target types: the per-target settings and module libraries a selection
// uses. Descriptor slot 1 carries the number to the modules.
enum TargetType : std::int32_t {
    kTargetTypeVelk = 0,
    kTargetTypeVelkPlus = 1,
    kTargetTypeVelkRe = 2,
    kTargetTypeDalenD = 3,
    kTargetTypeOrvoB = 4,
    kTargetTypeOrvoBS = 5,
    kTargetTypeOrvoN = 6,
    kTargetTypeOrvoD = 7,
    kTargetTypeOrvoDS = 8,
    kTargetTypeDalenF = 9,
    kTargetTypeDalenA = 10,
    kTargetTypeMirrix = 11,
    kTargetTypeDalenB = 12,
    kTargetTypeDalenC = 13,
    kTargetTypeTolq = 14,
};

// Module types: the instruction set a section is assembled with. Descriptor
// slot 2 carries the number to the modules.
enum ModuleType : std::int32_t {
    kModuleTypeNone = 0,
    kModuleTypeVelk = 1,
    kModuleTypeVelkPlus = 2,
    kModuleTypeVelkDsp = 3,  // the DSP half that `.target DSP` selects
    kModuleTypeOrvoB = 4,
    kModuleTypeOrvoN = 5,
    kModuleTypeOrvoD = 6,
    kModuleTypeOrvoDS = 7,
    kModuleTypeDalenF = 8,
    kModuleTypeDalenA = 9,
    kModuleTypeMirrix = 10,
    kModuleTypeDalenB = 11,
    kModuleTypeDalenC = 12,
    kModuleTypeTolq = 13,
};

// The module entries, each with the library that holds it beside the
// assembler; the entry of X(Name, ...) is "miEntryName". The order is that of
// the static entry table a program with the modules built in supplies.
#define QASM_PROCESSOR_MODULES(X)     \
    X(OrvoB, "qasm32orvob.so")        \
    X(OrvoD, "qasm32orvod.so")        \
    X(Velk, "qasm32velk.so")          \
    X(DalenF, "qasm32dalenf.so")      \
    X(DalenA, "qasm32dalena.so")      \
    X(Mirrix, "qasm32dalena.so")      \
    X(DalenB, "qasm32dalenc.so")      \
    X(DalenC, "qasm32dalenc.so")      \
    X(Tolq, "qasm32tolq.so")

enum ModuleSlot : int {
#define QASM_MODULE_SLOT(name, library) kSlot##name,
    QASM_PROCESSOR_MODULES(QASM_MODULE_SLOT)
#undef QASM_MODULE_SLOT
    kModuleSlots
};

struct ModuleLibrary {
    const char* library;
    const char* entry;
};
extern const ModuleLibrary kModuleLibraries[kModuleSlots];

// An instruction set a processor's sources use, and the module serving it.
struct ProcessorModule {
    ModuleType moduleType;
    ModuleSlot slot;
};

// The most modules one processor uses.
constexpr int kProcessorModules = 2;

struct ProcessorRow {
    const char* const* names;  // null-terminated: the target-table rows it gives
    TargetType targetType;
    // The first is the processor's own instruction set; binding loads each
    // module's library once, in this order. Unused places have type none.
    ProcessorModule modules[kProcessorModules];
    bool selectRequest;     // its module gets request 1 when it is selected
    bool passStartRequest;  // its module gets request 2 at each pass start
    const char* const* categories;  // derivative-file category keywords, null-terminated
    const char* categoryBase;       // whose unavailable directives a derivative takes; null: this row's
    std::uint16_t processorId;      // the object file's magic
    bool littleEndianRelocs;        // file-header flag 0x80
    const SpaceKeywordRow* spaces;  // sorted without regard to case
    int spaceCount;
    const SectionTemplateRow* sections;  // the predefined sections of pass 1
    int sectionCount;
    const std::int32_t* unavailableDirectives;  // zero-terminated directive numbers
    const char* const* excluded;                // null-terminated mnemonics, or null
    std::uint32_t vectorOrigin;                 // 0 keeps the predefined "$VectorC" origin
    // A section that `.define` makes without an address space: its class
    // (counted in that class's unit on this processor).
    std::uint8_t defineClass;

    ModuleType moduleType() const { return modules[0].moduleType; }
};

struct ProcessorTable {
    const ProcessorRow* rows;
    int count;
};
ProcessorTable procAll();
// The row of a target type; null for a number no processor has.
const ProcessorRow* procOfTargetType(std::int32_t targetType);
// The module that serves a module type; null for a number no processor uses.
const ProcessorModule* procModuleOf(std::int32_t moduleType);
// The target type a derivative-file category keyword names (without regard
// to case); an unknown keyword names none, or for procCategory the default category.
std::optional<TargetType> procFindCategory(const char* keyword);
TargetType procCategory(const char* keyword);
constexpr TargetType kDefaultCategory = kTargetTypeVelk;
// The processor whose first row the derivative row starts as.
constexpr const char* kDerivativeStartName = "OrvoN";
// The processor selected when no target was named.
constexpr const char* kDefaultTargetName = "DalenA";
