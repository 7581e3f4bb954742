// Whether a debugger window's own command may run now. The main window answers by its one rule
// for nested loops: inside another command's wait for the target or a dialog's loop a window's
// command is refused (shown disabled, a press does nothing). The windows ask it; none keeps a
// list of its own.
#pragma once

namespace nwb {

class WindowCommandGate {
public:
    virtual ~WindowCommandGate() = default;
    virtual bool WindowCommandMayRun() const = 0;
};

}  // namespace nwb
