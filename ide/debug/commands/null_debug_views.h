// One object that answers every face of the debug command group silently, for
// tests that fake a few answers and want silence from the rest. It hands the
// group its faces as the one object (the conversion to DebugFaces).
#pragma once
#include "ide/debug/commands/debug_faces.h"

namespace nwb {

class NullDebugViews : public NullDebugPanes,
                       public NullDebugStatus,
                       public NullDebugMenus,
                       public NullEditorMarks,
                       public NullDebugGroupWindows,
                       public NullMemoryViews,
                       public NullDisassemblyView,
                       public NullRegisterViews,
                       public NullFunctionView,
                       public NullDebugDialogs {
public:
    operator DebugFaces() { return {this, this, this, this, this, this, this, this, this, this}; }
};

}  // namespace nwb
