// A machine statement handed to the module: the target's exclusions, the
// statement's relocations and line entry around the module's parse, and its
// units held in pass 2 to what pass 1 gave it.
#include "qasm/core/module/module.h"

#include "qasm/core/diag/diag.h"
#include "qasm/core/object/section.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/state/passrecord.h"

namespace {

// Units each machine statement emitted in pass 1, by statement number (none
// recorded: none emitted).
StatementUnits g_pass1Units;

void openUnits() {
    MachineUnits& m = g_omfAccum.machine;
    m = MachineUnits{};
    m.open = true;
    if (g_asm.pass < 2) return;
    const std::uint32_t units = g_pass1Units.get(g_asm.statements);
    std::int32_t growth = 0;
    omfSettledBranch(&growth);
    m.held = true;
    m.limit = static_cast<std::uint32_t>(static_cast<std::int64_t>(units) + growth);
}

// Pass 1 records the statement's units; pass 2 fills a statement that came
// short (a module that keeps no accumulation has not had it filled yet) and
// reports a difference that no error of the statement explains.
void closeUnits(std::int32_t errorsBefore, std::uint32_t location) {
    MachineUnits m = g_omfAccum.machine;
    if (g_asm.pass >= 2 && m.emitted < m.limit) {
        omfFillMachineUnits();
        m = g_omfAccum.machine;
    }
    g_omfAccum.machine = MachineUnits{};
    if (g_asm.pass < 2) {
        if (m.emitted) g_pass1Units.set(g_asm.statements, m.emitted);
        return;
    }
    if (m.asked != m.limit && g_asm.errors == errorsBefore)
        asmError(kErrPhaseErrorBetweenPasses, location + m.limit, static_cast<std::uint32_t>(location + m.asked));
}

}  // namespace

void miStatementsPassStart() {
    if (g_asm.pass < 2) g_pass1Units.clear();
}

void miAssembleStatement(StatementLabel* label, const InstructionRow* row) {
    SectionRecord* section = g_currentSection;
    const std::uint32_t location = section ? section->location : 0;
    if (row->flags & kInstExcluded) {
        asmError(kErrInstructionUnsupportedCurrentProcessor);
        return;
    }
    omfClearLastRelocations();
    // A module that places the statement's code elsewhere (DalenC's delayed
    // instructions) opens its object code there; the line entry goes there.
    g_omfAccum.start = location;
    const std::int32_t errorsBefore = g_asm.errors;
    openUnits();
    if (g_descriptor.parse) g_descriptor.parse(label, row);
    closeUnits(errorsBefore, location);
    if (g_asm.pass < 2) return;
    const_cast<InstructionRow*>(row)->refCount++;
    if (asmOpt(kOptDebugLines) && section && g_currentSection == section && section->location != location)
        omfAddLineNo(g_omfAccum.start);
}
