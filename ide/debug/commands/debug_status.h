// The frame's status as the debug commands change it: the connection pane of
// the status bar, the status bar itself and the main window's place in front.
// The program implements it; NullDebugStatus is for tests that want silence.
#pragma once

namespace nwb {

class DebugStatus {
public:
    virtual ~DebugStatus() = default;
    virtual void UpdateConnectionIndicator(bool connected) = 0;
    virtual void UpdateStatusBar() = 0;
    virtual void BringToFront() = 0;
};

class NullDebugStatus : public virtual DebugStatus {
public:
    void UpdateConnectionIndicator(bool) override {}
    void UpdateStatusBar() override {}
    void BringToFront() override {}
};

}  // namespace nwb
