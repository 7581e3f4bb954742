// The main frame's debugger windows: the 47 slots created for the project's
// device over the front end's WindowSetDocks, their open states and layout
// file, the View > Debug Windows toggles, the device layout pushed into them
// after Connect, and the refreshes in their fixed orders when the target
// stops or a value was edited. It answers the debug command group's faces of
// the windows: DebugGroupWindows, MemoryViews, DisassemblyView and
// RegisterViews; and the windows' TargetWrites: after a user's edit wrote the
// target, every other open window reads it again.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/debug/commands/debug_group_windows.h"
#include "ide/debug/commands/disassembly_view.h"
#include "ide/debug/commands/memory_views.h"
#include "ide/debug/commands/register_views.h"
#include "ide/project/project.h"
#include "ide/project/records.h"
#include "ide/views/window_set_docks.h"
#include "ide/views/register_window.h"
#include "ide/views/target_writes.h"
#include "ide/views/window_set_host.h"

namespace nwb {

struct CommandState;

// The layout file beside a workspace file: its extension replaced by ".wsp".
std::string LayoutFilePath(const std::string& workspacePath);

class DebugWindowSet final : public DebugGroupWindows,
                             public MemoryViews,
                             public DisassemblyView,
                             public RegisterViews,
                             public TargetWrites {
public:
    explicit DebugWindowSet(WindowSetHost& host) : host_(host) {}
    DebugWindowSet(const DebugWindowSet&) = delete;
    DebugWindowSet& operator=(const DebugWindowSet&) = delete;

    // The front end's docks that make the windows; null: none (the windows of a project then do not
    // exist).
    void SetDocks(WindowSetDocks* docks);

    DebugBar* Window(int slot) const;
    MemoryWindow* Memory(int slot) const;
    // The disassembly view; null when the slot holds none.
    CodeListingWindow* CodeListing() const;
    WatchVariableWindow* Watch() const { return watch_; }
    CSymbolWatchWindow* CSymbolWatch() const { return cwatch_; }
    CallStackWindow* CallStack() const { return callStack_; }
    // The register window of a slot; null when the slot holds none.
    RegisterWindow* Registers(int slot) const;

    // ---- creation and life ----
    void CreateWindowOfSlot(int slot, SlotVariant variant = SlotVariant::Standard);
    void CreateWatchWindow() { CreateWindowOfSlot(slot::kWatch); }
    void CreateCSymbolWatchWindow() { CreateWindowOfSlot(slot::kCSymbolWatch); }
    void CreateCallStackWindow() { CreateWindowOfSlot(slot::kCallStack); }
    void RestoreDebugWindows(const DEBUGMENUINFO& menu);
    void DestroyDebugWindows();
    void SaveDebugWindowVisibility(WindowStates& states) const;
    void ApplyWindowStates();
    // The watch windows show the frame's lists (the project's, as opened or carried over a retarget).
    void HandWatchLists();
    void SaveWindowLayout(const std::string& workspacePath);
    void LoadWindowLayout(const std::string& workspacePath);

    // ---- commands ----
    bool OnCommand(unsigned id);
    // The rule of a window command (enabled in a session, checked while visible); false for others
    // and for the commands whose rule the debug command group holds (their row says so).
    bool QueryCommand(unsigned id, CommandState& state) const;
    void ToggleMemoryWindow(int slot);
    // otpMatters: whether a running OTP operation keeps the window offline (not for the Xtensa groups).
    void ToggleDebugBar(int slot, bool otpMatters = true);
    void ToggleWatchWindow();
    void ToggleCSymbolWatchWindow();
    void ToggleCallStackWindow();

    // ---- refresh ----
    // A watch value was written: every open window reads again, as after any other edit.
    void RefreshAfterValueEdit() { RefreshAfterTargetWrite(nullptr); }
    // TargetWrites: every open window but the writer reads the target in the order of the stop
    // refresh, and every memory window's cache is dropped (a hidden one reads anew when shown).
    void RefreshAfterTargetWrite(const DebugBar* writer) override;
    void RefreshDebugBar(int slot);
    // The memory window's "&Download file" command; nothing when the slot holds no window.
    void DownloadIntoMemoryWindow(int slot);
    void RefreshWatchWindow();
    void RefreshExpandedRegisterWindow();
    void UpdateCallStackWindow();
    void UpdateCSymbolWatchWindow();

    // ---- DebugGroupWindows ----
    void ConfigureDebugWindows() override;
    void ClearDebugWindowValues() override;
    void SetDebugWindowsOffline(bool offline) override;
    void SetDebugWindowsValuesValid(bool valid) override;
    void RefreshDebugWindows() override;
    void HideDebugWindows() override;
    void ShowDebugWindows() override;
    bool IsDebugWindowVisible(unsigned commandId) override;

    // ---- MemoryViews ----
    void RefreshMemoryWindows() override;
    // Every memory window's cache dropped (after a download changed the target's memory).
    void ReloadMemoryWindows() override;
    void SetCodeMemoryOnline() override;
    void DownloadIntoProgramMemory() override { DownloadIntoMemoryWindow(slot::kCodeMemory); }
    void DownloadIntoCgromMemory() override { DownloadIntoMemoryWindow(slot::kCharGenerator); }

    // ---- DisassemblyView ----
    // The binding the disassembly view lists through, also for a view made later.
    void SetDisassemblyBinding(NrDisassembly* binding) override;
    // Its range and visibility; false when it does not exist.
    bool DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) override;
    void ShowDisassemblyWindow() override;
    // After a stop: the PC's line into view and marked; mode 1 only when the line is visible.
    void ShowPcInDisassembly(uint32_t pc, int mode) override;

    // ---- RegisterViews ----
    // The banked windows remember their active tab (the connection closes).
    void KeepRegisterWindowState() override;
    bool IsExtRegisterDualBuffered() override;
    int ExternalRegisterBankCount() override;
    bool ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) override;
    // The end of debugging: the banked windows' tabs all back.
    void RebuildBankTabs();

private:
    bool Visible(const DebugBar* bar) const;
    // The refresh of every visible window in its fixed order, `skip` (when not null) left out.
    void RefreshViews(const DebugBar* skip);
    void RefreshBarUnless(int slot, const DebugBar* skip);
    void RefreshMemoryWindows(const DebugBar* skip);
    // Offline unless a stopped session may be read (the OTP test where the toggle has it).
    bool ToggleOffline(bool otpMatters) const;
    void FillCallStack();
    // The window of the external-register banks (DalenA's, or the internal I/O of OrvoB and OrvoD).
    RegisterWindow* ExternalBankWindow() const;

    WindowSetHost& host_;
    WindowSetDocks* docks_ = nullptr;
    std::array<DebugBar*, kDebugWindowCount> bars_{};
    std::array<MemoryWindow*, kMemoryWindowCount> memory_{};
    CodeListingWindow* listing_ = nullptr;  // the code view, also in memory_ at its slot
    WatchVariableWindow* watch_ = nullptr;
    CSymbolWatchWindow* cwatch_ = nullptr;
    CallStackWindow* callStack_ = nullptr;
    NrDisassembly* disassembly_ = nullptr;
};

}  // namespace nwb
