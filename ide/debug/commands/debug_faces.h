// The faces the debug command group asks of the program, each by itself and
// each answered by the object that owns it: the frame's output panes, status
// bar and menus, the source editor's door, the debugger windows (with their
// memory, disassembly and register windows), the project bar's function view
// and the program's dialogs. None is owned here and none is null; a face the
// program plugs in later (the editor, the function view, the dialogs) is
// swapped by its owner through the group's Faces().
#pragma once
#include "ide/debug/commands/debug_dialogs.h"
#include "ide/debug/commands/debug_group_windows.h"
#include "ide/debug/commands/debug_menus.h"
#include "ide/debug/commands/debug_panes.h"
#include "ide/debug/commands/debug_status.h"
#include "ide/debug/commands/disassembly_view.h"
#include "ide/debug/commands/editor_marks.h"
#include "ide/debug/commands/function_view.h"
#include "ide/debug/commands/memory_views.h"
#include "ide/debug/commands/register_views.h"

namespace nwb {

struct DebugFaces {
    DebugPanes* panes;
    DebugStatus* status;
    DebugMenus* menus;
    EditorMarks* editor;
    DebugGroupWindows* windows;
    MemoryViews* memory;
    DisassemblyView* disassembly;
    RegisterViews* registers;
    FunctionView* functions;
    DebugDialogs* dialogs;
};

}  // namespace nwb
