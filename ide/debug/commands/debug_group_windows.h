// What the debug command group asks of the debugger windows as a set:
// configured for a session, offline or online, their values valid or not,
// refreshed, hidden and shown with the session. The window set implements it;
// NullDebugGroupWindows is for tests that want silence.
#pragma once

namespace nwb {

class DebugGroupWindows {
public:
    virtual ~DebugGroupWindows() = default;
    virtual void ConfigureDebugWindows() = 0;
    virtual void ClearDebugWindowValues() = 0;
    virtual void SetDebugWindowsOffline(bool offline) = 0;
    virtual void SetDebugWindowsValuesValid(bool valid) = 0;
    virtual void RefreshDebugWindows() = 0;
    // Records which debug windows are visible and hides them.
    virtual void HideDebugWindows() = 0;
    // Shows (and refreshes) the ones recorded as visible.
    virtual void ShowDebugWindows() = 0;
    // Whether the window of a View-menu command exists and is visible.
    virtual bool IsDebugWindowVisible(unsigned commandId) = 0;
};

class NullDebugGroupWindows : public virtual DebugGroupWindows {
public:
    void ConfigureDebugWindows() override {}
    void ClearDebugWindowValues() override {}
    void SetDebugWindowsOffline(bool) override {}
    void SetDebugWindowsValuesValid(bool) override {}
    void RefreshDebugWindows() override {}
    void HideDebugWindows() override {}
    void ShowDebugWindows() override {}
    bool IsDebugWindowVisible(unsigned) override { return false; }
};

}  // namespace nwb
