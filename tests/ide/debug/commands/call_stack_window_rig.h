// The frame's debugger window set over a group of the command tests, holding one window, the
// Call Stack window, as a thin shell that keeps the lines it was handed: the group's stops
// refresh it as they refresh the program's windows.
#pragma once
#include <string>
#include <vector>

#include "ide/debug/commands/debug_commands.h"
#include "ide/shell/frame_window_set_host.h"
#include "ide/shell/project_debug_records.h"
#include "ide/views/debug_window_set.h"
#include "ide/views/window_slots.h"
#include "platform/profile_store.h"

namespace cmdtest {

// Lets a test drive a DebugWindowSet with no window drawn. The rig puts the set into the command
// group's window face; the set asks CallStackDocks for its windows and gets the one CallStackShell
// for the Call Stack and null for the other kinds. A listing the set hands over ends in the
// shell's SetText, and the test reads it back through Window(). The group, project and services
// are held by reference, so they must outlive the rig, whose destructor gives the group its former
// face back.
struct CallStackShell final : nwb::CallStackWindow {
    void ClearValues() override {}
    void SetValuesValid(bool) override {}
    void SetOffline(bool) override {}
    void Refresh() override {}
    void SetShowInDebug(bool show) override { showInDebug = show; }
    bool GetShowInDebug() const override { return showInDebug; }
    void SetTargetWrites(nwb::TargetWrites*) override {}
    // A new listing replaces the last one whole, while fills keeps counting, so a test can tell a
    // refresh that brought the same lines from no refresh.
    void SetText(const nwb::CallStackListing& listing) override {
        lines = listing.lines;
        current = listing.current;
        ++fills;
    }
    std::vector<std::string> lines;
    int current = -1;  // the line marked as the current frame
    int fills = 0;
    bool showInDebug = false, visible = false;
};

class CallStackDocks final : public nwb::WindowSetDocks {
public:
    bool Offers(nwb::WindowKind kind) const override { return kind == nwb::WindowKind::CallStack; }
    nwb::MemoryWindow* CreateMemoryWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::CodeListingWindow* CreateCodeListingWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::DebugBar* CreateRegisterWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::WatchVariableWindow* CreateWatchWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::CSymbolWatchWindow* CreateCSymbolWatchWindow(const nwb::SlotSpec&) override { return nullptr; }
    // Hands out the address of a member, not a new object. The docks own the shell, which is why
    // DestroyWindow has nothing to free and why the lines and the count survive it.
    nwb::CallStackWindow* CreateCallStackWindow(const nwb::SlotSpec&) override { return &stack; }
    void DestroyWindow(nwb::DebugBar*) override {}
    // Visibility is kept for the shell alone, by address; another pointer, null included, reads as
    // hidden.
    bool IsWindowVisible(const nwb::DebugBar* window) const override { return window == &stack && stack.visible; }
    void ShowControlBar(nwb::DebugBar* window, bool show) override {
        if (window == &stack) stack.visible = show;
    }
    nwb::LayoutOutcome SaveLayout(const std::string&) override { return {true, {}}; }
    nwb::LayoutOutcome LoadLayout(const std::string&) override { return {}; }

    CallStackShell stack;
};

// The window set the frame makes, answering the group's window face while it lives.
class CallStackWindowRig final : nwb::DebugWindowFrame, nwb::ProjectDebugRecords {
public:
    // The set gets its docks and its window before the group sees it, so the first refresh through
    // the face already finds the Call Stack window.
    CallStackWindowRig(nwb::NrDebugCommands& group, nwb::NrProject& project, nwb::UiServices& ui,
                       const std::string& profilePath)
        : group_(group), project_(project), ui_(ui), profile_(profilePath), host_(*this, *this), windows_(host_) {
        host_.SetGroup(&group);
        windows_.SetDocks(&docks_);
        windows_.CreateWindowOfSlot(nwb::slot::kCallStack);
        // The former face is kept for the destructor. Rigs nested on one group must therefore go
        // in reverse order, or a dead set would be put back.
        previous_ = group.Faces().windows;
        group.Faces().windows = &windows_;
    }
    ~CallStackWindowRig() override {
        // The face goes back first, so the group no longer points at the set when the docks are
        // taken from it.
        group_.Faces().windows = previous_;
        windows_.SetDocks(nullptr);
    }
    // A copy would restore the face a second time, and its set would still refer to the original's
    // host.
    CallStackWindowRig(const CallStackWindowRig&) = delete;
    CallStackWindowRig& operator=(const CallStackWindowRig&) = delete;

    // View > Call Stack.
    void Toggle() { windows_.ToggleCallStackWindow(); }
    const CallStackShell& Window() const { return docks_.stack; }

private:
    // DebugWindowFrame
    nwb::NrProject& GetProject() override { return project_; }
    bool IsProjectOpen() const override { return true; }
    nwb::UiServices& GetUi() override { return ui_; }
    void OutputDebug(const std::string&) override {}
    platform::ProfileStore& Profile() override { return profile_; }
    void MakeAbsolutePath(std::string&) const override {}
    int GetWatchColumnWidth(int) const override { return 0; }
    void SetWatchColumnWidth(int, int) override {}
    // ProjectDebugRecords
    const nwb::ConnectionSettings& GetConnectionSettings() const override { return connection_; }
    const nwb::PadSettings& GetPadSettings() const override { return pad_; }
    const nwb::DEBUGMENUINFO& GetDebugMenu() const override { return menu_; }
    nwb::WindowStates& WindowStateRecords() override { return states_; }
    const std::vector<std::string>& GetWatchList() const override { return watch_; }
    const std::array<std::vector<std::string>, nwb::kWatchTabs>& GetWatchTabs() const override { return tabs_; }

    nwb::NrDebugCommands& group_;
    nwb::NrProject& project_;
    nwb::UiServices& ui_;
    platform::ProfileStore profile_;
    nwb::ConnectionSettings connection_;
    nwb::PadSettings pad_;
    nwb::DEBUGMENUINFO menu_;
    nwb::WindowStates states_;
    std::vector<std::string> watch_;
    std::array<std::vector<std::string>, nwb::kWatchTabs> tabs_;
    CallStackDocks docks_;
    // The order of these members matters: host_ is built before windows_, which takes it, and is
    // destroyed after it; docks_ outlives both.
    nwb::FrameWindowSetHost host_;
    nwb::DebugWindowSet windows_;
    nwb::DebugGroupWindows* previous_ = nullptr;
};

}  // namespace cmdtest
