// What the window set asks of the front end's docks: a window of a kind made,
// docked as its slot says and hidden, destroyed, shown and hidden, and the
// whole docking layout kept in a file. The program's docks implement it;
// tests use fakes.
#pragma once
#include <string>

#include "ide/views/debug_bar.h"
#include "ide/views/debug_window_kinds.h"
#include "ide/views/window_slots.h"

namespace nwb {

// What became of the layout file: done, or the text that says why not (empty when nothing need be
// said: no file to read).
struct LayoutOutcome {
    bool done = false;
    std::string problem;
};

class WindowSetDocks {
public:
    virtual ~WindowSetDocks() = default;
    // Whether this front end has windows of the kind; a kind it lacks leaves its slots empty.
    virtual bool Offers(WindowKind kind) const = 0;
    // A window made, docked as the slot says and hidden; null when it could not be created.
    virtual MemoryWindow* CreateMemoryWindow(const SlotSpec& spec) = 0;
    // The code view of a slot whose spec lists instructions (`codeView`).
    virtual CodeListingWindow* CreateCodeListingWindow(const SlotSpec& spec) = 0;
    virtual DebugBar* CreateRegisterWindow(const SlotSpec& spec) = 0;
    virtual WatchVariableWindow* CreateWatchWindow(const SlotSpec& spec) = 0;
    virtual CSymbolWatchWindow* CreateCSymbolWatchWindow(const SlotSpec& spec) = 0;
    virtual CallStackWindow* CreateCallStackWindow(const SlotSpec& spec) = 0;
    // The frame has cleared its pointers to the window already.
    virtual void DestroyWindow(DebugBar* window) = 0;
    // Open, also when tabbed behind another dock.
    virtual bool IsWindowVisible(const DebugBar* window) const = 0;
    virtual void ShowControlBar(DebugBar* window, bool show) = 0;
    // The whole docking layout to and from a file. A file that cannot be read, or whose content is
    // not a layout of this window, leaves the layout as it is.
    virtual LayoutOutcome SaveLayout(const std::string& path) = 0;
    virtual LayoutOutcome LoadLayout(const std::string& path) = 0;
};

}  // namespace nwb
