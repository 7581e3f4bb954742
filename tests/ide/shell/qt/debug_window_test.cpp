// The debugger through the real main window, offscreen: the OrvoN sample
// project built, Connect from the menu, F9 in the editor, Go to the stop's
// marker in the editor, the Debug menu and toolbar in each state of a session,
// the connection pane, the Raw Command pane answered by the simulator, the
// download's progress dialog and its Debug-pane summary, the mode menu a source
// window puts back, Stop Debugging and Disconnect leaving no child; the code
// memory window's fill, download and upload through its context menu and the
// program's dialogs; and New Project's Browse through the program's own save
// dialog.
#include <gtest/gtest.h>
#include <signal.h>

#include <sqlite3.h>
#include <unistd.h>

#include <QAbstractButton>
#include <map>
#include <QTabBar>
#include <QTreeWidget>
#include <QComboBox>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "fill_answer.h"
#include "../child_processes.h"
#include "../fakes.h"
#include "../project_frame.h"
#include "common/free_port.h"
#include "common/held_request.h"
#include "common/manual_clock.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "common/typed_text.h"
#include "fill_program.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/views/qt/register_dock.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/progress_dialog.h"
#include "ide/shell/qt/qt_ui_services.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/memory_dialog_checks.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "modal_helper.h"
#include "ide/shell/qt/project_workspace.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/text_pane.h"
#include "window_rig.h"

namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using nwb::qt::CNrREditView;
using nwb::qt::MainWindow;
using windowtest::WindowRig;

// The progress dialog on the screen now, if any.
nwb::qt::CProgressDlg* ShownProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<nwb::qt::CProgressDlg*>(w); d && d->isVisible()) return d;
    return nullptr;
}

class DebugWindowTest : public ::testing::Test {
protected:
    DebugWindowTest() : rig("nwb-debugwin-") {}
    // A memory window given room for `cells` cells a row in the dump's font, beside what the
    // dock's frame takes now.
    void GiveCellsARow(nwb::qt::MemoryDock& dock, int cells) {
        const nwb::DumpMetrics metrics = dock.Dump().Metrics();
        const int rowChars = dock.Mask().AddressWidth() + 1 + cells * (dock.Mask().DisplayWidth() + 1);
        rig.GiveDock(&dock, dock.width() - metrics.width + rowChars * metrics.charWidth, Qt::Horizontal);
    }
    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
    }
    MainWindow& Window() { return *rig.window; }
    nwb::qt::SourceDocuments& Docs() { return Window().Documents(); }
    CNrREditView* View() { return Docs().ActiveView(); }
    nwb::NrDebugCommands& Group() { return Window().Frame().DebugCommands(); }

    bool PumpUntil(const std::function<bool()>& done, int seconds = 60) { return windowtest::PumpUntil(done, seconds); }
    void Trigger(unsigned command) { rig.Trigger(command); }
    // A key to the editor, as a user presses it with the editor in front.
    void Key(Qt::Key key) {
        View()->setFocus();
        Window().Commands().UpdateAll();
        QTest::keyClick(View(), key);
    }
    std::string DebugPane() { return Window().Output().Pane(nwb::PaneKind::Debug)->toPlainText().toStdString(); }
    uint8_t LineState(int line0) { return Docs().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(line0)]; }
    QString ModeMenu() {
        const QList<QAction*> items = Window().menuBar()->actions();
        return items.size() > 4 && items[4]->menu() ? items[4]->menu()->objectName() : QString();
    }

    // The sample as a project of OrvoNB on its simulator, built with debug
    // information. The program ends in a loop of its own instead of halting,
    // so that it runs until it is stopped.
    // With `fillBytes`, the program carries that many constant bytes behind its code, from the
    // global label fill_bytes on (byte i is FillByte(i)), so that its download takes many requests.
    void OpenAndBuild(uint32_t fillBytes = 0) {
        source = rig.folder + "counter.s";
        std::ifstream in(fs::path(NV_SAMPLES_DIR) / "counter.s");
        std::string text, line;
        while (std::getline(in, line)) text += (line.find("halt") != std::string::npos ? "" : line) + "\n";
        text += windowtest::FillSource(fillBytes);
        std::ofstream(source) << text;
        // The sample is ADL code: the new project's own start-up settings run it.
        ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuildOrvoN("demo", source));
    }

    // The Debug commands' actions and, where the Debug toolbar shows them,
    // their buttons: enabled and disabled as the state asks; a picture of the
    // window and of the menu bar's Debug menu.
    void ExpectCommands(const char* state, const std::vector<unsigned>& enabled, const std::vector<unsigned>& disabled) {
        SCOPED_TRACE(state);
        Window().Commands().UpdateAll();
        QToolBar* bar = Window().Commands().Toolbar(nwb::res::IDW_DEBUG_BAR);
        ASSERT_NE(bar, nullptr);
        auto check = [&](unsigned command, bool on) {
            QAction* a = Window().Commands().Action(command);
            ASSERT_NE(a, nullptr) << command;
            EXPECT_EQ(a->isEnabled(), on) << command << " " << a->text().toStdString();
            if (QWidget* button = bar->widgetForAction(a)) {
                EXPECT_EQ(button->isEnabled(), on) << command << " on the toolbar";
            }
        };
        for (unsigned c : enabled) check(c, true);
        for (unsigned c : disabled) check(c, false);
        SaveScreenshot(&Window(), (std::string("debug_window_") + state).c_str());
        const QList<QAction*> items = Window().menuBar()->actions();
        QMenu* debug = nullptr;
        for (QAction* m : items)
            if (m->isVisible() && m->text() == "&Debug") debug = m->menu();
        ASSERT_NE(debug, nullptr);
        debug->popup(Window().mapToGlobal(QPoint(300, 40)));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        SaveScreenshot(debug, (std::string("debug_menu_") + state).c_str());
        debug->hide();
    }

    // Where the simulator's code memory differs from the fill ("" when it holds it whole), read
    // back over the connection in a halted session.
    std::string FillMismatch(uint32_t bytes) {
        return windowtest::FillMismatch(Group().GetDebugger(), bytes, targetconn::kMemUnits,
                                        [&](uint16_t* units, uint32_t address, uint32_t count) {
                                            return Group().ReadTargetMemory(units, address, count,
                                                                            targetconn::code::kReadCode);
                                        });
    }

    WindowRig rig;
    std::string source;
};

