// The main frame's debugger windows: the 47 slots created for the project's
// device over a DebugWindowFactory, their open states and layout file, the
// View > Debug Windows toggles, the device layout pushed into them after
// Connect, and the refreshes in their fixed orders when the target stops or
// a value was edited. It answers the debug command group's DebugWindows face.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/debug/commands/debug_windows.h"
#include "ide/debug/commands/register_views.h"
#include "ide/project/project.h"
#include "ide/project/records.h"
#include "ide/views/debug_window_factory.h"
#include "ide/views/register_window.h"

namespace nwb {

struct CommandState;

// The device values the configure step pushes into the windows.
struct DebugWindowDevice {
    int addressMode = 0;
    uint32_t programLength = 0;        // the program memory Connect stored
    uint32_t programStart = 0;         // where the code space starts
    uint32_t familyProgramLength = 0;  // the family row's value from the database
    uint32_t cgRomSize = 0;
    uint32_t scratchStart = 0, scratchLength = 0;
    uint32_t eepromStart = 0, eepromSize = 0;
    uint32_t emulatorXDataStart = 0, emulatorXDataLength = 0;
    uint32_t xDataStart = 0, xDataLength = 0;
    bool romless = false;
    bool fixedXStart = false;
    uint32_t registerFileLength = 0;
};

// What the window functions read of the frame.
class DebugWindowHost {
public:
    virtual ~DebugWindowHost() = default;
    virtual bool IsDebugging() = 0;
    virtual bool IsDebugRun() = 0;
    virtual bool IsHalted() = 0;
    virtual bool IsOtpRunning() = 0;
    virtual bool IsLineStepping() = 0;
    // The debug target's call-stack lines, its frame list rebuilt.
    virtual std::vector<std::string> CallStackLines() = 0;
    virtual DebugWindowDevice Device() = 0;
    virtual void ShowCreateFailure(const std::string& text) = 0;
    // Whether the layout file is written and read (not an OTP-only project, "Save Workspace" set).
    virtual bool LayoutFileEnabled() = 0;
    // The frame's 47 window-state records, and the project's copied into them.
    virtual WindowStates& States() = 0;
    virtual void CopyProjectWindowStates() = 0;
    virtual std::vector<std::string> WatchNames() = 0;
    virtual CWatchTabTexts CWatchLists() = 0;
    // The chip's register masks and tables the register windows take after Connect.
    virtual RegisterWindowConfig RegisterTables() = 0;
    // Held while a refresh reads the stopped target (holds nest): the debug target then reads its
    // PC and frame once for every expression of the refresh.
    virtual void HoldTargetFrame(bool hold) = 0;
};

// The layout file beside a workspace file: its extension replaced by ".wsp".
std::string LayoutFilePath(const std::string& workspacePath);

class FrameDebugWindows final : public DebugWindows, public RegisterViews {
public:
    explicit FrameDebugWindows(DebugWindowHost& host) : host_(host) {}
    FrameDebugWindows(const FrameDebugWindows&) = delete;
    FrameDebugWindows& operator=(const FrameDebugWindows&) = delete;

    // The windows' maker; null: none (the windows of a project then do not exist).
    void SetFactory(DebugWindowFactory* factory);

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
    void RefreshAfterValueEdit();
    void RefreshDebugBar(int slot);
    void RefreshMemoryWindows();
    // Every memory window's cache dropped (after a download changed the target's memory).
    void ReloadMemoryWindows();
    void SetCodeMemoryOnline();
    // The memory window's "&Download file" command; nothing when the slot holds no window.
    void DownloadIntoMemoryWindow(int slot);

    // ---- the disassembly view, as the debug commands reach it ----
    // The binding the disassembly view lists through, also for a view made later.
    void SetDisassemblyBinding(NrDisassembly* binding);
    // Its range and visibility; false when it does not exist.
    bool DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) const;
    void ShowDisassemblyWindow();
    // After a stop: the PC's line into view and marked; mode 1 only when the line is visible.
    void ShowPcInDisassembly(uint32_t pc, int mode);
    void RefreshWatchWindow();
    void RefreshExpandedRegisterWindow();
    void UpdateCallStackWindow();
    void UpdateCSymbolWatchWindow();

    // ---- DebugWindows ----
    void ConfigureDebugWindows() override;
    void ClearDebugWindowValues() override;
    void SetDebugWindowsOffline(bool offline) override;
    void SetDebugWindowsValuesValid(bool valid) override;
    void RefreshDebugWindows() override;
    void HideDebugWindows() override;
    void ShowDebugWindows() override;
    bool IsDebugWindowVisible(unsigned commandId) override;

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
    // Offline unless a stopped session may be read (the OTP test where the toggle has it).
    bool ToggleOffline(bool otpMatters) const;
    void FillCallStack();
    // The window of the external-register banks (DalenA's, or the internal I/O of OrvoB and OrvoD).
    RegisterWindow* ExternalBankWindow() const;

    DebugWindowHost& host_;
    DebugWindowFactory* factory_ = nullptr;
    std::array<DebugBar*, kDebugWindowCount> bars_{};
    std::array<MemoryWindow*, kMemoryWindowCount> memory_{};
    WatchVariableWindow* watch_ = nullptr;
    CSymbolWatchWindow* cwatch_ = nullptr;
    CallStackWindow* callStack_ = nullptr;
    NrDisassembly* disassembly_ = nullptr;
};

}  // namespace nwb
