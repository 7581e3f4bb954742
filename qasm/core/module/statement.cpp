// A machine statement handed to the module: the target's exclusions, the
// statement's relocations and line entry around the module's parse.
#include "qasm/core/module/module.h"

#include "qasm/core/diag/diag.h"
#include "qasm/core/object/section.h"
#include "qasm/core/state/asmstate.h"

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
    if (g_descriptor.parse) g_descriptor.parse(label, row);
    if (g_asm.pass < 2) return;
    const_cast<InstructionRow*>(row)->refCount++;
    if (asmOpt(kOptDebugLines) && section && g_currentSection == section && section->location != location)
        omfAddLineNo(g_omfAccum.start);
}
