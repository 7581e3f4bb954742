#include "ide/views/qt/qt_window_set_docks.h"

#include <QAction>
#include <QDockWidget>

#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/call_stack_dock.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "platform/outfile.h"
#include "platform/regular_file.h"

namespace nwb::qt {
namespace {

// Far above any saved window layout; the file is held whole in memory.
constexpr std::uint64_t kMaxLayoutFileBytes = 16u << 20;

QDockWidget* DockOf(const DebugBar* window) { return dynamic_cast<QDockWidget*>(const_cast<DebugBar*>(window)); }

}  // namespace

bool QtWindowSetDocks::Offers(WindowKind kind) const {
    return kind == WindowKind::Watch || kind == WindowKind::CSymbolWatch || kind == WindowKind::CallStack ||
           (kind == WindowKind::Memory && memoryServices_ != nullptr) ||
           (kind == WindowKind::Register && registers_);
}

template <class Dock>
Dock* QtWindowSetDocks::Add(Dock* dock, const SlotSpec& spec) {
    // The bottom windows share one full-width row as tabs, so that their lines are not cut.
    QDockWidget* sibling = nullptr;
    for (QDockWidget* other : window_.findChildren<QDockWidget*>())
        if (other != dock && dynamic_cast<DebugBar*>(other) && window_.dockWidgetArea(other) == Qt::BottomDockWidgetArea &&
            spec.dock == DockSide::Bottom)
            sibling = other;
    if (sibling) {
        window_.tabifyDockWidget(sibling, dock);
    } else if (spec.dock == DockSide::Bottom) {
        window_.addDockWidget(Qt::BottomDockWidgetArea, dock, Qt::Vertical);
    } else {
        window_.addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    // Created hidden: a command, the debug session or the layout file shows it.
    dock->hide();
    return dock;
}

MemoryWindow* QtWindowSetDocks::CreateMemoryWindow(const SlotSpec& spec) {
    if (!memoryServices_) return nullptr;
    return Add(new MemoryDock(spec, *memoryServices_, memoryDialogs_, &window_), spec);
}

CodeListingWindow* QtWindowSetDocks::CreateCodeListingWindow(const SlotSpec& spec) {
    // The code view lists instructions, not a dump.
    if (!memoryServices_ || !disassemblyServices_) return nullptr;
    return Add(new DisassemblyDock(spec, *memoryServices_, *disassemblyServices_, memoryDialogs_, &window_), spec);
}
DebugBar* QtWindowSetDocks::CreateRegisterWindow(const SlotSpec& spec) {
    const auto kind = RegisterWindowKindOf(spec);
    if (!kind || !registers_) return nullptr;
    return Add(new RegisterDock(spec, *kind, *registers_, &window_), spec);
}

WatchVariableWindow* QtWindowSetDocks::CreateWatchWindow(const SlotSpec& spec) {
    return Add(new WatchVariablesDock(spec, services_, &window_), spec);
}

CSymbolWatchWindow* QtWindowSetDocks::CreateCSymbolWatchWindow(const SlotSpec& spec) {
    return Add(new CSymbolWatchDock(spec, services_, &window_), spec);
}

CallStackWindow* QtWindowSetDocks::CreateCallStackWindow(const SlotSpec& spec) {
    return Add(new CallStackDock(spec, services_, &window_), spec);
}

void QtWindowSetDocks::DestroyWindow(DebugBar* window) {
    QDockWidget* dock = DockOf(window);
    if (!dock) return;
    window_.removeDockWidget(dock);
    delete dock;
}

bool QtWindowSetDocks::IsWindowVisible(const DebugBar* window) const {
    // Open, also when tabbed behind another dock.
    const QDockWidget* dock = DockOf(window);
    return dock && dock->toggleViewAction()->isChecked();
}

void QtWindowSetDocks::ShowControlBar(DebugBar* window, bool show) {
    QDockWidget* dock = DockOf(window);
    if (!dock) return;
    dock->setVisible(show);
    if (show) dock->raise();
}

bool QtWindowSetDocks::SaveLayout(const std::string& path) {
    const QByteArray state = window_.saveState();
    platform::OutputFile out;
    if (out.open(path, true) != platform::OutputError::None) return false;
    const bool written = std::fwrite(state.constData(), 1, static_cast<size_t>(state.size()), out.stream()) ==
                         static_cast<size_t>(state.size());
    if (!out.finish() || !written) return false;
    platform::OutputFile* files[] = {&out};
    return platform::commitOutputs(files, 1) == platform::OutputError::None;
}

bool QtWindowSetDocks::LoadLayout(const std::string& path) {
    // Only a regular file of a sane size: a FIFO at the path would block the
    // project's open, a device would never end.
    std::string bytes;
    if (platform::ReadRegularFile(path, bytes, kMaxLayoutFileBytes) != platform::InputError::None) return false;
    // A file the window refuses leaves the layout as it is.
    return window_.restoreState(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace nwb::qt
