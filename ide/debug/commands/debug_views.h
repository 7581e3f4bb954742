// What the debug command group asks of the windows, as one set of small
// faces, each in its own header beside the commands that call it: the output
// panes, the status bar, the Debug and View menus, the source editor's marks,
// the debugger windows, the memory, disassembly and register windows, the
// function view and the dialogs. The program implements each face as its
// windows come; NullDebugViews answers every face silently for tests.
#pragma once
#include "ide/debug/commands/debug_dialogs.h"
#include "ide/debug/commands/debug_menus.h"
#include "ide/debug/commands/debug_panes.h"
#include "ide/debug/commands/debug_status.h"
#include "ide/debug/commands/debug_windows.h"
#include "ide/debug/commands/disassembly_view.h"
#include "ide/debug/commands/editor_marks.h"
#include "ide/debug/commands/function_view.h"
#include "ide/debug/commands/memory_views.h"
#include "ide/debug/commands/register_views.h"

namespace nwb {

class DebugViews : public virtual DebugPanes,
                   public virtual DebugStatus,
                   public virtual DebugMenus,
                   public virtual EditorMarks,
                   public virtual DebugWindows,
                   public virtual MemoryViews,
                   public virtual DisassemblyView,
                   public virtual RegisterViews,
                   public virtual FunctionView,
                   public virtual DebugDialogs {};

class NullDebugViews : public DebugViews,
                       public NullDebugPanes,
                       public NullDebugStatus,
                       public NullDebugMenus,
                       public NullEditorMarks,
                       public NullDebugWindows,
                       public NullMemoryViews,
                       public NullDisassemblyView,
                       public NullRegisterViews,
                       public NullFunctionView,
                       public NullDebugDialogs {};

}  // namespace nwb
