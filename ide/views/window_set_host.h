// What the debugger window set asks of its host: the debug session's state,
// the debug target's call stack, the device's values pushed into the windows
// after Connect, the window-state records and watch lists of the project, and
// the register tables. The frame's debug side answers it (FrameWindowSetHost);
// tests fake it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ide/project/records.h"
#include "ide/views/debug_window_kinds.h"
#include "ide/views/register_windows.h"

namespace nwb {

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

class WindowSetHost {
public:
    virtual ~WindowSetHost() = default;
    virtual bool IsDebugging() = 0;
    virtual bool IsDebugRun() = 0;
    virtual bool IsHalted() = 0;
    virtual bool IsOtpRunning() = 0;
    // A step or another command is under way: the windows are not refreshed until it ends.
    virtual bool IsLineStepping() = 0;
    // The debug target's call-stack lines, its frame list rebuilt.
    virtual CallStackListing CallStackLines() = 0;
    virtual DebugWindowDevice Device() = 0;
    virtual void ShowCreateFailure(const std::string& text) = 0;
    // Whether the layout file is written and read (not an OTP-only project, "Save Workspace" set).
    virtual bool LayoutFileEnabled() = 0;
    // A layout file that was not used: one line for the Debug pane.
    virtual void LayoutFileIgnored(const std::string& line) = 0;
    // A layout file that could not be written: a box (it is written as the project closes, when
    // no pane is left to read).
    virtual void LayoutFileNotWritten(const std::string& text) = 0;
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

}  // namespace nwb