TEST_F(DebugWindowTest, ConnectF9GoShowsTheStopInTheEditorThenStopAndDisconnect) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    auto* connection = Window().findChild<QLabel*>(QString::number(nwb::res::ID_INDICATOR_CONNECTION));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->accessibleName(), "Not connected");
    ASSERT_TRUE(Docs().Open(source));
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(ModeMenu(), "137");
    ExpectCommands("offline", {id::ID_TOGGLE_CONNECTION, id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER, id::ID_DEBUG_RESET},
                   {id::ID_DEBUG_GO, id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_STOP_DEBUGGING_BAR, id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_DEBUG_UPDATE_VALUES});

    // Debug > Connect starts the simulator; the status bar says so.
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); }))
        << DebugPane() << (rig.ui.boxes.empty() ? "" : rig.ui.boxes.front().text);
    EXPECT_NE(DebugPane().find("Emulator connected"), std::string::npos) << DebugPane();
    EXPECT_EQ(connection->accessibleName(), "Connected");
    EXPECT_EQ(connection->toolTip(), "Connected");
    EXPECT_EQ(shelltest::ChildProcesses(), std::vector<std::string>{"OrvoNSim"});
    ExpectCommands("connected", {id::ID_TOGGLE_CONNECTION, id::ID_DEBUG_GO, id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER},
                   {id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_STOP_DEBUGGING_BAR, id::ID_DEBUG_SHOW_NEXT_STATEMENT});

    // The Raw Command pane: a line typed into it goes to the simulator, whose answer comes back.
    Window().Frame().OnCommand(nwb::res::ID_SHOW_RAW_COMMAND);
    auto* raw = Window().Output().RawPane();
    ASSERT_NE(raw, nullptr);
    Window().Output().setCurrentWidget(raw);
    raw->setFocus();
    QTest::keyClicks(raw, "00 00");
    QTest::keyClick(raw, Qt::Key_Return);
    const QStringList rawLines = raw->toPlainText().split('\n');
    ASSERT_EQ(rawLines.size(), 3) << raw->toPlainText().toStdString();
    EXPECT_EQ(rawLines[0], "Tx>00 00");
    EXPECT_TRUE(rawLines[1].startsWith("Rx>")) << rawLines[1].toStdString();
    EXPECT_GT(rawLines[1].size(), 3);
    EXPECT_EQ(rawLines[1].indexOf("Error"), -1) << rawLines[1].toStdString();
    EXPECT_EQ(rawLines[2], "Tx>");
    SaveScreenshot(&Window(), "debug_window_raw_command");

    // F9 on the counter's call in the editor; Go: the download shows its
    // progress over a disabled window, the stop its marker in the editor.
    const int callLine0 = 19;  // "call accumulate"
    ASSERT_EQ(View()->document()->findBlockByNumber(callLine0).text().trimmed().left(4), "call");
    View()->GoToLine0(callLine0);
    Key(Qt::Key_F9);
    EXPECT_TRUE(LineState(callLine0) & nwb::kLineBreakpoint);
    bool progressShown = false, windowDisabled = false;
    QString progressTitle;
    rig.ui.onProgress = [&] {
        nwb::qt::CProgressDlg* d = ShownProgressDialog();
        progressShown = d != nullptr;
        if (!d) return;
        progressTitle = d->windowTitle();
        windowDisabled = !Window().isEnabled();
        SaveScreenshot(d, "debug_window_download_progress");
    };
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] {
        return Group().Session().IsHalted() && View() && (LineState(callLine0) & nwb::kLineCurrentStatement);
    })) << DebugPane();
    EXPECT_GE(rig.ui.progressDialogs, 1);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(progressTitle, "Download");
    EXPECT_TRUE(windowDisabled);
    EXPECT_EQ(ShownProgressDialog(), nullptr);
    EXPECT_TRUE(Window().isEnabled());
    // The download's summary (the link's check sum and byte count, the project's padding) and the
    // reset's start-up registers, as the session start wrote them.
    EXPECT_TRUE(std::regex_search(DebugPane(), std::regex("Application downloaded\\.\n"
                                                          "Rom Checksum:   0x[0-9A-F]{4}h, Rom Byte Count:   [0-9]{4,}\n"
                                                          "Memory padding: None\n"
                                                          "Emulator reset\\.\n"
                                                          "Initializing the ADL bit\n"
                                                          "Stack Initialized\nProgram Counter Initialized\n")))
        << DebugPane();
    EXPECT_EQ(fs::path(Docs().ActiveFrame()->Doc().GetPathName()), fs::path(source));
    EXPECT_EQ(View()->textCursor().blockNumber(), callLine0);
    EXPECT_NE(View()->Gutter()->accessibleDescription().indexOf("line 20: breakpoint, current statement"), -1)
        << View()->Gutter()->accessibleDescription().toStdString();
    // The session's Debug popup stands where the Build popup stood, the only "&Debug" in the bar.
    EXPECT_EQ(ModeMenu(), "135");
    int debugMenus = 0;
    for (QAction* m : Window().menuBar()->actions()) debugMenus += m->isVisible() && m->text() == "&Debug";
    EXPECT_EQ(debugMenus, 1);
    ExpectCommands("stopped",
                   {id::ID_DEBUG_GO, id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER, id::ID_DEBUG_STEP_OUT, id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_STOP_DEBUGGING_BAR,
                    id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_DEBUG_UPDATE_VALUES, id::ID_DEBUG_RESET},
                   {id::ID_DEBUG_STOP_RUNNING});
    SaveScreenshot(Docs().ActiveFrame(), "debug_window_stop_marker");

    // View > OrvoN Standard Registers: the dock shows the stopped target's registers, and a digit
    // typed into BC reaches the target.
    Trigger(id::ID_VIEW_ORVON_STANDARD_REGISTERS);
    nwb::qt::RegisterDock* registers = nullptr;
    for (QDockWidget* dock : Window().findChildren<QDockWidget*>()) {
        auto* candidate = dynamic_cast<nwb::qt::RegisterDock*>(dock);
        if (candidate && candidate->Model().Kind() == nwb::RegisterWindowKind::OrvoNStandard) registers = candidate;
    }
    ASSERT_NE(registers, nullptr);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(registers->isVisible());
    EXPECT_TRUE(Window().Commands().Action(id::ID_VIEW_ORVON_STANDARD_REGISTERS)->isChecked());
    // The registers as the windows read them, through the face they use.
    nwb::RegisterAccess& access = Window().Frame().Debug().Registers();
    const nwb::RegisterTransfer record{nwb::RegisterSet::OrvoNRecord};
    std::vector<uint32_t> regs(nwb::kOrvoNRecordUnits);
    ASSERT_EQ(access.Read(record, regs), nwb::kOrvoNRecordUnits);
    char pc[16];
    std::snprintf(pc, sizeof pc, "%08x", regs[12]);
    nwb::RegisterMask& mask = *registers->Model().CurrentMask();
    EXPECT_EQ(mask.Values()[14], pc);
    nwb::qt::MaskEdit& edit = *registers->CurrentEdit();
    QTextCursor at(edit.document());
    at.setPosition(edit.ToDocument(mask.ValuePosFromRow(2) + 2));
    edit.setFocus();
    edit.setTextCursor(at);
    QTest::keyClicks(&edit, "5");
    ASSERT_EQ(access.Read(record, regs), nwb::kOrvoNRecordUnits);
    EXPECT_EQ((regs[1] >> 20) & 0xF, 5u) << std::hex << regs[1];
    SaveScreenshot(&Window(), "debug_window_orvon_registers");

    // A register changed behind the window's back shows once the user drags the dock wider.
    std::vector<uint32_t> de(nwb::kOrvoNRecordUnits);
    de[2] = 0x00123456;
    ASSERT_TRUE(access.Write({nwb::RegisterSet::OrvoNRecord, 0, 0, 1u << 2}, de));
    EXPECT_NE(mask.Values()[3], "00123456");
    Window().resizeDocks({registers}, {registers->width() + 120}, Qt::Horizontal);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(mask.Values()[3], "00123456");
    EXPECT_TRUE(edit.toPlainText().contains("00123456")) << edit.toPlainText().toStdString();
    Trigger(id::ID_VIEW_ORVON_STANDARD_REGISTERS);

    // View > Internal IO Memory: the timers' bank; a resize reads it again too.
    Trigger(id::ID_VIEW_ORVON_INTERNAL_IO);
    nwb::qt::RegisterDock* io = nullptr;
    for (QDockWidget* dock : Window().findChildren<QDockWidget*>()) {
        auto* candidate = dynamic_cast<nwb::qt::RegisterDock*>(dock);
        if (candidate && candidate->Model().Kind() == nwb::RegisterWindowKind::OrvoNInternalIo) io = candidate;
    }
    ASSERT_NE(io, nullptr);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(io->isVisible());
    const auto& timers = static_cast<const nwb::MemMapMask&>(io->Model().Mask(io->Model().GetCurrentBank()));
    ASSERT_GT(timers.CellCount(), 3);
    const int timerRow = timers.RowOfCell(3);
    ASSERT_TRUE(nwb::WriteUnit(access, {nwb::RegisterSet::OrvoNInternalIo, timers.Rows()[static_cast<size_t>(timerRow)].address, 0,
                                        1u << timerRow},
                               0x6c));
    Window().resizeDocks({io}, {io->width() + 80}, Qt::Horizontal);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(timers.Values()[3], "6c");
    SaveScreenshot(&Window(), "debug_window_orvon_internal_io_resized");
    Trigger(id::ID_VIEW_ORVON_INTERNAL_IO);

    // A source window coming to the front keeps the session's Debug popup.
    const std::string notes = rig.folder + "notes.s";
    std::ofstream(notes) << "; notes\n";
    ASSERT_TRUE(Docs().Open(notes));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ModeMenu(), "135");
    ASSERT_TRUE(Docs().Open(source));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fs::path(Docs().ActiveFrame()->Doc().GetPathName()), fs::path(source));
    EXPECT_EQ(ModeMenu(), "135");

    // Without the breakpoint the program runs until it is stopped.
    View()->GoToLine0(callLine0);
    Key(Qt::Key_F9);
    EXPECT_FALSE(LineState(callLine0) & nwb::kLineBreakpoint);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return !Group().Session().IsHalted(); })) << DebugPane();
    ExpectCommands("running", {id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_STOP_DEBUGGING_BAR},
                   {id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER, id::ID_DEBUG_STEP_OUT, id::ID_DEBUG_RESET, id::ID_DEBUG_UPDATE_VALUES,
                    id::ID_DEBUG_SHOW_NEXT_STATEMENT});
    Trigger(id::ID_DEBUG_STOP_RUNNING);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted(); })) << DebugPane();

    // Stop Debugging ends the session and puts the Build popup back; Disconnect leaves no child.
    Trigger(id::ID_DEBUG_STOP_DEBUGGING);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
    EXPECT_NE(DebugPane().find("Program stopped."), std::string::npos) << DebugPane();
    EXPECT_EQ(ModeMenu(), "137");
    EXPECT_FALSE(LineState(callLine0) & nwb::kLineCurrentStatement);
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_EQ(connection->accessibleName(), "Not connected");
    EXPECT_TRUE(shelltest::ChildProcesses().empty()) << testing::PrintToString(shelltest::ChildProcesses());
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    SaveScreenshot(&Window(), "debug_window_disconnected");
}

