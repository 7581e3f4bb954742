// The processor module's side of the assembler: the descriptor a module
// fills with its tables and routines, and the core's lookups in it.
#pragma once
#include <cstdint>

struct TargetRow;
struct ExcludedMnemonic;
struct SectionRecord;
struct ExprNode;
struct MachineInterface;

struct InstructionRow {
    const char* mnemonic;  // upper case; the table is sorted by it
    std::uint16_t opcode;
    std::uint16_t pattern;
    std::uint16_t word1;
    std::uint16_t word2;
    std::uint32_t flags;  // 0x40: excluded for the selected target
    std::int32_t refCount;
};
constexpr std::uint32_t kInstExcluded = 0x40;

struct RegisterRow {
    const char* name;
    std::uint32_t value;
};

struct ConditionRow {
    const char* name;
    const char* inverse;
    std::uint16_t code;
};

struct ModuleKeywordRow {
    const char* name;
    std::uint16_t token;
};

struct VectorRow {
    const char* name;
    void* field1;
    void* field2;
};

struct ExprValue;

// A relaxable branch recorded in pass 1 for the size optimisation between the
// passes. The module keeps its own two values in it; the module type says
// which module's optimiser decides it.
struct BranchSite {
    BranchSite* next;
    ExprNode* target;
    SectionRecord* section;
    std::uint32_t location;  // in units
    std::uint16_t moduleValue1;
    std::uint16_t moduleValue2;
    std::int32_t moduleType;
};

// Usage counts of the opcode bytes behind one set of prefix bytes, which a
// module keeps from pass 2 on for the listing's reference counts.
struct OpcodePage {
    std::int32_t prefixCount;  // 0-4
    std::uint16_t prefixes[4];
    std::uint32_t counters[256];
};

struct StatementLabel {
    std::int32_t kind;  // label token code, 0 when none
    const char* name;
};

struct ProcessorDescriptor {
    std::uintptr_t decoderFlags;  // pending decoder modifiers
    std::int32_t targetType;
    std::int32_t moduleType;
    const VectorRow* vectors;
    std::int32_t vectorCount;
    const char* vectorSection;
    const void* spaceKeywords;
    std::int32_t spaceKeywordCount;
    const char* const* structuredJumps;
    const InstructionRow* (*decoderLookup)(const InstructionRow* row, const char* suffix);
    std::int32_t (*branchOptimiser)(BranchSite* site, ExprValue* target, std::int32_t* settled);
    InstructionRow* instructions;
    std::int32_t instructionCount;
    void* opcodePages;
    std::int32_t opcodePageCount;
    const RegisterRow* registers;
    std::int32_t registerCount;
    const ConditionRow* conditions;
    std::int32_t conditionCount;
    const ModuleKeywordRow* keywords;
    std::int32_t keywordCount;
    std::int32_t (*parse)(StatementLabel* label, const InstructionRow* row);
    TargetRow* target;
    std::uint16_t fillValue;
    // Compare mnemonic of the lines structured assembly generates; null
    // means "cp". Kept behind the fixed slots so that a module that does not
    // know it leaves it null.
    const char* structuredCompare;
};

extern ProcessorDescriptor g_descriptor;

// A processor module's entry: request 0 fills the descriptor, 1 keeps the
// interface pointer, 2 starts a pass.
using ModuleEntry = std::int32_t (*)(std::int32_t request, MachineInterface* mi);

// The entry slots, in the order the console program binds them.
enum ModuleSlot { kSlotOrvoB, kSlotOrvoD, kSlotVelk, kSlotDalenF, kSlotDalenA, kSlotMirrix, kSlotDalenB, kSlotDalenC, kSlotTolq, kModuleSlots };

// Entries bound at build time (the console program); null slots are absent.
// When set, no library is loaded.
extern const ModuleEntry* g_staticModuleEntries;

// The interface record handed to every entry call.
MachineInterface* miInterface();

void asmLoadProcessorModules();
void asmUnloadProcessorModules();
ModuleEntry asmLoadModuleEntry(const char* library, const char* entry);
void miFillDescriptor(std::int32_t moduleType);
// The request-1 call that selecting a target of this type makes.
void miTargetRequest(std::int32_t targetType);
std::int32_t miPassStart(const TargetRow* row);
void miExcludeInstructions(const ExcludedMnemonic* list);
// One site's decision in the current round: the signed growth in units.
std::int32_t miOptimizeBranch(BranchSite* site, std::int32_t* settled);
// Rounds over every recorded branch site until a round changes nothing.
void miOptimiseBranches();
// Operand-less ALIGN: pads with the module's fill value to a 128-unit block.
void asmAlignBlock();

void miClearDescriptor();
const InstructionRow* miFindInstruction(const char* word, std::uint16_t* suffix);
const RegisterRow* miFindRegister(const char* word);
const ConditionRow* miFindCondition(const char* word);
// The module keyword's token code, 256 when there is none.
std::uint16_t miFindModuleKeyword(const char* word);
void miAssembleStatement(StatementLabel* label, const InstructionRow* row);
void miClearDecoderFlags();
void miCheckDecoderFlags();
