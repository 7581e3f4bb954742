/*
 * Builds the debugger's windows as dock widgets of one main window and keeps their arrangement in
 * a layout file. The Create methods check that the services a window needs are set, construct the
 * dock with the main window as parent and pass it to Add, which places it and leaves it hidden.
 * Callers hold the docks through window interfaces, so showing, hiding and destroying first cast
 * back to the dock widget. Services must be set before the windows that need them are created, and
 * the docks must exist before a layout is loaded, because the load checks the file against their
 * object names.
 */
#include "ide/views/qt/qt_window_set_docks.h"

#include <QAction>
#include <QDockWidget>
#include <QToolBar>

#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/call_stack_dock.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "ide/views/layout_file.h"

namespace nwb::qt {
namespace {

// A cross-cast from the debugger's interface to the Qt side of the same object. It gives null for
// a null window and for one that is no dock widget, so the callers test the result. The const_cast
// lets const queries share it.
QDockWidget* DockOf(const DebugBar* window) { return dynamic_cast<QDockWidget*>(const_cast<DebugBar*>(window)); }

}  // namespace

// The answer follows the services held at the time of the call: Memory turns from false to true
// once SetMemoryServices has been given a non-null pointer.
bool QtWindowSetDocks::Offers(WindowKind kind) const {
    return kind == WindowKind::Watch || kind == WindowKind::CSymbolWatch || kind == WindowKind::CallStack ||
           (kind == WindowKind::Memory && memoryServices_ != nullptr) ||
           (kind == WindowKind::Register && registers_);
}

// Expects a newly built dock whose parent is already the main window, and returns that same
// pointer. A side other than Bottom ends up on the right.
template <class Dock>
Dock* QtWindowSetDocks::Add(Dock* dock, const SlotSpec& spec) {
    // The bottom windows share one full-width row as tabs, so that their lines are not cut.
    QDockWidget* sibling = nullptr;
    // The new dock is a child of the window by now and so turns up in this search; without the
    // test against itself it could be tabbed onto itself. Docks that are no debugger window are
    // passed over, and with several at the bottom the last one found becomes the sibling.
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
    // Null tells the caller that no window was made. The dialogs may be null here, the services
    // may not, since they are dereferenced.
    if (!memoryServices_) return nullptr;
    return Add(new MemoryDock(spec, *memoryServices_, memoryDialogs_, &window_), spec);
}

CodeListingWindow* QtWindowSetDocks::CreateCodeListingWindow(const SlotSpec& spec) {
    // The code view lists instructions, not a dump.
    if (!memoryServices_ || !disassemblyServices_) return nullptr;
    return Add(new DisassemblyDock(spec, *memoryServices_, *disassemblyServices_, memoryDialogs_, &window_), spec);
}
DebugBar* QtWindowSetDocks::CreateRegisterWindow(const SlotSpec& spec) {
    // Empty when the slot is not one of the register windows; the kind is dereferenced below, so
    // this is tested together with the register access.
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
    // Taking the dock out of the layout does not free it, so the delete follows. The caller's
    // pointer is dangling afterwards.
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
    // Making a tabbed dock visible can leave it behind its neighbour; raising it brings its tab to
    // the front.
    if (show) dock->raise();
}

LayoutOutcome QtWindowSetDocks::SaveLayout(const std::string& path) {
    const QByteArray state = window_.saveState();
    // The saved state is binary and may contain zero bytes, so its length is passed explicitly.
    std::string problem = WriteLayoutFile(path, std::string_view(state.constData(), static_cast<size_t>(state.size())));
    // An empty problem text means success. Braced initialisers are evaluated left to right, so the
    // test is done before the string is moved from.
    return {problem.empty(), std::move(problem)};
}

LayoutOutcome QtWindowSetDocks::LoadLayout(const std::string& path) {
    // The window's reader is not made for damaged or foreign bytes: it sees only a state that is
    // framed as written and has the shape of this window's docks and bars.
    LayoutNames names;
    // Qt matches docks and bars in a saved state by object name, so these sets describe what a
    // fitting file may mention.
    for (const QDockWidget* dock : window_.findChildren<QDockWidget*>()) names.docks.insert(dock->objectName().toStdString());
    for (const QToolBar* bar : window_.findChildren<QToolBar*>()) names.toolBars.insert(bar->objectName().toStdString());
    LayoutRead read = ReadLayoutFile(path, names);
    if (read.load != LayoutLoad::Read) return {false, std::move(read.problem)};
    // The window can still turn down a state that passed the file checks; that is reported as a
    // failure with its own text.
    if (window_.restoreState(QByteArray(read.state.data(), static_cast<qsizetype>(read.state.size())))) return {true, {}};
    return {false, NotUsed(path, "the window refused it")};
}

}  // namespace nwb::qt
