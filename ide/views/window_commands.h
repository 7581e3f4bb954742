// The View > Debug Windows commands as data: the slot each command shows or
// hides and the kind of toggle (with the refresh that follows it).
#pragma once
#include <optional>
#include <vector>

#include "ide/project/records.h"

namespace nwb {

enum class ToggleKind {
    Memory,          // memory toggle
    Bar,             // register-bar toggle, then RefreshDebugBar of the slot
    BarOnly,         // register-bar toggle without a refresh after it
    ExpandedBank,    // register-bar toggle, then the expanded-register refresh
    Xtensa,          // Xtensa group toggle
    Watch,           // watch variables toggle
    CSymbolWatch,    // C-symbol watch toggle
    CallStack,       // call-stack toggle
};

struct WindowCommand {
    unsigned commandId;
    int slot;
    ToggleKind kind;
    // The debug command group holds the command's enabling rule (it depends on the session and
    // the project's kind, which the group knows); the window set only runs it.
    bool groupRule = false;
};

// The row of a View > Debug Windows command; none for any other id.
std::optional<WindowCommand> WindowCommandOf(unsigned commandId);
// The command of a slot's window (the first row naming it); 0 for none.
unsigned CommandOfSlot(int slot);
// The View > Debug Windows commands of a View menu resource, in the order of the rows above:
// none outside a session, Code Memory (and Character Generator) in the connected menus, and in a
// device's own menu the commands of the windows its debug-menu record lists on its family type.
std::vector<unsigned> DebugWindowMenuCommands(int viewMenu, const DEBUGMENUINFO& device);

}  // namespace nwb