// The simulator killed while the program runs: the session goes offline by itself; one box and
// the Debug pane's last line say the connection was lost and why; the picture says "Not
// connected", the Build popup is back, Connect is offered and Stop Running and Stop Debugging are
// not; no child is left, not even a zombie. Connect and F5 then stop at the breakpoint again.
TEST_F(DebugWindowTest, ASimulatorKilledWhileTheProgramRunsIsToldOnceAndConnectWorksAgain) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    auto* connection = Window().findChild<QLabel*>(QString::number(nwb::res::ID_INDICATOR_CONNECTION));
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(Docs().Open(source));
    const int callLine0 = 19;  // "call accumulate"
    const auto haltedOnTheCall = [&] {
        return Group().Session().IsHalted() && View() && (LineState(callLine0) & nwb::kLineCurrentStatement);
    };
    View()->GoToLine0(callLine0);
    Key(Qt::Key_F9);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil(haltedOnTheCall)) << DebugPane();
    Key(Qt::Key_F9);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return !Group().Session().IsHalted(); })) << DebugPane();

    auto* sim = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm());
    ASSERT_NE(sim, nullptr);
    ASSERT_EQ(kill(sim->SimulatorPid(), SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected() && !rig.ui.boxes.empty(); })) << DebugPane();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const std::string told = nwb::LinkLostText(targetconn::LinkLoss::kProcessEnded);
    ASSERT_EQ(rig.ui.boxes.size(), 1u) << rig.ui.boxes.back().text;
    EXPECT_EQ(rig.ui.boxes[0].text, told);
    const std::string pane = DebugPane();
    EXPECT_EQ(pane.substr(pane.rfind('\n', pane.size() - 2) + 1), told + "\n") << pane;
    EXPECT_EQ(connection->accessibleName(), "Not connected");
    EXPECT_EQ(ModeMenu(), "137");
    EXPECT_TRUE(shelltest::ChildProcesses().empty()) << testing::PrintToString(shelltest::ChildProcesses());
    ExpectCommands("link_lost", {id::ID_TOGGLE_CONNECTION, id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER, id::ID_DEBUG_RESET},
                   {id::ID_DEBUG_GO, id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_STOP_DEBUGGING_BAR, id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_DEBUG_UPDATE_VALUES});

    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    View()->GoToLine0(callLine0);
    Key(Qt::Key_F9);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil(haltedOnTheCall)) << DebugPane();
    EXPECT_EQ(rig.ui.boxes.size(), 1u) << rig.ui.boxes.back().text;
}

// ---------------------------------------------------------------- keyboard only

// What assistive technology reads of a widget: its name, or the text its
// accessible text interface exposes.
QString AccessibleName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}
QString AccessibleText(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QString();
}
// The label a screen reader names a control by.
QString LabelOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) return {};
    const auto labels = iface->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.front().first->text(QAccessible::Name);
}

// Every menu item assistive technology is given from the menu bar down (a
// hidden menu's items too: they stand in the tree, marked hidden), by the
// command it runs: each command once.
void CollectMenuItems(QAccessibleInterface* iface, std::map<QObject*, int>& seen, QStringList& names, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 8) return;
    auto* action = iface->role() == QAccessible::MenuItem ? qobject_cast<QAction*>(iface->object()) : nullptr;
    if (action && !action->menu() && !action->isSeparator()) {
        ++seen[action];
        names << iface->text(QAccessible::Name);
    }
    for (int i = 0; i < iface->childCount(); ++i) CollectMenuItems(iface->child(i), seen, names, depth + 1);
}

class KeyboardWalkTest : public DebugWindowTest {
protected:
    // A key as a user presses it: to whatever holds the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Window().Commands().UpdateAll();
        QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                      : QApplication::focusWidget()     ? QApplication::focusWidget()
                                                        : &Window();
        QTest::keyClick(to, key, mods);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Where a dialog's keys go: its focus, once the window system has made it the
    // active window (late on a loaded machine; until then its mnemonics and keys reach nothing).
    static QWidget* DialogFocus(QDialog* d) {
        (void)QTest::qWaitForWindowActive(d);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWhenShownWaitMs &&
               !(QApplication::activeWindow() == d && QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget())))
            QTest::qWait(10);
        QWidget* f = QApplication::focusWidget();
        return f && d->isAncestorOf(f) ? f : d;
    }
    // Whatever fails inside a dialog's check, the dialog does not stay up to hang the walk.
    struct CloseAtEnd {
        QDialog* d;
        ~CloseAtEnd() {
            if (d->isVisible()) d->reject();
        }
    };
    // A closed dialog gives the activation back to the window, as a window manager does.
    void BackToWindow() {
        Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    }
    bool FocusIn(QWidget* pane) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == pane || pane->isAncestorOf(f));
    }
    // F6 until the focus is in `pane`; false when a whole round never got there.
    bool F6To(QWidget* pane) {
        for (int i = 0; i < 8 && !FocusIn(pane); ++i) Press(Qt::Key_F6);
        return FocusIn(pane);
    }
    // Down (or Up) in the file view until the caret stands on `name`.
    bool TreeTo(const std::string& name, Qt::Key key = Qt::Key_Down) {
        for (int i = 0; i < 8; ++i) {
            if (fs::path(Window().SelectedFileViewPath()).filename() == name) return true;
            Press(key);
        }
        return false;
    }
    // The texts of the context menu that `press` opens, then closes it.
    QStringList ContextMenuBy(Qt::Key key, Qt::KeyboardModifiers mods) {
        QStringList texts;
        WhenShown<QMenu>(
            [&](QMenu* menu) {
                for (QAction* a : menu->actions())
                    if (!a->isSeparator()) texts << a->text();
                menu->close();
            },
            true);
        QWidget* had = QApplication::focusWidget();
        Press(key, mods);
        PumpUntil([&] { return !texts.isEmpty(); });
        // The closed menu gives the activation and the focus back as the event loop gets to it
        // (a window manager hands the activation back; here the test does).
        PumpUntil([&] { return !QApplication::activePopupWidget(); }, 10);
        if (QApplication::activeWindow() != &Window()) BackToWindow();
        if (had && QApplication::focusWidget() != had) had->setFocus(Qt::PopupFocusReason);
        PumpUntil([&] { return QApplication::focusWidget() == had; }, 10);
        return texts;
    }
    QDockWidget* ShownDock(const QString& title) {
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>())
            if (dock->isVisible() && dock->windowTitle() == title) return dock;
        return nullptr;
    }
    int StopLines() {
        const std::string pane = DebugPane();
        int n = 0;
        for (size_t at = pane.find("Stopped at "); at != std::string::npos; at = pane.find("Stopped at ", at + 1)) ++n;
        return n;
    }
};

