// Target selection: the module's request-1 call, the target's settings, the
// descriptor fill, then the target's unavailable directives and excluded
// mnemonics, in that order (a module's request-1 call may read the type).
#include "qasm/core/module/module.h"

#include "qasm/core/diag/diag.h"
#include "qasm/core/target/target.h"

int asmSelectTarget(TargetRow* row) {
    if (!procOfTargetType(row->targetType)) yyfatali(kFatalInternalAt, "qasm", __LINE__);
    if (asmTargetConflicts(row)) return kErrProcessorTypeConflictsCurrentProcessor;
    g_descriptor.targetType = row->targetType;
    miTargetRequest(row->targetType);
    asmApplyTargetSettings(row);
    miFillDescriptor(row->moduleType);
    if (g_disableDirectives) g_disableDirectives(row->unavailableDirectives);
    miExcludeInstructions(row->excluded);
    asmMarkTargetSelected(row);
    return 0;
}
