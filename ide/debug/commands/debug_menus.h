// The Debug menu and toolbar and the View menu as the debug commands change
// them.
// The program implements it; NullDebugMenus is for tests that want silence.
#pragma once

namespace nwb {

// The View menu resources besides the devices' own: outside a session, and connected to an
// in-circuit programmer or for an OTP-only project (with the character generator's window).
inline constexpr int kViewMenuDefault = 209;
inline constexpr int kViewMenuConnected = 246;
inline constexpr int kViewMenuConnectedCharGen = 247;

class DebugMenus {
public:
    virtual ~DebugMenus() = default;
    virtual void InsertDebugMenu() = 0;
    // The Build menu back in the Debug menu's place (a session ended outside a command).
    virtual void InsertBuildMenu() = 0;
    // The View menu's pop-up by menu resource.
    virtual void SetViewMenu(int resource) = 0;
    // The debug toolbars update their buttons at once.
    virtual void UpdateDebugToolbars() = 0;
    // Stop Running stays usable while a step pumps (0 before, 1 after).
    virtual void SetStopButtonState(int state) = 0;
};

class NullDebugMenus : public virtual DebugMenus {
public:
    void InsertDebugMenu() override {}
    void InsertBuildMenu() override {}
    void SetViewMenu(int) override {}
    void UpdateDebugToolbars() override {}
    void SetStopButtonState(int) override {}
};

}  // namespace nwb