// The whole road with keys only: New Project's lists by their labels'
// mnemonics, the settings sheet's tabs by Ctrl+Tab, Connect by its mnemonic
// (the main menu's Build menu, before a source window puts its own popup there),
// a build error's line by Enter in the Build pane, the file view by F6, Down,
// Delete and Enter, the session by F9, F5, F11 and Shift+F11, the debugger
// windows by their keys and Insert in the Watch window; and what a screen
// reader reads on the way: the caret pane, the stop's line, the docks'
// titles, the menus with each command once.
TEST_F(KeyboardWalkTest, TheWholeRoadByKeysWithWhatAScreenReaderReads) {
    // New Project (File > Ne&w Project): each list named by its label (the name a screen reader
    // reads, not the chosen entry), its mnemonic reaching it.
    Window().setFocus();
    std::vector<std::pair<QString, bool>> lists;
    QStringList listNames;
    WhenShown<QDialog>([&](QDialog* d) {
        const CloseAtEnd close{d};
        for (const auto& [id, key] : {std::pair{"1056", Qt::Key_M}, std::pair{"1057", Qt::Key_T}, std::pair{"1200", Qt::Key_E}}) {
            auto* box = d->findChild<QComboBox*>(id);
            if (!box) continue;
            QTest::keyClick(DialogFocus(d), key, Qt::AltModifier);
            lists.push_back({LabelOf(box), QApplication::focusWidget() == box});
            listNames << AccessibleName(box);
        }
        SaveScreenshot(d, "keyboard_new_project");
        QTest::keyClick(DialogFocus(d), Qt::Key_Escape);
    });
    Press(Qt::Key_F, Qt::AltModifier);
    Press(Qt::Key_W);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], (std::pair<QString, bool>{"Master Selection:", true}));
    EXPECT_EQ(lists[1], (std::pair<QString, bool>{"Project Target:", true}));
    EXPECT_EQ(lists[2], (std::pair<QString, bool>{"Emulator:", true}));
    EXPECT_EQ(listNames, (QStringList{"Master Selection:", "Project Target:", "Emulator:"}));
    EXPECT_FALSE(Window().Frame().IsProjectOpen());
    // The closed dialog handed the activation back to the window by itself.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &Window(); }, 10));

    // The project: the sample and a source with an error in its third line.
    source = rig.folder + "counter.s";
    {
        std::ifstream in(fs::path(NV_SAMPLES_DIR) / "counter.s");
        std::string text, line;
        while (std::getline(in, line)) text += (line.find("halt") != std::string::npos ? "" : line) + "\n";
        std::ofstream(source) << text;
    }
    const std::string bad = rig.folder + "bad.s";
    std::ofstream(bad) << "; a slip\n        .text\n        bogus   a,b\n";
    const std::string workspace = shelltest::WriteTestWorkspace(
        rig.ui, rig.program, rig.folder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator",
        [&](nwb::NrProject& p) {
            for (std::string file : {source, bad}) p.AddFile(file);
        });
    ASSERT_TRUE(Window().Frame().OpenProject(workspace));
    Window().Frame().GetFrameServices().SetOrvoNMemorySettings(0, 0, 0);
    nwb::NrBuildTools& tools = Window().Frame().Build().Tools();
    tools.GetAssembler()->SetDebugDefaults();
    tools.GetLinker()->SetDebugDefaults();

    // Project > Settings: Ctrl+Tab from the first tool's tab to the Linker's, Ctrl+PageUp as often back.
    QStringList tabsSeen;
    WhenShown<QDialog>([&](QDialog* d) {
        const CloseAtEnd close{d};
        auto* sheet = dynamic_cast<platform::ui::PropertySheet*>(d);
        if (!sheet) return;
        tabsSeen << sheet->Tabs()->tabText(sheet->ActiveIndex());
        // The tool pages stand in build order (compiler, assembler, linker).
        int presses = 0;
        for (; presses < sheet->Tabs()->count() && sheet->Tabs()->tabText(sheet->ActiveIndex()) != "Linker"; ++presses)
            QTest::keyClick(DialogFocus(d), Qt::Key_Tab, Qt::ControlModifier);
        tabsSeen << sheet->Tabs()->tabText(sheet->ActiveIndex());
        SaveScreenshot(d, "keyboard_settings_linker_tab");
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(DialogFocus(d), Qt::Key_PageUp, Qt::ControlModifier);
        tabsSeen << sheet->Tabs()->tabText(sheet->ActiveIndex());
        QTest::keyClick(DialogFocus(d), Qt::Key_Escape);
    });
    Press(Qt::Key_P, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    Press(Qt::Key_S);
    ASSERT_EQ(tabsSeen.size(), 3);
    EXPECT_NE(tabsSeen[0], "Linker");
    EXPECT_EQ(tabsSeen[1], "Linker") << tabsSeen.join(", ").toStdString();
    EXPECT_EQ(tabsSeen[2], tabsSeen[0]);
    BackToWindow();

    // F7 builds; the error's line in the Build pane, reached by F6 and the
    // arrow keys, opens bad.s at its line with Enter.
    Press(Qt::Key_F7);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsBuildRunning(); }));
    ASSERT_GT(Window().Frame().Build().GetAssemblerErrorCount(), 0);
    platform::ui::TextPane* build = Window().Output().Pane(nwb::PaneKind::Build);
    int errorLine = -1;
    for (int i = 0; i < build->LineCount() && errorLine < 0; ++i)
        if (build->Line(i).contains("bad.s") && build->Line(i).contains("Error")) errorLine = i;
    ASSERT_GE(errorLine, 0) << build->toPlainText().toStdString();
    ASSERT_TRUE(F6To(build));
    Press(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < errorLine; ++i) Press(Qt::Key_Down);
    SaveScreenshot(&Window(), "keyboard_build_pane_focused");
    EXPECT_EQ(ContextMenuBy(Qt::Key_Menu, Qt::NoModifier), (QStringList{"&Copy", "Clear Window"}));
    Press(Qt::Key_Return);
    // The open runs as the event loop gets to it.
    ASSERT_TRUE(PumpUntil([&] {
        return Docs().ActiveFrame() && fs::path(Docs().ActiveFrame()->Doc().GetPathName()) == fs::path(bad);
    })) << (Docs().ActiveFrame() ? Docs().ActiveFrame()->Doc().GetPathName() : std::string("no window"));
    EXPECT_EQ(View()->textCursor().blockNumber(), 2);

    // The file view by F6; Shift+F10 opens its menu at the caret's item; Delete takes bad.s out.
    QWidget* tree = &Window().Workspace().FileView();
    ASSERT_TRUE(F6To(tree));
    ASSERT_TRUE(TreeTo("bad.s"));
    EXPECT_EQ(ContextMenuBy(Qt::Key_F10, Qt::ShiftModifier), QStringList{"&Remove File(s) from Project"});
    SaveScreenshot(&Window(), "keyboard_file_view_focused");
    Press(Qt::Key_Delete);
    auto* files = qobject_cast<QTreeWidget*>(tree);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return files->findItems("bad.s", Qt::MatchEndsWith | Qt::MatchRecursive).isEmpty(); }));
    EXPECT_FALSE(TreeTo("bad.s", Qt::Key_Up));
    // F7 again builds clean; Enter on counter.s opens it.
    Press(Qt::Key_F7);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsBuildRunning(); }));
    ASSERT_EQ(Window().Frame().Build().GetAssemblerErrorCount(), 0) << build->toPlainText().toStdString();
    ASSERT_TRUE(F6To(tree));
    ASSERT_TRUE(TreeTo("counter.s", Qt::Key_Up) || TreeTo("counter.s"));
    Press(Qt::Key_Return);
    // The open runs as the event loop gets to it.
    ASSERT_TRUE(PumpUntil([&] {
        return Docs().ActiveFrame() && fs::path(Docs().ActiveFrame()->Doc().GetPathName()) == fs::path(source);
    })) << (Docs().ActiveFrame() ? Docs().ActiveFrame()->Doc().GetPathName() : std::string("no window"));
    ASSERT_TRUE(PumpUntil([&] { return FocusIn(View()); }));

    // F6 from the source window: the Project Workspace, then the Output window; Shift+F6 back the
    // same way to the source window.
    {
        QWidget* editor = View();
        QWidget* workspacePane = &Window().Workspace();
        QWidget* outputPane = &Window().Output();
        const auto where = [&] {
            return FocusIn(editor) ? "source" : FocusIn(workspacePane) ? "workspace" : FocusIn(outputPane) ? "output" : "other";
        };
        std::vector<std::string> walked{where()};
        for (Qt::KeyboardModifiers mods : {Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier, Qt::ShiftModifier}) {
            Press(Qt::Key_F6, mods);
            walked.push_back(where());
        }
        EXPECT_EQ(walked, (std::vector<std::string>{"source", "workspace", "output", "workspace", "source"}));
        ASSERT_TRUE(FocusIn(View()));
    }

    // Build > Co&nnect by its mnemonic while the source window is active: the
    // source window's Build menu keeps Connect.
    ASSERT_FALSE(Window().Frame().IsConnected());
    Press(Qt::Key_B, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    Press(Qt::Key_N);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    ASSERT_TRUE(FocusIn(View()));

    // F9 on the call, F5: the caret pane and the Debug pane say where the program stopped.
    const int callLine0 = 19;
    Press(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < callLine0; ++i) Press(Qt::Key_Down);
    Press(Qt::Key_F9);
    EXPECT_TRUE(LineState(callLine0) & nwb::kLineBreakpoint);
    Press(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] {
        return Group().Session().IsHalted() && View() && (LineState(callLine0) & nwb::kLineCurrentStatement);
    })) << DebugPane();
    // The download's progress dialog has come and gone: the window took the activation back by
    // itself (no window manager here hands it back), the editor has the keys again, and a screen
    // reader is told so: the focused object is the source window's text.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &Window(); }, 10))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no active window");
    EXPECT_TRUE(FocusIn(View())) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(QApplication::focusObject());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->object(), View());
    EXPECT_EQ(focused->role(), QAccessible::EditableText);
    EXPECT_TRUE(focused->state().focused);
    auto* caret = Window().findChild<QLabel*>(QString::number(id::ID_INDICATOR_CARET));
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->text().startsWith("Line 20 ")) << caret->text().toStdString();
    EXPECT_TRUE(PumpUntil([&] { return AccessibleName(caret).contains("current statement"); }, 5))
        << AccessibleName(caret).toStdString();
    EXPECT_TRUE(AccessibleName(caret).startsWith(caret->text() + ": ")) << AccessibleName(caret).toStdString();
    EXPECT_NE(caret->text().indexOf("20"), -1) << caret->text().toStdString();
    const QString debugText = AccessibleText(Window().Output().Pane(nwb::PaneKind::Debug));
    EXPECT_NE(debugText.indexOf("Stopped at counter.s, line 20.\n"), -1) << debugText.toStdString();
    // F11 steps into the routine, Shift+F11 over its next line: each stop is read out.
    const int stops = StopLines();
    Press(Qt::Key_F11);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && StopLines() > stops; })) << DebugPane();
    Press(Qt::Key_F11, Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && StopLines() > stops + 1; })) << DebugPane();
    EXPECT_FALSE(LineState(callLine0) & nwb::kLineCurrentStatement);

    // The Watch window by Alt+3; F6 reaches it; Insert adds a row named as typed.
    Press(Qt::Key_3, Qt::AltModifier);
    QDockWidget* watch = ShownDock("Watch Window");
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(AccessibleName(watch), "Watch Window");
    ASSERT_TRUE(F6To(watch));
    auto* list = qobject_cast<QTreeWidget*>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr);
    const int rows = list->topLevelItemCount();
    Press(Qt::Key_Insert);
    QTest::keyClicks(QApplication::focusWidget(), "total");
    Press(Qt::Key_Return);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(list->topLevelItemCount(), rows + 1);
    EXPECT_EQ(list->topLevelItem(rows)->text(0), "total");
    SaveScreenshot(&Window(), "keyboard_watch_window");

    // View > Debug Windows > OrvoN Standard Registers by the menu's keys: the
    // dock is read by its own title.
    Press(Qt::Key_V, Qt::AltModifier);
    Press(Qt::Key_D);
    QAction* registersItem = Window().Commands().Action(id::ID_VIEW_ORVON_STANDARD_REGISTERS);
    for (int i = 0; i < 20; ++i) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu->activeAction() == registersItem) break;
        Press(Qt::Key_Down);
    }
    Press(Qt::Key_Return);
    QDockWidget* registers = ShownDock("Standard Register Viewer");
    ASSERT_NE(registers, nullptr);
    EXPECT_EQ(AccessibleName(registers), "Standard Register Viewer");
    ASSERT_TRUE(F6To(registers));
    SaveScreenshot(&Window(), "keyboard_registers_focused");

    // The menus as read: each command once, none twice under one name in one menu.
    std::map<QObject*, int> seen;
    QStringList names;
    CollectMenuItems(QAccessible::queryAccessibleInterface(Window().menuBar()), seen, names);
    EXPECT_GT(names.size(), 30);
    for (const auto& [action, count] : seen)
        EXPECT_EQ(count, 1) << qobject_cast<QAction*>(action)->text().toStdString();
    EXPECT_EQ(names.count("Step Out"), 1) << names.join(" | ").toStdString();
    int gos = 0;
    for (const QString& n : names) gos += n == "Go";
    EXPECT_EQ(gos, 1) << names.join(" | ").toStdString();

    // The end of the road, by the commands.
    Trigger(id::ID_DEBUG_STOP_DEBUGGING);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(shelltest::ChildProcesses().empty());
}

