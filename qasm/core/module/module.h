// The core's side of the processor modules: binding the entries, filling the
// descriptor, selecting a target, and the core's work done through the
// module (statements, branch rounds, block alignment). The lookups in the
// module's tables are in descriptor/descriptor.h.
#pragma once
#include <cstdint>

#include "qasm/core/descriptor/descriptor.h"
#include "qasm/core/interface/module_interface.h"
#include "qasm/core/target/processors.h"

struct ExcludedMnemonic;


// The core fills the interface record once per run, before the options are read.
void miInitInterface();


// Entries bound at build time (the console program), indexed by the
// registry's module slots; null slots are absent. When set, no library is
// loaded.
extern const ModuleEntry* g_staticModuleEntries;

// The interface record handed to every entry call.
MachineInterface* miInterface();

void asmLoadProcessorModules();
void asmUnloadProcessorModules();
ModuleEntry asmLoadModuleEntry(const char* library, const char* entry);
// Within the module layer: the entry bound for a module type (an internal
// error when no module serves the type or its entry is not bound).
ModuleEntry miBoundEntry(std::int32_t moduleType);
// Selects a target: its module's request-1 call, its settings, the
// descriptor fill, its unavailable directives and excluded mnemonics. 0, or
// 8 when a target of another target type was selected earlier in the run.
struct TargetRow;
int asmSelectTarget(TargetRow* row);
void miFillDescriptor(std::int32_t moduleType);
// The request-1 call that selecting a target of this type makes.
void miTargetRequest(std::int32_t targetType);
std::int32_t miPassStart(const TargetRow* row);
void miExcludeInstructions(const ExcludedMnemonic* list);
// One site's decision in the current round: the signed growth in units.
std::int32_t miOptimizeBranch(BranchSite* site, std::int32_t* settled);
// Rounds over every recorded branch site until a round changes nothing.
void miOptimiseBranches();
// The work between the passes: the object layer closes pass 1's fragments,
// the branch sites are settled (miOptimiseBranches), the object layer lays
// the sections out. Does nothing when it has run already.
void miPreparePass2();
// Operand-less ALIGN: pads with the module's fill value to a 128-unit block.
void asmAlignBlock();

void miAssembleStatement(StatementLabel* label, const InstructionRow* row);
// Forgets pass 1's units of the machine statements: at the start of pass 1.
void miStatementsPassStart();
