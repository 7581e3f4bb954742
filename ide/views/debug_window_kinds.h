// The debugger windows' kinds as the window set drives them: one face per
// window kind over DebugBar. The program's docks implement them; tests use
// fakes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/views/debug_bar.h"
#include "ide/views/window_slots.h"

namespace nwb {

inline constexpr int kCWatchTabCount = 4;
using CWatchTabTexts = std::array<std::vector<std::string>, kCWatchTabCount>;

class MemoryWindow : public virtual DebugBar {
public:
    virtual void SetAddressMode(int mode) = 0;
    virtual void SetCellSize(int hexDigits) = 0;
    virtual void SetLength(uint32_t length) = 0;
    virtual void SetBaseAddress(uint32_t base) = 0;
    virtual void SetAddressWidth(int digits) = 0;
    // Invalidates the window's cache and reads through it.
    virtual void RefreshView() = 0;
    // Drops the cached contents only; the next read fetches the target.
    virtual void Reload() = 0;
    // The window's "&Download file" command: asks for the file and load address and transfers.
    virtual void OnDownloadFile() = 0;
};

class NrDisassembly;

// The disassembly view of slot 1: a memory window that lists instructions through the frame's
// disassembler binding and marks the PC.
class CodeListingWindow : public virtual MemoryWindow {
public:
    // Not owned; null until the frame connects.
    virtual void SetDisassembly(NrDisassembly* binding) = 0;
    virtual uint32_t GetStartAddress() const = 0;
    virtual uint32_t GetRangeSize() const = 0;
    // An absolute code address into view, then the PC marker; with onlyIfVisible only when the
    // address lies within the visible lines.
    virtual void ShowCodeAddress(uint32_t address, bool onlyIfVisible) = 0;
    // "&Show Current PC Address": the PC's line into view and marked.
    virtual void ShowCurrentPcAddress() = 0;
};

// The call stack's lines in the debug target's order, and which of them is the function the
// program stands in (-1: none): the target's order tells, not the position.
struct CallStackListing {
    std::vector<std::string> lines;
    int current = -1;
};

class CallStackWindow : public virtual DebugBar {
public:
    // The lines, the current one marked as the current frame.
    virtual void SetText(const CallStackListing& listing) = 0;
};

class CSymbolWatchWindow : public virtual DebugBar {
public:
    virtual void UpdateValues() = 0;
    virtual void SetExpressions(const CWatchTabTexts& tabs) = 0;
    virtual CWatchTabTexts GetExpressions() const = 0;
};

class WatchVariableWindow : public virtual DebugBar {
public:
    virtual int RefreshValues() = 0;
    virtual void SetSymbolNames(const std::vector<std::string>& names) = 0;
    virtual std::vector<std::string> GetSymbolNames() const = 0;
};

}  // namespace nwb