using windowtest::FillAnswer;

// View > Code Memory in a session stopped on the simulator: the dock shows the program's bytes as
// the target has them, a typed digit goes to the target, a fill shows in the dump.
TEST_F(DebugWindowTest, CodeMemoryWindowShowsWritesAndFillsTheSimulatorsMemory) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_TRUE(Docs().Open(source));
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    const int callLine0 = 19;
    View()->GoToLine0(callLine0);
    Key(Qt::Key_F9);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && Group().Session().IsSessionOpen(); })) << DebugPane();
    auto* dock = Window().findChild<nwb::qt::MemoryDock*>("0");
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isVisible());
    Trigger(id::ID_VIEW_CODE_MEMORY);
    ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
    // The first row's cells are read up to address 8.
    GiveCellsARow(*dock, 16);
    ASSERT_TRUE(PumpUntil([&] { return dock->Mask().UnitsPerRow() > 8; })) << dock->Mask().UnitsPerRow();
    dock->Refresh();
    const int digits = dock->Mask().DisplayWidth();
    const auto shown = [&](uint32_t address) {
        const QString line = dock->Dump().document()->findBlockByNumber(0).text();
        return line.mid(dock->Mask().AddressWidth() + 1 + static_cast<int>(address) * (digits + 1), digits);
    };
    uint16_t units[4] = {};
    ASSERT_TRUE(Group().ReadTargetMemory(units, 0, 4u, 65));
    for (uint32_t a = 0; a < 4; ++a)
        EXPECT_EQ(shown(a).toUInt(nullptr, 16), units[a]) << a << " " << shown(a).toStdString();
    EXPECT_NE(units[0] | units[1] | units[2] | units[3], 0);  // the program is there

    // A digit typed over the first cell is the target's at once.
    dock->Dump().setFocus();
    QTest::mouseClick(dock->Dump().viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClicks(&dock->Dump(), "7");
    ASSERT_TRUE(Group().ReadTargetMemory(units, 0, 1u, 65));
    EXPECT_EQ(units[0] >> (4 * (digits - 1)), 7) << units[0];

    // Fill memory from the dump's menu command: the dump shows the filled units.
    FillAnswer answer;
    answer.record = {"5A", "4", "7", false, nwb::kFillValueOther};
    dock->Mask().SetDialogs(&answer);
    ASSERT_TRUE(dock->Mask().IsCommandEnabled(nwb::memcmd::kFillMemory));
    ASSERT_TRUE(dock->Mask().OnCommand(nwb::memcmd::kFillMemory));
    for (uint32_t a = 4; a <= 7; ++a) EXPECT_EQ(shown(a).toUInt(nullptr, 16), 0x5Au) << a;
    EXPECT_NE(shown(8).toUInt(nullptr, 16), 0x5Au);
    SaveScreenshot(&Window(), "memory_window_in_session");
    dock->Mask().SetDialogs(nullptr);

    // Step Into with the window shown: the stop marks red what the step changed, and the step
    // writes no code, so no cell of the first row is red (not every cell the run showed unknown).
    const uint32_t pc = Group().ReadPC();
    Trigger(id::ID_DEBUG_STEP_INTO);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && Group().ReadPC() != pc; })) << DebugPane();
    ASSERT_TRUE(PumpUntil([&] { return !shown(0).contains('?'); })) << shown(0).toStdString();
    const QTextBlock row = dock->Dump().document()->findBlockByNumber(0);
    for (int a = 0; a < dock->Mask().UnitsPerRow(); ++a) {
        QTextCursor c(row);
        c.setPosition(row.position() + dock->Mask().AddressWidth() + 1 + a * (digits + 1) + 1);
        EXPECT_NE(c.charFormat().foreground().color(), QColor(255, 0, 0)) << a << " " << shown(a).toStdString();
    }

    Trigger(id::ID_DEBUG_STOP_DEBUGGING);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

