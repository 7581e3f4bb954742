// The debugger windows as docks of the main window: created hidden on the
// slot's side, shown and hidden, and the whole docking layout kept in the
// ".wsp" file. Every window kind: watch variables, C-symbol watch and call
// stack always; the register windows with a register access, the memory
// windows once their services are given, the disassembly view once its own
// are too.
#pragma once
#include <QMainWindow>

#include "ide/views/window_set_docks.h"
#include "ide/views/watch_window_services.h"
#include "ide/views/register_access.h"

namespace nwb {
class MemoryServices;
class MemoryDialogs;
class DisassemblyServices;
}  // namespace nwb

namespace nwb::qt {

class QtWindowSetDocks final : public WindowSetDocks {
public:
    QtWindowSetDocks(QMainWindow& window, WatchWindowServices& services, RegisterAccess* registers = nullptr)
        : window_(window), services_(services), registers_(registers) {}

    // What the memory windows use of the frame, and their transfer dialogs (null: the dump's
    // fill, download and upload stay disabled). Without services no memory window is offered.
    void SetMemoryServices(MemoryServices* services, MemoryDialogs* dialogs) {
        memoryServices_ = services;
        memoryDialogs_ = dialogs;
    }

    // What the disassembly view asks of the frame; without it slot 1 stays empty.
    void SetDisassemblyServices(DisassemblyServices* services) { disassemblyServices_ = services; }

    bool Offers(WindowKind kind) const override;
    MemoryWindow* CreateMemoryWindow(const SlotSpec& spec) override;
    CodeListingWindow* CreateCodeListingWindow(const SlotSpec& spec) override;
    DebugBar* CreateRegisterWindow(const SlotSpec& spec) override;
    WatchVariableWindow* CreateWatchWindow(const SlotSpec& spec) override;
    CSymbolWatchWindow* CreateCSymbolWatchWindow(const SlotSpec& spec) override;
    CallStackWindow* CreateCallStackWindow(const SlotSpec& spec) override;
    void DestroyWindow(DebugBar* window) override;
    bool IsWindowVisible(const DebugBar* window) const override;
    void ShowControlBar(DebugBar* window, bool show) override;
    LayoutOutcome SaveLayout(const std::string& path) override;
    LayoutOutcome LoadLayout(const std::string& path) override;

private:
    template <class Dock>
    Dock* Add(Dock* dock, const SlotSpec& spec);

    QMainWindow& window_;
    WatchWindowServices& services_;
    MemoryServices* memoryServices_ = nullptr;
    MemoryDialogs* memoryDialogs_ = nullptr;
    DisassemblyServices* disassemblyServices_ = nullptr;
    // The register windows' transfers; no register windows without them.
    RegisterAccess* registers_;
};

}  // namespace nwb::qt
