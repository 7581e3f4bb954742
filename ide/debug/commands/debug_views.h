// What the debug command group asks of the windows: the output panes, the
// status bar, menus and toolbars, the editors' breakpoint marks and caret,
// the debugger views, the breakpoints dialog and the progress dialog. The GUI binds
// them; tests record them. Every member has a harmless default.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nwb {

class NrDebugCommands;
class NrDisassembly;

class DebugViews {
public:
    virtual ~DebugViews() = default;

    // ---- output panes ----
    // Brings the "Debug" pane to the front and appends.
    virtual void AppendDebug(const std::string&) {}
    virtual void ClearDebug() {}
    virtual void AppendOtp(const std::string&) {}
    virtual void ResetRawCommand() {}
    virtual void ShowRawCommandPane() {}
    virtual void ShowToolPane() {}

    // ---- frame ----
    virtual void UpdateConnectionIndicator(bool /*connected*/) {}
    virtual void UpdateStatusBar() {}
    virtual void BringToFront() {}
    virtual void InsertDebugMenu() {}
    // The View menu's pop-up by menu resource.
    virtual void SetViewMenu(int /*resource*/) {}
    // The debug toolbars update their buttons at once.
    virtual void UpdateDebugToolbars() {}
    // Stop Running stays usable while a step pumps (0 before, 1 after).
    virtual void SetStopButtonState(int /*state*/) {}
    virtual void ShowFunctionViewTab() {}
    // The function tree of the project bar from the debug target's lists.
    virtual void FillFunctionTree() {}
    virtual void HideFunctionViewTab() {}
    virtual void CloseOtpSheet() {}

    // ---- editors ----
    virtual void SaveModifiedDocuments() {}
    // The active document's path, none without one (or without a path).
    virtual std::optional<std::string> ActiveDocumentPath() { return std::nullopt; }
    // 1-based caret line of the active editor view.
    virtual int CaretLine() { return 0; }
    virtual std::vector<std::string> OpenDocumentPaths() { return {}; }
    // 1-based lines marked in the gutter of the open document.
    virtual std::vector<int> BreakpointMarks(const std::string& /*path*/) { return {}; }
    // Sets or clears the mark of a 0-based line in every view of the file.
    virtual void SetBreakpointMark(const std::string& /*path*/, int /*line0*/, bool /*on*/) {}
    virtual void ClearBreakpointMarks(const std::string& /*path*/) {}
    // Opens a source file (drive-less paths against the project folder).
    virtual bool OpenSourceFile(const std::string& /*path*/) { return false; }
    // The active view moves its caret to the 0-based line.
    virtual void GoToLine(int /*line0*/) {}

    // ---- debugger views ----
    virtual void ConfigureDebugWindows() {}
    virtual void ClearDebugWindowValues() {}
    virtual void SetDebugWindowsOffline(bool) {}
    virtual void SetDebugWindowsValuesValid(bool) {}
    virtual void RefreshDebugWindows() {}
    virtual void RefreshMemoryWindows() {}
    // Drops every memory window's cached contents.
    virtual void ReloadMemoryWindows() {}
    // Records which debug windows are visible and hides them.
    virtual void HideDebugWindows() {}
    // Shows (and refreshes) the ones recorded as visible.
    virtual void ShowDebugWindows() {}
    virtual void SetCodeMemoryOnline() {}
    // Whether the window of a View-menu command exists and is visible.
    virtual bool IsDebugWindowVisible(unsigned /*commandId*/) { return false; }
    // The disassembly window: false when it does not exist.
    virtual bool DisassemblyWindow(uint32_t& /*start*/, uint32_t& /*size*/, bool& /*visible*/) { return false; }
    virtual void ShowDisassemblyWindow() {}
    virtual void ShowPcInDisassembly(uint32_t /*pc*/, int /*mode*/) {}
    virtual void SetDisassemblyBinding(NrDisassembly*) {}
    // The register windows keep their state for the next connection.
    virtual void KeepRegisterWindowState() {}
    virtual bool IsExtRegisterDualBuffered() { return false; }
    // The external-register window: its number of banks (0: it shows none,
    // or there is no such window) and, on the expanded banks of emulator
    // type 6, a bank's start address and size.
    virtual int ExternalRegisterBankCount() { return 0; }
    virtual bool ExternalRegisterBankRange(int /*bank*/, uint32_t& /*start*/, uint32_t& /*size*/) { return false; }

    // ---- dialogs ----
    // The breakpoints dialog: applies its changes through the group; true on
    // OK; goFile/goLine say where to go when it asked to.
    virtual bool RunBreakpointsDialog(NrDebugCommands&, uint32_t /*romSize*/, std::string& /*goFile*/,
                                      int& /*goLine*/) {
        return false;
    }
};

}  // namespace nwb