// View > Disassembly in a session stopped on the simulator at a breakpoint: the dock lists the
// sample through the OrvoN module with the PC marker beside the call; a step moves the marker on.
TEST_F(DebugWindowTest, DisassemblyWindowListsTheProgramAndMarksThePc) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_TRUE(Docs().Open(source));
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    const int callLine0 = 19;
    View()->GoToLine0(callLine0);
    Key(Qt::Key_F9);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && Group().Session().IsSessionOpen(); })) << DebugPane();
    auto* dock = Window().findChild<nwb::qt::DisassemblyDock*>("1");
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isVisible());
    Trigger(id::ID_VIEW_DISASSEMBLY);
    // At the size the view opens at in the font in use.
    ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
    const auto pcLine = [&] {
        const int row = dock->Mask().PcMarkerRow();
        return row < 0 ? QString()
                       : dock->Listing().document()->findBlockByNumber(dock->Mask().FirstVisible() + row).text();
    };
    ASSERT_TRUE(PumpUntil([&] { return dock->Mask().PcMarkerRow() >= 0; }));
    const uint32_t pc = Group().ReadPC();
    EXPECT_TRUE(pcLine().startsWith(QString("%1 00CD").arg(pc, 6, 16, QLatin1Char('0')).toUpper()))
        << pcLine().toStdString();
    EXPECT_TRUE(pcLine().contains("CALL")) << pcLine().toStdString();
    EXPECT_TRUE(dock->Marker().toPlainText().endsWith(">"));
    EXPECT_TRUE(dock->Marker().accessibleDescription().contains("CALL"));
    EXPECT_TRUE(dock->Listing().document()->findBlockByNumber(0).text().startsWith("000000 0031"))
        << dock->Listing().document()->findBlockByNumber(0).text().toStdString();
    SaveScreenshot(&Window(), "disassembly_window_in_session");

    // Step Into: the stop shows the next PC's line marked.
    Trigger(id::ID_DEBUG_STEP_INTO);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && Group().ReadPC() != pc; })) << DebugPane();
    const uint32_t next = Group().ReadPC();
    ASSERT_TRUE(PumpUntil([&] {
        return pcLine().startsWith(QString("%1 ").arg(next, 6, 16, QLatin1Char('0')).toUpper());
    })) << pcLine().toStdString() << " " << next;
    SaveScreenshot(&Window(), "disassembly_window_after_step");

    Trigger(id::ID_DEBUG_STOP_DEBUGGING);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

// An Intel hex data record of `bytes` at `address`, as an upload writes it.
std::string HexRecord(uint32_t address, const std::vector<uint8_t>& bytes) {
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(bytes.size()), address & 0xFFFFu);
    std::string line = text;
    unsigned sum = static_cast<unsigned>(bytes.size()) + ((address >> 8) & 0xFFu) + (address & 0xFFu);
    for (const uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    std::snprintf(text, sizeof text, "%02X\n", (0x100u - (sum & 0xFFu)) & 0xFFu);
    return line + text;
}

// A file's bytes; a long one cut, so that a failure does not print it whole.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    constexpr size_t kShown = 1000;
    const std::string text = s.str();
    return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// A line edit of a dialog, its text replaced as a user types it.
void TypeInto(QDialog* d, unsigned id, const QString& text) {
    auto* edit = d->findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(edit, nullptr) << id;
    ASSERT_TRUE(edit->isEnabled()) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

// A button clicked near its left end, where a radio button's circle and text are.
void Click(QDialog* d, unsigned id) {
    auto* button = d->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    const int h = button->height() / 2;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(h, button->width() / 2), h));
}

// View > Debug Windows > Code Memory in a session stopped on the simulator; the dump's context
// menu, opened by a right click or the keyboard, runs the program's Fill, Download and Upload dialogs, driven as a
// user drives them: the fill reaches the target and shows red in the dump, a hex file goes into
// the target, and a range comes back as hex and as binary files, byte for byte.
TEST_F(DebugWindowTest, MemoryWindowsMenuFillsDownloadsAndUploadsThroughTheDialogs) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_TRUE(Docs().Open(source));
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    View()->GoToLine0(19);
    Key(Qt::Key_F9);
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && Group().Session().IsSessionOpen(); })) << DebugPane();

    // The item of the View menu's Debug Windows popup, clicked.
    auto* dock = Window().findChild<nwb::qt::MemoryDock*>("0");
    ASSERT_NE(dock, nullptr);
    ASSERT_FALSE(dock->isVisible());
    Window().Commands().UpdateAll();
    QMenu* viewMenu = Window().Commands().Menu("&View");
    QMenu* debugWindows = Window().Commands().Menu(nwb::res::kDebugWindowsMenuPath);
    ASSERT_TRUE(viewMenu && debugWindows);
    QAction* codeMemory = nullptr;
    for (QAction* a : debugWindows->actions())
        if (a->data().toUInt() == id::ID_VIEW_CODE_MEMORY) codeMemory = a;
    ASSERT_NE(codeMemory, nullptr);
    viewMenu->popup(Window().mapToGlobal(QPoint(80, 20)));
    debugWindows->popup(viewMenu->mapToGlobal(QPoint(viewMenu->width(), 0)));
    ASSERT_TRUE(PumpUntil([&] { return debugWindows->isVisible(); }));
    QTest::mouseClick(debugWindows, Qt::LeftButton, {}, debugWindows->actionGeometry(codeMemory).center());
    ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
    viewMenu->close();
    GiveCellsARow(*dock, 16);
    ASSERT_TRUE(PumpUntil([&] { return dock->Mask().UnitsPerRow() >= 16; })) << dock->Mask().UnitsPerRow();
    nwb::NrMemMask& mask = dock->Mask();
    ASSERT_EQ(mask.WindowStart(), 0u);
    const int digits = mask.DisplayWidth();
    ASSERT_EQ(digits, 2);  // a byte space

    // A cell of the loaded rows: its text and whether it shows red.
    const auto cellAt = [&](uint32_t address) {
        const int upr = mask.UnitsPerRow();
        const int line = static_cast<int>(address) / upr, cell = static_cast<int>(address) % upr;
        return line * mask.RowLength() + mask.AddressWidth() + 1 + cell * (digits + 1);
    };
    const auto shown = [&](uint32_t address) {
        return QString::fromStdString(mask.Model().TextUtf8().substr(static_cast<size_t>(cellAt(address)), 2));
    };
    const auto red = [&](uint32_t address) {
        QTextCursor c(dock->Dump().document());
        bool all = true;
        for (int i = 1; i <= digits; ++i) {
            c.setPosition(dock->Dump().ToDocument(cellAt(address) + i));
            all = all && c.charFormat().foreground().color() == QColor(255, 0, 0);
        }
        return all;
    };
    const auto target = [&](uint32_t address, uint32_t count) {
        std::vector<uint16_t> units(count);
        EXPECT_TRUE(Group().ReadTargetMemory(units.data(), address, count, 65));
        return std::vector<uint8_t>(units.begin(), units.end());
    };

    // The dump's context menu opened by `open`; its item `command` clicked; `drive` on the dialog
    // the item opens.
    int menus = 0;
    const auto runFromMenu = [&](unsigned command, const std::function<void()>& open,
                                 const std::function<void(QDialog*)>& drive) {
        bool driven = false;
        WhenShown<QMenu>(
            [&](QMenu* menu) {
                QAction* item = menu->findChild<QAction*>(QString::number(command));
                if (!item || !item->isEnabled()) {
                    ADD_FAILURE() << "no enabled item " << command;
                    menu->close();
                    return;
                }
                if (menus++ == 0) SaveScreenshot(menu, "memory_window_context_menu");
                WhenShown<QDialog>([&](QDialog* d) {
                    driven = true;
                    drive(d);
                    if (d->isVisible()) {
                        ADD_FAILURE() << d->windowTitle().toStdString() << " stayed open";
                        d->reject();
                    }
                });
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            },
            true);
        dock->Dump().setFocus();
        open();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(driven) << command;
    };
    // A right click, as the window system hands it to the dump; the menu key; Shift+F10.
    const auto rightClick = [&] {
        const QPoint at(60, 8);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, dock->Dump().viewport()->mapToGlobal(at));
        QApplication::sendEvent(dock->Dump().viewport(), &e);
    };
    const auto menuKey = [&] { QTest::keyClick(&dock->Dump(), Qt::Key_Menu); };
    const auto shiftF10 = [&] { QTest::keyClick(&dock->Dump(), Qt::Key_F10, Qt::ShiftModifier); };

    // Fill: Other, "3C", Selection 20 .. 2F.
    const std::vector<uint8_t> before = target(0x1F, 0x12);
    QString title;
    runFromMenu(nwb::memcmd::kFillMemory, rightClick, [&](QDialog* d) {
        title = d->windowTitle();
        Click(d, nwb::memdlg::kOther);
        TypeInto(d, nwb::memdlg::kValue, "3c");
        Click(d, nwb::memdlg::kSelection);
        TypeInto(d, nwb::memdlg::kStart, "20");
        TypeInto(d, nwb::memdlg::kEnd, "2F");
        SaveScreenshot(d, "memory_fill_dialog");
        Click(d, 1);
    });
    EXPECT_EQ(title, "Fill Memory");
    std::vector<uint8_t> filled = before;
    std::fill(filled.begin() + 1, filled.end() - 1, 0x3C);
    EXPECT_EQ(target(0x1F, 0x12), filled);
    // The dump shows the filled units, and only they, in red.
    for (uint32_t a = 0x20; a <= 0x2F; ++a) {
        EXPECT_EQ(shown(a), "3C") << a;
        EXPECT_TRUE(red(a)) << a;
    }
    EXPECT_FALSE(red(0x1F));
    EXPECT_FALSE(red(0x30));
    dock->Dump().clearFocus();
    SaveScreenshot(&Window(), "memory_window_fill_red");

    // Fill with the end below the start: the dialog lets it through; the window says why in a box
    // and writes nothing.
    ASSERT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    runFromMenu(nwb::memcmd::kFillMemory, shiftF10, [&](QDialog* d) {
        Click(d, nwb::memdlg::kOther);
        TypeInto(d, nwb::memdlg::kValue, "aa");
        Click(d, nwb::memdlg::kSelection);
        TypeInto(d, nwb::memdlg::kStart, "2F");
        TypeInto(d, nwb::memdlg::kEnd, "20");
        Click(d, 1);
    });
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes.front().text, "Address range selected not valid. The end 20 lies below the start 2F.");
    rig.ui.boxes.clear();
    EXPECT_EQ(target(0x1F, 0x12), filled);

    // Download: a hex file of the project folder into the target.
    const std::vector<uint8_t> patch = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const std::string patchFile = rig.folder + "patch.hex";
    std::ofstream(patchFile) << HexRecord(0x40, patch) << ":00000001FF\n";
    runFromMenu(nwb::memcmd::kDownloadFile, menuKey, [&](QDialog* d) {
        title = d->windowTitle();
        auto* name = d->findChild<QLineEdit*>(QString::number(nwb::memdlg::kFileName));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text().toStdString(), rig.folder);  // the project folder to start from
        TypeInto(d, nwb::memdlg::kFileName, QString::fromStdString(patchFile));
        Click(d, nwb::memdlg::kFormatHex);
        SaveScreenshot(d, "memory_download_dialog");
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);  // Enter presses OK
    });
    EXPECT_EQ(title, "Download File");
    EXPECT_EQ(target(0x40, 8), patch);
    // Red now marks what the download changed; the fill's units are as they were at the last display.
    EXPECT_EQ(shown(0x41), "22");
    EXPECT_TRUE(red(0x41));
    EXPECT_FALSE(red(0x20));

    // Upload 20 .. 47 as hex, then as binary.
    const std::vector<uint8_t> range = target(0x20, 0x28);
    const std::string hexFile = rig.folder + "up.hex";
    runFromMenu(nwb::memcmd::kUploadFile, shiftF10, [&](QDialog* d) {
        title = d->windowTitle();
        Click(d, nwb::memdlg::kFormatHex);
        TypeInto(d, nwb::memdlg::kFileName, QString::fromStdString(hexFile));
        Click(d, nwb::memdlg::kSelection);
        TypeInto(d, nwb::memdlg::kStart, "20");
        TypeInto(d, nwb::memdlg::kEnd, "47");
        SaveScreenshot(d, "memory_upload_dialog");
        Click(d, 1);
    });
    EXPECT_EQ(title, "Upload Memory");
    EXPECT_EQ(FileText(hexFile), HexRecord(0x20, {range.begin(), range.begin() + 16}) +
                                     HexRecord(0x30, {range.begin() + 16, range.begin() + 32}) +
                                     HexRecord(0x40, {range.begin() + 32, range.end()}) + ":00000003FD\n:00000001FF\n");
    const std::string binFile = rig.folder + "up.bin";
    runFromMenu(nwb::memcmd::kUploadFile, rightClick, [&](QDialog* d) {
        Click(d, nwb::memdlg::kFormatBinary);
        auto* name = d->findChild<QLineEdit*>(QString::number(nwb::memdlg::kFileName));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text().toStdString(), binFile);  // the last name, with the binary extension
        Click(d, 1);
    });
    EXPECT_EQ(FileText(binFile), std::string(range.begin(), range.end()));

    Trigger(id::ID_DEBUG_STOP_DEBUGGING);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

// ---------------------------------------------------------------- downloads that do not go whole

// A program near the 64 KB of the chip's ROM: its download takes many requests.
constexpr uint32_t kBigFillBytes = 60 * 1024;
// Far past the link's time-outs, never a measure of speed.
constexpr int kLossWaitSeconds = 60;

// The menu item assistive technology is given for an action, searched from `iface` down.
QAccessibleInterface* AccessibleMenuItem(QAccessibleInterface* iface, const QAction* action, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 8) return nullptr;
    if (iface->role() == QAccessible::MenuItem && iface->object() == action) return iface;
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* found = AccessibleMenuItem(iface->child(i), action, depth + 1)) return found;
    return nullptr;
}

size_t OccurrencesIn(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// F5 with a breakpoint on the counter's call, a big program downloaded; `onProgress` runs at the
// download's first position, with the Download box up. The first simulator stops itself at a write
// half way through the download.
class BigDownloadWindowTest : public DebugWindowTest {
protected:
    static constexpr int kCallLine0 = 19;  // "call accumulate"
    // Of the download's hundred-odd writes.
    static constexpr int kHoldAtWrite = 60;
    void SetUp() override {
        DebugWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenAndBuild(kBigFillBytes));
        ASSERT_TRUE(Docs().Open(source));
        View()->GoToLine0(kCallLine0);
        Key(Qt::Key_F9);
        sim = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm());
        ASSERT_NE(sim, nullptr);
    }
    void TearDown() override {
        if (letGo.joinable()) letGo.join();
        // A test that failed half way may leave the transfer's worker waiting on the test's clock:
        // the connection ends before the clock goes.
        if (sim) {
            sim->StopComm();
            sim->SetClock(simlink::SteadyClock());
        }
    }
    bool HaltedOnTheCall() {
        return Group().Session().IsHalted() && View() && (LineState(kCallLine0) & nwb::kLineCurrentStatement);
    }
    // The simulator stands stopped at its hold point, the download under way; a simulator started
    // afterwards runs free.
    bool HoldHalfWay(pid_t pid) {
        if (!simtest::WaitUntilStopped(pid)) return false;
        hold.End();
        const uint32_t at = sim->GetProgressStatus();
        return sim->GetTaskStatus() == 0 && at > 0 && at < sim->GetProgressSize();
    }
    // F5 again: the program downloaded whole (the Debug pane says so once, the simulator's memory
    // holds every byte) and run to the breakpoint.
    void GoDownloadsWholeAndRuns() {
        Key(Qt::Key_F5);
        ASSERT_TRUE(PumpUntil([&] { return HaltedOnTheCall(); }, kLossWaitSeconds)) << DebugPane();
        EXPECT_EQ(OccurrencesIn(DebugPane(), "Application downloaded."), 1u) << DebugPane();
        EXPECT_EQ(FillMismatch(kBigFillBytes), "");
    }

    targetconn::NrPandexComm* sim = nullptr;
    simtest::HoldAtWrite hold{kHoldAtWrite};
    simtest::ManualClock clock;
    std::thread letGo;
};

// A link lost half way through the download (the simulator killed, or stalled past the time-out on
// the link's clock): Build > Connect, pressed through the accessibility interface and triggered as
// an action while the Download box is still up, does nothing (the window's actions are off under
// the box); the loss is told once, the lost download is never reported and nothing resets or runs.
// Connect from the menu once the box has gone, then F5, downloads every byte and runs.
class LostDownloadWindowTest : public BigDownloadWindowTest, public testing::WithParamInterface<int> {};

TEST_P(LostDownloadWindowTest, ConnectUnderTheDownloadBoxDoesNothingAndGoDownloadsWholeAfterwards) {
    const bool stalled = GetParam() == SIGSTOP;
    const targetconn::LinkLoss why = stalled ? targetconn::LinkLoss::kNoAnswer : targetconn::LinkLoss::kProcessEnded;
    if (stalled) sim->SetClock(clock);
    QAction* connect = Window().Commands().Action(id::ID_TOGGLE_CONNECTION);
    ASSERT_NE(connect, nullptr);
    bool lost = false, boxUp = false, offeredToAssistiveTechnology = true, connectedUnderTheBox = true;
    rig.ui.onProgress = [&] {
        const pid_t pid = sim->SimulatorPid();
        if (!HoldHalfWay(pid)) return;
        const auto offline = [&] { return !Group().Session().IsConnected(); };
        if (stalled) {
            lost = simtest::StallPastTheTimeOut(
                pid, [&] { clock.Advance(std::chrono::milliseconds(nwb::kCommandTimeoutMs + 1000)); }, offline);
        } else {
            // Found by the transfer's worker, whatever this thread does meanwhile.
            lost = kill(pid, SIGKILL) == 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLossWaitSeconds);
            while (lost && !offline() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lost = lost && offline();
        }
        if (!lost) return;
        boxUp = ShownProgressDialog() != nullptr && !Window().isEnabled();
        // Connect's rule allows it again (the link is gone); what the window's idle update does.
        Window().Commands().UpdateAll();
        QAccessibleInterface* item = AccessibleMenuItem(QAccessible::queryAccessibleInterface(Window().menuBar()), connect);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->actionInterface(), nullptr);
        offeredToAssistiveTechnology = !item->state().disabled;
        // Pressed as a screen reader's user presses it, then triggered as an action (a toggle: each
        // looked at on its own).
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        connectedUnderTheBox = Group().Session().IsConnected();
        if (!connectedUnderTheBox) {
            connect->trigger();
            connectedUnderTheBox = Group().Session().IsConnected();
        }
    };
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return !rig.ui.boxes.empty() && !ShownProgressDialog() && Window().isEnabled(); },
                          kLossWaitSeconds))
        << DebugPane();
    ASSERT_TRUE(lost) << "the link was not lost half way";
    EXPECT_TRUE(boxUp);
    EXPECT_FALSE(offeredToAssistiveTechnology);
    EXPECT_FALSE(connectedUnderTheBox);

    // Told once; the lost download is not reported, nothing reset or ran, no simulator is left.
    const std::string told = nwb::LinkLostText(why);
    ASSERT_EQ(rig.ui.boxes.size(), 1u) << rig.ui.boxes.back().text;
    EXPECT_EQ(rig.ui.boxes[0].text, told);
    EXPECT_EQ(OccurrencesIn(DebugPane(), told), 1u) << DebugPane();
    EXPECT_EQ(DebugPane().find("Application downloaded"), std::string::npos) << DebugPane();
    EXPECT_EQ(DebugPane().find("Emulator reset"), std::string::npos) << DebugPane();
    EXPECT_FALSE(Window().Frame().IsConnected());
    EXPECT_TRUE(shelltest::ChildProcesses().empty()) << testing::PrintToString(shelltest::ChildProcesses());
    // Back on, now that the box has gone.
    EXPECT_TRUE(connect->isEnabled());

    Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    ASSERT_NO_FATAL_FAILURE(GoDownloadsWholeAndRuns());
    EXPECT_EQ(rig.ui.boxes.size(), 1u) << rig.ui.boxes.back().text;
}

INSTANTIATE_TEST_SUITE_P(Simulator, LostDownloadWindowTest, testing::Values(SIGKILL, SIGSTOP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGKILL ? "Killed" : "StalledPastTheTimeOut");
                         });

// Cancel in the Download box half way: "Download cancelled." once in the Debug pane and no box; the
// target stays connected with no session, and F5 then downloads every byte and runs.
TEST_F(BigDownloadWindowTest, CancelInTheDownloadBoxIsToldOnceAndGoDownloadsAgain) {
    bool cancelled = false;
    rig.ui.onProgress = [&] {
        const pid_t pid = sim->SimulatorPid();
        if (!HoldHalfWay(pid)) return;
        auto* cancel = ShownProgressDialog() ? ShownProgressDialog()->findChild<QPushButton*>("2") : nullptr;
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        cancelled = true;
        // The simulator goes on only once the break was asked for, so that the download cannot end
        // whole before the cancel is seen.
        letGo = std::thread([this, pid] {
            while (sim->GetExternalBreak() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            simtest::ContinueProcess(pid);
        });
    };
    Key(Qt::Key_F5);
    const std::string told = "Download cancelled.\n";
    ASSERT_TRUE(PumpUntil([&] { return !ShownProgressDialog() && Window().isEnabled() && !Group().Session().IsSessionOpen() && DebugPane().find(told) != std::string::npos; },
                          kLossWaitSeconds))
        << DebugPane();
    ASSERT_TRUE(cancelled);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(OccurrencesIn(DebugPane(), told), 1u) << DebugPane();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_EQ(DebugPane().find("Application downloaded"), std::string::npos) << DebugPane();
    EXPECT_TRUE(Window().Frame().IsConnected());
    EXPECT_FALSE(Window().Frame().IsDebugSession());
    SaveScreenshot(&Window(), "debug_window_download_cancelled");

    ASSERT_NO_FATAL_FAILURE(GoDownloadsWholeAndRuns());
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

// New Project's Browse button opens the program's save dialog; the name typed
// there comes back into the dialog's path field with the project extension.
TEST(NewProjectBrowseTest, TheSaveDialogsNameReturnsToThePathField) {
    WindowRig rig("nwb-browse-");
    ASSERT_NO_FATAL_FAILURE(rig.ShowWindow(1000, 640));
    MainWindow& window = *rig.window;
    const std::string chosen = rig.folder + "browsed";
    QString saveTitle, pathAfter;
    QStringList filters;
    WhenShown<QDialog>([&](QDialog* d) {
        struct Close {
            QDialog* d;
            ~Close() {
                if (d->isVisible()) d->reject();
            }
        } close{d};
        WhenShown<QFileDialog>([&](QFileDialog* save) {
            saveTitle = save->windowTitle();
            // Each filter names its patterns once.
            filters = save->nameFilters();
            EXPECT_EQ(save->objectName(), nwb::qt::QtUiServices::kSaveDialogName);
            auto* name = save->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // The project folder, then the name typed as a user types it.
            save->setDirectory(QString::fromStdString(rig.folder));
            name->clear();
            QTest::keyClicks(name, "browsed");
            SaveScreenshot(save, "new_project_browse_save_dialog");
            QTest::keyClick(name, Qt::Key_Return);
            if (save->isVisible()) save->reject();
        });
        auto* browse = d->findChild<QPushButton*>("1059");
        ASSERT_NE(browse, nullptr);
        QTest::mouseClick(browse, Qt::LeftButton);
        auto* path = d->findChild<QLineEdit*>("1058");
        ASSERT_NE(path, nullptr);
        pathAfter = path->text();
        SaveScreenshot(d, "new_project_browsed");
    });
    window.Commands().Action(nwb::res::ID_FILE_NEW_PROJECT)->trigger();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(saveTitle, "New Project Browse");
    EXPECT_EQ(filters, (QStringList{"Projects(*.nws)", "Nrmasm Projects(*.pmf)", "All Files(*.*)"}));
    EXPECT_EQ(pathAfter.toStdString(), chosen + ".nws");
    EXPECT_FALSE(window.Frame().IsProjectOpen());
}

}  // namespace
