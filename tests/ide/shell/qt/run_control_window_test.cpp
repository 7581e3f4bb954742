// Run control through the real main window, offscreen, on the OrvoN simulator, with the
// user's input coming as the window system delivers it (queued, from another thread): a step
// over a call that never returns, a Step Out of it and a Run to Cursor that is never reached
// leave the menus and Stop Running alive by keys and by the toolbar, and Stop Running ends a Step
// Out there and on the Velk and VelkPlus simulators; rounds of F5 and Stop Running by keys with
// the focus in the Output window never take the keys into a source window; the
// current-statement arrow stands only while the program stands at it; a running session closed
// from any path (Close Project, a recent project, Exit) stops first, says no false error and
// tells no stop after its end, and New Project leaves it alone.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputDevice>
#include <QPointingDevice>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "../child_processes.h"
#include "../fakes.h"
#include "../project_frame.h"
#include "common/held_request.h"
#include "common/manual_clock.h"
#include "common/screenshot.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "platform/named_event.h"
#include "platform/ui/text_pane.h"
#include "modal_helper.h"
#include "register_typing.h"
#include "window_rig.h"
#include "sample_texts.h"
#include "user_input.h"

namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using nwb::qt::MainWindow;
using windowtest::PumpUntil;
using windowtest::WindowRig;
using windowtest::CaretOnRegisterDigit;

// A program whose routine never returns (lines 1-based). The comments mark the lines the test of
// Stop Running during a Step Out finds by name.
constexpr const char* kForeverSource =
    "        .assume adl=1\n"
    "        .global start\n"
    "        .text\n"
    "start:\n"
    "        ld      sp,stack_top\n"
    "        call    forever             ; call\n"      // line 6
    "        jr      start               ; after\n"     // line 7
    "forever:\n"
    "        jr      forever             ; forever\n"   // line 9
    "counting:\n"
    "        ld      bc,0                ; counting\n"  // line 11
    "cloop:\n"
    "        inc     bc                  ; loop\n"      // line 13
    "        jr      cloop               ; loop\n"      // line 14
    "leave:\n"
    "        ret                         ; leave\n"
    "        .data\n"
    "        .space  2048\n"  // bits: 256 bytes of stack
    "stack_top:\n"
    "        .sym    _g, _g, 4, 2, 16\n"
    "        .global _g\n"
    "_g:     .word   1234h\n";
// The same shape for Velk and VelkPlus: {stack} sets the stack pointer; the count is r3:r4:r5.
constexpr const char* kVelkForeverSource = R"(        .global start
        .vector reset = start
        .text
start:
        srp     #10h
        {stack}
        call    forever             ; call
        jr      start               ; after
forever:
        jr      forever             ; forever
counting:
        clr     r3                  ; counting
        clr     r4
        clr     r5
cloop:
        incw    rr4                 ; loop
        jr      nz,cloop            ; loop
        inc     r3                  ; loop
        jr      cloop               ; loop
leave:
        ret                         ; leave
)";
constexpr int kCallLine0 = 5;
constexpr int kCallLine = 6;
constexpr int kForeverLine = 9;
constexpr int kAfterCallLine0 = 6;
constexpr int kForeverLine0 = 8;

using windowtest::Deliver;
using windowtest::KeyByUser;

void ClickByUser(QWidget* widget) {
    QWindow* window = widget->window()->windowHandle();
    // The window system speaks in the screen's own pixels: scaled, as a user's click arrives.
    const QPointF local =
        QHighDpi::toNativeLocalPosition(QPointF(widget->mapTo(widget->window(), widget->rect().center())), window);
    const QPointF global = QHighDpi::toNativeGlobalPosition(QPointF(widget->mapToGlobal(widget->rect().center())), window);
    Deliver([&] {
        using W = QWindowSystemInterface;
        W::handleMouseEvent<W::AsynchronousDelivery>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
        W::handleMouseEvent<W::AsynchronousDelivery>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
    });
}

// A script the event loop runs while a command may be waiting inside it: each step's action
// once its condition holds, in order. A script that does not get through within its bound says
// where it stood and ends what holds the window (`rescue`), so that a failure never hangs.
class Script {
public:
    struct Step {
        const char* what;
        std::function<bool()> when;
        std::function<void()> act;
    };
    Script(std::vector<Step> steps, std::function<void()> rescue) : steps_(std::move(steps)), rescue_(std::move(rescue)) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
    }
    bool Done() const { return next_ >= steps_.size(); }
    bool Failed() const { return failed_; }
    std::string Where() const { return where_; }

private:
    void Tick() {
        if (Done()) return;
        if (clock_.elapsed() > kBoundMs) {
            failed_ = true;
            where_ = steps_[next_].what;
            next_ = steps_.size();
            timer_.stop();
            rescue_();
            return;
        }
        Step& s = steps_[next_];
        if (!s.when()) return;
        ++next_;
        s.act();
    }
    static constexpr qint64 kBoundMs = 60000;
    std::vector<Step> steps_;
    std::function<void()> rescue_;
    size_t next_ = 0;
    bool failed_ = false;
    std::string where_;
    QTimer timer_;
    QElapsedTimer clock_;
};

// The command that runs into the routine that never returns.
enum class Runs { kStepOver, kStepOut, kRunToCursor };

class RunControlWindowTest : public ::testing::Test {
protected:
    RunControlWindowTest() : rig("nwb-runctl-") {}
    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
        // The input devices are the application's, made on its thread before another thread
        // hands over the first key or click.
        (void)QInputDevice::primaryKeyboard();
        (void)QPointingDevice::primaryPointingDevice();
    }
    MainWindow& Window() { return *rig.window; }
    QWindow* Handle() { return Window().windowHandle(); }
    nwb::qt::SourceDocuments& Docs() { return Window().Documents(); }
    nwb::qt::CNrREditView* View() { return Docs().ActiveView(); }
    nwb::NrDebugCommands& Group() { return Window().Frame().DebugCommands(); }
    std::string DebugPane() { return Window().Output().Pane(nwb::PaneKind::Debug)->toPlainText().toStdString(); }
    uint8_t LineState(int line0) { return Docs().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(line0)]; }
    bool ArrowAnywhere() {
        for (uint8_t s : Docs().ActiveFrame()->Doc().LineStates())
            if (s & nwb::kLineCurrentStatement) return true;
        return false;
    }
    QString CaretPaneName() {
        auto* caret = Window().findChild<QLabel*>(QString::number(id::ID_INDICATOR_CARET));
        QAccessibleInterface* iface = caret ? QAccessible::queryAccessibleInterface(caret) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    // The target's OrvoN registers, read through the face the register windows use.
    std::vector<uint32_t> OrvoNRegisters() {
        std::vector<uint32_t> regs(nwb::kOrvoNRecordUnits);
        EXPECT_EQ(Window().Frame().Debug().Registers().Read({nwb::RegisterSet::OrvoNRecord}, regs), nwb::kOrvoNRecordUnits);
        return regs;
    }
    nwb::qt::RegisterDock* RegisterDockOf(nwb::RegisterWindowKind kind) { return windowtest::RegisterDockOf(Window(), kind); }
    // A register window opened from its View menu entry and shown; null (a failure) when none came.
    nwb::qt::RegisterDock* OpenRegisters(unsigned view, nwb::RegisterWindowKind kind) {
        rig.Trigger(view);
        nwb::qt::RegisterDock* registers = RegisterDockOf(kind);
        EXPECT_NE(registers, nullptr);
        if (registers) {
            EXPECT_TRUE(PumpUntil([&] { return registers->isVisible(); }));
        }
        return registers;
    }
    // Stop Debugging, then Disconnect, each waited for.
    void EndSessionAndDisconnect() {
        rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING);
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
        rig.Trigger(id::ID_TOGGLE_CONNECTION);
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    }
    // The main window's dock of a kind (docks that declare no meta-object of their own).
    template <class Dock>
    Dock* DockOf() {
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>())
            if (auto* d = dynamic_cast<Dock*>(dock)) return d;
        return nullptr;
    }
    // The editor gutter's marks as assistive tools read them.
    QString GutterText() { return View()->Gutter()->accessibleDescription(); }
    bool Enabled(unsigned command) {
        Window().Commands().UpdateAll();
        QAction* a = Window().Commands().Action(command);
        return a && a->isEnabled();
    }
    // The target stands and its stop's report is finished (F5 is ignored while one runs).
    bool Halted() {
        return Group().Session().IsHalted() && !Group().Session().IsStepInProgress() &&
               !platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet();
    }
    int Count(const std::string& text) {
        const std::string pane = DebugPane();
        int n = 0;
        for (size_t at = pane.find(text); at != std::string::npos; at = pane.find(text, at + 1)) ++n;
        return n;
    }
    // The simulator runs the program (not a step's preparation, which leaves it standing).
    bool TargetRuns() {
        auto* comm = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm());
        return comm && comm->IsRunning();
    }
    QMenu* OpenDebugMenu() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->title() == "&Debug" ? menu : nullptr;
    }

    // The program built as a project of OrvoNB on its simulator, its source open.
    void OpenAndBuild() {
        source = rig.folder + "forever.s";
        std::ofstream(source) << kForeverSource;
        ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuildOrvoN("spin", source));
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);
    }
    // A breakpoint on the call by F9, F5: the program stands at the call.
    void StopAtTheCall() {
        CaretTo(kCallLine0);
        QTest::keyClick(View(), Qt::Key_F9);
        ASSERT_TRUE(LineState(kCallLine0) & nwb::kLineBreakpoint);
        KeyByUser(Handle(), Qt::Key_F5);
        ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kCallLine0) & nwb::kLineCurrentStatement); }))
            << DebugPane();
    }
    void ReadyToRun(Runs runs);
    // The caret to a line, in the editor.
    void CaretTo(int line0) {
        View()->setFocus();
        View()->GoToLine0(line0);
        Window().Commands().UpdateAll();
    }

    WindowRig rig;
    std::string source;
};

// Where a row's command starts: at the call, the PC put there by Jump To Cursor; for Step Out
// inside the routine (whose Step Out then never ends); for Run to Cursor the caret after the call.
void RunControlWindowTest::ReadyToRun(Runs runs) {
    CaretTo(kCallLine0);
    rig.Trigger(id::ID_DEBUG_JUMP_TO_CURSOR);
    ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kCallLine0) & nwb::kLineCurrentStatement); }))
        << DebugPane();
    if (runs == Runs::kStepOut) {
        KeyByUser(Handle(), Qt::Key_F11);
        ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kForeverLine0) & nwb::kLineCurrentStatement); }))
            << DebugPane();
    }
    if (runs == Runs::kRunToCursor) CaretTo(kAfterCallLine0);
}

// How Stop Running is given while a step waits.
enum class StopBy { kMenuLetter, kShortcut, kToolbar };

TEST_F(RunControlWindowTest, AStepThatNeverEndsLeavesTheMenusAndStopRunningAlive) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());

    QToolBar* bar = Window().Commands().Toolbar(id::IDW_DEBUG_BAR);
    ASSERT_NE(bar, nullptr);
    QWidget* stopButton = bar->widgetForAction(Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING));
    ASSERT_NE(stopButton, nullptr);
    ASSERT_TRUE(stopButton->isVisible()) << "the toolbar has no room for Stop Running";

    const struct Row {
        Runs runs;
        StopBy stop;
        const char* name;
    } rows[] = {
        {Runs::kStepOver, StopBy::kMenuLetter, "Step Over, Alt+D P"},
        {Runs::kStepOver, StopBy::kShortcut, "Step Over, Break"},
        {Runs::kStepOver, StopBy::kToolbar, "Step Over, the toolbar"},
        {Runs::kStepOut, StopBy::kMenuLetter, "Step Out, Alt+D P"},
        {Runs::kStepOut, StopBy::kShortcut, "Step Out, Break"},
        {Runs::kStepOut, StopBy::kToolbar, "Step Out, the toolbar"},
        {Runs::kRunToCursor, StopBy::kMenuLetter, "Run to Cursor, Alt+D P"},
        {Runs::kRunToCursor, StopBy::kShortcut, "Run to Cursor, Break"},
        {Runs::kRunToCursor, StopBy::kToolbar, "Run to Cursor, the toolbar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(ReadyToRun(row.runs));
        const int stoppedBefore = Count("Program stopped.");
        const int shownBefore = Count("Stopped at forever.s, line 9.");
        bool menuOpened = false;
        bool othersOffMeanwhile = false;
        Script script(
            {
                {"the run", [&] { return !Group().Session().IsHalted() || Group().Session().IsStepInProgress(); },
                 [&] { KeyByUser(Handle(), Qt::Key_D, Qt::AltModifier); }},
                {"the Debug menu by Alt+D", [&] { return OpenDebugMenu() != nullptr; },
                 [&] {
                     menuOpened = true;
                     othersOffMeanwhile = !Enabled(id::ID_DEBUG_GO_F5) && !Enabled(id::ID_DEBUG_STEP_INTO) &&
                                          !Enabled(id::ID_DEBUG_STEP_OVER) && !Enabled(id::ID_DEBUG_RUN_TO_CURSOR) &&
                                          !Enabled(id::ID_DEBUG_SHOW_NEXT_STATEMENT) &&
                                          Enabled(id::ID_DEBUG_STOP_RUNNING) && Enabled(id::ID_DEBUG_STOP_DEBUGGING);
                     if (row.stop == StopBy::kMenuLetter)
                         KeyByUser(OpenDebugMenu()->windowHandle(), Qt::Key_P, Qt::NoModifier, "p");
                     else
                         KeyByUser(OpenDebugMenu()->windowHandle(), Qt::Key_Escape);
                 }},
                {"the menu closed", [&] { return !QApplication::activePopupWidget(); },
                 [&] {
                     if (row.stop == StopBy::kShortcut) KeyByUser(Handle(), Qt::Key_Pause);
                     if (row.stop == StopBy::kToolbar) ClickByUser(stopButton);
                 }},
            },
            // Only an accessibility action reached Stop Running in a window that took no input.
            [&] { Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger(); });
        switch (row.runs) {
            case Runs::kStepOver: KeyByUser(Handle(), Qt::Key_F11, Qt::ShiftModifier); break;
            case Runs::kStepOut: KeyByUser(Handle(), Qt::Key_F12); break;
            case Runs::kRunToCursor: KeyByUser(Handle(), Qt::Key_F10, Qt::ControlModifier); break;
        }
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && Halted() && Count("Program stopped.") > stoppedBefore; }, 120))
            << DebugPane();
        EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
        EXPECT_TRUE(menuOpened);
        EXPECT_TRUE(othersOffMeanwhile);
        // The stop is shown where the program stands, in the routine, and Go and the steps are
        // there again.
        EXPECT_TRUE(PumpUntil([&] { return (LineState(kForeverLine0) & nwb::kLineCurrentStatement) != 0; }, 30))
            << DebugPane();
        EXPECT_EQ(Count("Stopped at forever.s, line 9."), shownBefore + 1) << DebugPane();
        for (unsigned c : {id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER, id::ID_DEBUG_STEP_OUT,
                           id::ID_DEBUG_RUN_TO_CURSOR})
            EXPECT_TRUE(Enabled(c)) << c;
        EXPECT_FALSE(Enabled(id::ID_DEBUG_STOP_RUNNING));
        EXPECT_TRUE(Group().Session().IsSessionOpen());
    }
    SaveScreenshot(&Window(), "run_control_after_steps");
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;

    rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(shelltest::ChildProcesses().empty());
}

// While a step or a run is under way (Step Out of the routine to its return, Step
// Over its call, Run to Cursor past it) every register, memory and watch window is offline as
// during Go: "?" in place of values, typing refused and nothing written to the target; once the
// command has ended the windows are read again where the target stands.
TEST_F(RunControlWindowTest, WindowsAreOfflineWhileAnyStepOrRunIsUnderWay) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    rig.Trigger(id::ID_VIEW_ORVON_STANDARD_REGISTERS);
    rig.Trigger(id::ID_VIEW_ORVON_INTERNAL_IO);
    rig.Trigger(id::ID_VIEW_CODE_MEMORY);
    rig.Trigger(id::ID_VIEW_WATCH);
    rig.Trigger(id::ID_VIEW_C_SYMBOL_WATCH);
    nwb::qt::RegisterDock* registers = RegisterDockOf(nwb::RegisterWindowKind::OrvoNStandard);
    nwb::qt::RegisterDock* io = RegisterDockOf(nwb::RegisterWindowKind::OrvoNInternalIo);
    auto* code = Window().findChild<nwb::qt::MemoryDock*>("0");
    auto* watch = DockOf<nwb::qt::WatchVariablesDock>();
    auto* cwatch = DockOf<nwb::qt::CSymbolWatchDock>();
    ASSERT_TRUE(registers && io && code && watch && cwatch);
    ASSERT_TRUE(PumpUntil([&] {
        return registers->isVisible() && io->isVisible() && code->isVisible() && watch->isVisible() && cwatch->isVisible();
    }));
    watch->SetSymbolNames({"_g"});
    cwatch->SetExpressions({std::vector<std::string>{"_g"}, {}, {}, {}});
    cwatch->UpdateValues();
    ASSERT_EQ(watch->List().topLevelItemCount(), 1);
    ASSERT_EQ(watch->List().topLevelItem(0)->text(1), "4660");  // 1234h in decimal
    ASSERT_EQ(cwatch->List(0).topLevelItemCount(), 1);

    constexpr int kBc = 1, kBcRow = 2;
    auto hasUnknown = [](const QString& text) { return text.contains("??"); };

    const struct Row {
        Runs runs;
        const char* name;
    } rows[] = {
        {Runs::kStepOut, "Step Out of the routine"},
        {Runs::kStepOver, "Step Over the call"},
        {Runs::kRunToCursor, "Run to Cursor past the call"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(ReadyToRun(row.runs));
        const std::vector<uint32_t> before = OrvoNRegisters();
        const int runningBefore = Count("Running...");
        uint16_t memoryBefore = 0, memoryAfter = 0;
        ASSERT_TRUE(Group().ReadTargetMemory(&memoryBefore, 0, 1u, 65));
        ASSERT_FALSE(hasUnknown(registers->CurrentEdit()->toPlainText()));

        struct Seen {
            bool registersOffline = false, ioOffline = false, codeOffline = false, watchOffline = false;
            bool cwatchOffline = false, cwatchEditRefused = false;
            QString registersText, ioText, codeText, watchValue;
        } seen;
        Script script(
            {{"the command under way",
              [&] {
                  const nwb::TargetSession& t = Group().Session();
                  switch (row.runs) {
                      case Runs::kStepOut: return t.IsCommandUnderWay() && t.IsStepInProgress();
                      case Runs::kStepOver: return t.IsCommandUnderWay() && !t.IsHalted();
                      // Sent: its "Running..." told after the run.
                      case Runs::kRunToCursor: return !t.IsHalted() && Count("Running...") > runningBefore;
                  }
                  return false;
              },
              [&] {
                  seen.registersOffline = registers->Model().CurrentMask()->IsOffline();
                  seen.ioOffline = io->Model().CurrentMask()->IsOffline();
                  seen.codeOffline = code->Mask().IsOffline();
                  seen.watchOffline = watch->Model().IsOffline();
                  seen.cwatchOffline = cwatch->IsOffline();
                  seen.cwatchEditRefused =
                      !cwatch->List(0).Model().CanEditValue(cwatch->List(0).Model().Rows().front().get());
                  // A digit typed over BC and over the first code unit.
                  nwb::qt::MaskEdit& edit = CaretOnRegisterDigit(*registers, kBcRow, 2);
                  QTest::keyClicks(&edit, "5");
                  code->Dump().setFocus();
                  QTest::mouseClick(code->Dump().viewport(), Qt::LeftButton, {}, QPoint(2, 2));
                  QTest::keyClicks(&code->Dump(), "7");
                  seen.registersText = edit.toPlainText();
                  seen.ioText = io->CurrentEdit()->toPlainText();
                  seen.codeText = code->Dump().toPlainText();
                  seen.watchValue = watch->List().topLevelItem(0)->text(1);
                  Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger();
              }}},
            [&] { Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger(); });
        switch (row.runs) {
            case Runs::kStepOver: KeyByUser(Handle(), Qt::Key_F11, Qt::ShiftModifier); break;
            case Runs::kStepOut: KeyByUser(Handle(), Qt::Key_F12); break;
            case Runs::kRunToCursor: KeyByUser(Handle(), Qt::Key_F10, Qt::ControlModifier); break;
        }
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && Halted() && !Group().Session().IsCommandUnderWay(); }, 120))
            << DebugPane();
        EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
        EXPECT_TRUE(seen.registersOffline);
        EXPECT_TRUE(seen.ioOffline);
        EXPECT_TRUE(seen.codeOffline);
        EXPECT_TRUE(seen.watchOffline);
        EXPECT_TRUE(seen.cwatchOffline);
        EXPECT_TRUE(seen.cwatchEditRefused);
        EXPECT_TRUE(hasUnknown(seen.registersText)) << seen.registersText.toStdString();
        EXPECT_TRUE(hasUnknown(seen.ioText)) << seen.ioText.toStdString();
        EXPECT_TRUE(hasUnknown(seen.codeText)) << seen.codeText.left(80).toStdString();
        EXPECT_EQ(seen.watchValue, "????");
        // Nothing typed reached the target.
        const std::vector<uint32_t> after = OrvoNRegisters();
        EXPECT_EQ(after[kBc], before[kBc]) << std::hex << after[kBc];
        ASSERT_TRUE(Group().ReadTargetMemory(&memoryAfter, 0, 1u, 65));
        EXPECT_EQ(memoryAfter, memoryBefore);
        // Where the command ended the windows are read again.
        EXPECT_TRUE(PumpUntil([&] {
            return !registers->Model().CurrentMask()->IsOffline() && !hasUnknown(registers->CurrentEdit()->toPlainText()) &&
                   !code->Mask().IsOffline() && watch->List().topLevelItem(0)->text(1) == "4660";
        }, 30)) << registers->CurrentEdit()->toPlainText().toStdString();
    }
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;

    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// Edit > Cut over two digits of a writable register (BC) in the register window: the clipboard
// takes them, the register is written with them cleared and nothing else is, and the window shows
// what the target holds after the write.
TEST_F(RunControlWindowTest, EditCutOnARegistersDigitsWritesThemAndShowsTheReadBack) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    nwb::qt::RegisterDock* registers =
        OpenRegisters(id::ID_VIEW_ORVON_STANDARD_REGISTERS, nwb::RegisterWindowKind::OrvoNStandard);
    ASSERT_NE(registers, nullptr);
    constexpr int kBc = 1, kDe = 2, kBcRow = 2;
    std::vector<uint32_t> set(nwb::kOrvoNRecordUnits);
    set[kBc] = 0x123456;
    set[kDe] = 0xabcdef;
    ASSERT_TRUE(Window().Frame().Debug().Registers().Write(
        {nwb::RegisterSet::OrvoNRecord, 0, 0, (1u << kBc) | (1u << kDe)}, set));
    registers->Refresh();
    const std::vector<uint32_t> before = OrvoNRegisters();
    nwb::RegisterMask& mask = *registers->Model().CurrentMask();
    ASSERT_EQ(mask.Values()[kBcRow], "00123456");

    nwb::qt::MaskEdit& edit = *registers->CurrentEdit();
    const int digits = mask.ValuePosFromRow(kBcRow);
    QTextCursor selection(edit.document());
    selection.setPosition(edit.ToDocument(digits + 4));
    selection.setPosition(edit.ToDocument(digits + 6), QTextCursor::KeepAnchor);
    edit.setFocus();
    edit.setTextCursor(selection);
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 10));
    rig.Trigger(id::ID_EDIT_CUT);

    EXPECT_EQ(QApplication::clipboard()->text(), "34");
    const std::vector<uint32_t> after = OrvoNRegisters();
    EXPECT_EQ(after[kBc], 0x120056u) << std::hex << after[kBc];
    for (int r = 0; r < nwb::kOrvoNRecordUnits; ++r) {
        if (r == kBc) continue;
        EXPECT_EQ(after[static_cast<size_t>(r)], before[static_cast<size_t>(r)]) << "register " << r;
    }
    EXPECT_EQ(mask.Values()[kBcRow], "00120056");
    EXPECT_TRUE(edit.toPlainText().contains("00120056", Qt::CaseInsensitive)) << edit.toPlainText().toStdString();
    EXPECT_TRUE(edit.toPlainText().contains("00abcdef", Qt::CaseInsensitive)) << edit.toPlainText().toStdString();
    // The source window's text was not the command's.
    EXPECT_FALSE(Docs().IsModified(0));
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

// Stop Running by its key during a Step Out of assembly code (code that counts up and never
// reaches the return the call into the routine left on the stack), on each family whose
// simulator runs the Step Out itself or with the IDE: the step is one run, the window answers
// while it runs, and the key ends it where the target stands: the stop shown there and told once,
// with the count it reached. The run out ends with the stop: a Go from the routine's return then
// runs past it to the next breakpoint (the call's again).
TEST_F(RunControlWindowTest, StopRunningEndsAStepOutOfAssemblyWhereTheTargetStands) {
    const auto velk = [](const char* stack) {
        std::string text = kVelkForeverSource;
        text.replace(text.find("{stack}"), 7, stack);
        return text;
    };
    constexpr int kBc = 1;
    const auto orvoNCount = [&] { return OrvoNRegisters()[kBc] & 0xFFFFFF; };
    const auto velkCount = [&] {
        std::vector<uint32_t> r(nwb::kVelkWorkingUnits);
        EXPECT_EQ(Window().Frame().Debug().Registers().Read({nwb::RegisterSet::VelkWorking}, r), nwb::kVelkWorkingUnits);
        return (r[3] << 16) | (r[4] << 8) | r[5];
    };
    const struct Row {
        const char* name;
        const char* chip;
        const char* emulator;
        std::string text;
        std::function<uint32_t()> count;
    } rows[] = {
        {"OrvoN", "OrvoNB", "OrvoN Simulator", kForeverSource, orvoNCount},
        {"Velk", "Velk", "Velk Simulator", velk("ld      sph,#0\n        ld      spl,#0F0h"), velkCount},
        {"VelkPlus", "VelkPlus", "VelkPlus Simulator", velk("ld      spl,#70h"), velkCount},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each program in a folder of its own: no output of another row's build is taken as current.
        const std::string folder = rig.folder + row.name + "/";
        fs::create_directories(folder);
        source = folder + "forever.s";
        std::ofstream(source) << row.text;
        ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuild("spin", source, row.chip, row.emulator, folder));
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);
        // The lines by the marks their comments end with (0-based).
        std::vector<int> loop;
        std::map<std::string, int> line0;
        {
            std::istringstream in(row.text);
            std::string text;
            for (int n = 0; std::getline(in, text); ++n) {
                const size_t mark = text.find("; ");
                if (mark == std::string::npos) continue;
                line0[text.substr(mark + 2)] = n;
                if (text.substr(mark + 2) == "loop") loop.push_back(n);
            }
        }
        ASSERT_EQ(line0.size(), 6u);
        const auto stoppedOn = [&](int n) { return Halted() && (LineState(n) & nwb::kLineCurrentStatement); };
        const auto addressOf = [&](int n) {
            uint32_t address = 0;
            EXPECT_TRUE(Group().AddressFromLine(source, n + 1, &address)) << n;
            return address;
        };

        // A breakpoint on the call, F5 to it; into the routine, then on to the counting code.
        CaretTo(line0["call"]);
        QTest::keyClick(View(), Qt::Key_F9);
        ASSERT_TRUE(LineState(line0["call"]) & nwb::kLineBreakpoint);
        KeyByUser(Handle(), Qt::Key_F5);
        ASSERT_TRUE(PumpUntil([&] { return stoppedOn(line0["call"]); })) << DebugPane();
        KeyByUser(Handle(), Qt::Key_F11);
        ASSERT_TRUE(PumpUntil([&] { return stoppedOn(line0["forever"]); })) << DebugPane();
        CaretTo(line0["counting"]);
        rig.Trigger(id::ID_DEBUG_JUMP_TO_CURSOR);
        ASSERT_TRUE(PumpUntil([&] { return stoppedOn(line0["counting"]); })) << DebugPane();

        const int stoppedBefore = Count("Program stopped.");
        int turns = 0;
        QTimer everyTurn;
        QObject::connect(&everyTurn, &QTimer::timeout, [&] {
            if (Group().Session().IsCommandUnderWay() && Group().Session().IsStepInProgress()) ++turns;
        });
        everyTurn.start(0);
        Script script({{"the step running", [&] { return turns > 40 && TargetRuns(); },
                        [&] { KeyByUser(Handle(), Qt::Key_Pause); }}},
                      [&] { Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger(); });
        KeyByUser(Handle(), Qt::Key_F12);
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && Halted() && !Group().Session().IsCommandUnderWay(); }, 120))
            << DebugPane();
        everyTurn.stop();
        EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
        EXPECT_GT(row.count(), 0u);
        // The stop is shown on the line where the target stands.
        const uint32_t pc = Group().ReadPC();
        const auto at = std::find_if(loop.begin(), loop.end(), [&](int n) { return addressOf(n) == pc; });
        ASSERT_NE(at, loop.end()) << std::hex << pc;
        EXPECT_TRUE(PumpUntil([&] { return (LineState(*at) & nwb::kLineCurrentStatement) != 0; }, 30)) << DebugPane();
        EXPECT_EQ(Count("Program stopped."), stoppedBefore + 1) << DebugPane();

        // The program on at the routine's return: Go passes the line after the call and stops at
        // the call's breakpoint.
        CaretTo(line0["leave"]);
        rig.Trigger(id::ID_DEBUG_JUMP_TO_CURSOR);
        ASSERT_TRUE(PumpUntil([&] { return stoppedOn(line0["leave"]); })) << DebugPane();
        KeyByUser(Handle(), Qt::Key_F5);
        ASSERT_TRUE(PumpUntil([&] { return stoppedOn(line0["call"]) || stoppedOn(line0["after"]); })) << DebugPane();
        EXPECT_EQ(Group().ReadPC(), addressOf(line0["call"])) << DebugPane();
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
        // The next row's project in place of this one (closing asks about the open sources).
        ASSERT_TRUE(Window().Frame().ProjectCommands().CloseProject());
        rig.ui.boxes.clear();
    }
}

// Stop Debugging while a step waits for a call that never returns ends the step and the
// session; nothing of the step runs on afterwards.
TEST_F(RunControlWindowTest, StopDebuggingEndsAStepThatWaits) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    Script script(
        {
            {"the run", [&] { return !Group().Session().IsHalted() || Group().Session().IsStepInProgress(); },
             [&] { KeyByUser(Handle(), Qt::Key_D, Qt::AltModifier); }},
            {"the Debug menu by Alt+D", [&] { return OpenDebugMenu() != nullptr; },
             [&] { KeyByUser(OpenDebugMenu()->windowHandle(), Qt::Key_S, Qt::NoModifier, "s"); }},
        },
        [&] { Window().Commands().Action(id::ID_DEBUG_STOP_DEBUGGING)->trigger(); });
    KeyByUser(Handle(), Qt::Key_F11, Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !Window().Frame().IsDebugSession(); }, 120)) << DebugPane();
    EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
    EXPECT_TRUE(PumpUntil([&] { return !Group().Session().IsStepInProgress(); }, 30));
    EXPECT_TRUE(Enabled(id::ID_DEBUG_GO_F5));
    EXPECT_TRUE(Enabled(id::ID_DEBUG_STEP_OVER));
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(shelltest::ChildProcesses().empty());
}

// Closing the window while a step waits for a call that never returns: the session ends first,
// the step lets go, the window closes and no simulator is left.
TEST_F(RunControlWindowTest, ClosingTheWindowWhileAStepWaits) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    Script script({{"the run", [&] { return Group().Session().IsCommandUnderWay() && !Group().Session().IsHalted(); },
                    [&] { Window().close(); }}},
                  [&] { Window().Commands().Action(id::ID_DEBUG_STOP_DEBUGGING)->trigger(); });
    KeyByUser(Handle(), Qt::Key_F11, Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !Window().isVisible(); }, 120)) << DebugPane();
    EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
    EXPECT_TRUE(PumpUntil([&] { return !Group().Session().IsCommandUnderWay(); }, 30));
    EXPECT_FALSE(Window().Frame().IsDebugSession());
    EXPECT_FALSE(Window().Frame().IsConnected());
    EXPECT_TRUE(shelltest::ChildProcesses().empty());
}

// Rounds of F5 and Stop Running by keys (Alt+D P, and Break) with the focus in the Output
// window: every stop is shown in the source window, but the keys stay where the user is, no
// source byte changes and no document is marked modified.
TEST_F(RunControlWindowTest, StopsNeverTakeTheKeysFromTheOutputWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    std::ifstream in(source, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QWidget* output = Window().Output().Pane(nwb::PaneKind::Debug);
    ASSERT_NE(output, nullptr);
    const auto keysInOutput = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == &Window().Output() || Window().Output().isAncestorOf(f));
    };
    Window().Output().setCurrentWidget(output);
    output->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return keysInOutput(); }, 10));

    constexpr int kRounds = 200;
    int keysTaken = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const int running = Count("Running...");
        KeyByUser(Handle(), Qt::Key_F5);
        ASSERT_TRUE(PumpUntil([&] { return Count("Running...") > running && !Group().Session().IsHalted(); }))
            << DebugPane();
        const int stopped = Count("Program stopped.");
        if (round % 2 == 0) {
            KeyByUser(Handle(), Qt::Key_D, Qt::AltModifier);
            ASSERT_TRUE(PumpUntil([&] { return OpenDebugMenu() != nullptr; }, 30));
            KeyByUser(OpenDebugMenu()->windowHandle(), Qt::Key_P, Qt::NoModifier, "p");
        } else {
            KeyByUser(Handle(), Qt::Key_Pause);
        }
        ASSERT_TRUE(PumpUntil([&] { return Count("Program stopped.") > stopped && Halted() && ArrowAnywhere(); }))
            << DebugPane();
        if (!keysInOutput()) {
            ++keysTaken;
            output->setFocus();
        }
    }
    EXPECT_EQ(keysTaken, 0);
    std::ifstream again(source, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
    for (int i = 0; i < Docs().Count(); ++i) EXPECT_FALSE(Docs().IsModified(i)) << Docs().PathAt(i);
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    SaveScreenshot(&Window(), "run_control_stops_keys_in_output");

    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// The current-statement arrow stands only while the program stands at it: F5 after a stop takes
// it (and the caret pane's "current statement") away, Go To while running moves no arrow, and
// the next stop shows it on its own line.
TEST_F(RunControlWindowTest, TheArrowGoesWhileTheProgramRuns) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    ASSERT_TRUE(PumpUntil([&] { return CaretPaneName().contains("current statement"); }, 10))
        << CaretPaneName().toStdString();

    EXPECT_NE(GutterText().indexOf("line 6: breakpoint, current statement"), -1) << GutterText().toStdString();
    EXPECT_TRUE(Enabled(id::ID_DEBUG_SHOW_NEXT_STATEMENT));

    KeyByUser(Handle(), Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return !Group().Session().IsHalted(); })) << DebugPane();
    EXPECT_FALSE(ArrowAnywhere());
    EXPECT_TRUE(PumpUntil([&] { return !CaretPaneName().contains("current statement"); }, 10))
        << CaretPaneName().toStdString();
    // What a screen reader hears of the gutter matches the picture: the breakpoint, no statement.
    EXPECT_EQ(GutterText(), "line 6: breakpoint");
    // No next statement to show while the program runs.
    EXPECT_FALSE(Enabled(id::ID_DEBUG_SHOW_NEXT_STATEMENT));
    // Edit > Go To while running: the caret goes to the line, no arrow with it.
    View()->setFocus();
    WhenShown<QDialog>([](QDialog* d) {
        auto* line = d->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->setText("2");
        d->accept();
    });
    rig.Trigger(id::ID_EDIT_GOTO);
    ASSERT_TRUE(PumpUntil([&] { return View()->textCursor().blockNumber() == 1; }, 30));
    EXPECT_FALSE(ArrowAnywhere());
    SaveScreenshot(&Window(), "run_control_running_no_arrow");

    rig.Trigger(id::ID_DEBUG_STOP_RUNNING);
    ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kForeverLine0) & nwb::kLineCurrentStatement); }))
        << DebugPane();
    EXPECT_FALSE(LineState(kCallLine0) & nwb::kLineCurrentStatement);
    EXPECT_EQ(GutterText(), "line 6: breakpoint; line 9: current statement");
    SaveScreenshot(&Window(), "run_control_stopped_arrow");

    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}


// ---- closing a running session ----

// How the session is closed (New Project closes none: its OK waits for the disconnect).
enum class CloseBy { kCloseProject, kRecentProject, kExit, kStopDebugging };
// What the target is doing then: running after Go, under a Step Over that waits for a call that
// never returns, or stopped at a breakpoint whose stop report has begun but is not yet shown.
enum class While { kGo, kWaitingStep, kReportInFlight };

struct CloseRow {
    CloseBy by;
    While during;
    const char* name;
};

class CloseRunningSessionTest : public RunControlWindowTest, public ::testing::WithParamInterface<CloseRow> {
protected:
    void TearDown() override {
        if (app) Window().SetApplication(nullptr);
    }
    static bool Same(const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && fs::weakly_canonical(a) == fs::weakly_canonical(b);
    }
    // The workspace's text from its breakpoint section on.
    static std::string BreakpointSection(const std::string& workspace) {
        std::ifstream in(workspace);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const size_t at = all.find("[BREAKPOINT SETTINGS]");
        return at == std::string::npos ? std::string() : all.substr(at, all.find("#end", at) - at);
    }
    std::string Entry(int line) {
        return "FILENAME = " + nwb::ppath::ToStored(source) + "\nLINE = " + std::to_string(line) + "\n";
    }
    // Another project of the same source, for the recent-project list.
    void OfferARecentProject() {
        app = std::make_unique<nwb::CNwbApp>(*rig.profile);
        app->InitProfile();
        Window().SetApplication(app.get());
        other = shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "other", {});
        app->AddToRecentProjectList(other);
        Window().UpdateRecentMenus();
    }
    QAction* FirstRecentProject() {
        QMenu* file = Window().Commands().Menu("&File");
        return file ? file->findChild<QAction*>(QString("recent%1").arg(id::ID_RECENT_PROJECT_FIRST)) : nullptr;
    }
    // The close the row names, given as the user gives it.
    void Close(CloseBy by) {
        switch (by) {
            case CloseBy::kCloseProject: rig.Trigger(id::ID_FILE_CLOSE_PROJECT); break;
            case CloseBy::kRecentProject: {
                QAction* recent = FirstRecentProject();
                ASSERT_NE(recent, nullptr);
                recent->trigger();
                break;
            }
            case CloseBy::kExit: rig.Trigger(id::ID_FILE_EXIT); break;
            case CloseBy::kStopDebugging: rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING); break;
        }
    }
    // The close has ended where the row leaves the window.
    bool Closed(CloseBy by) {
        if (Window().Frame().IsDebugSession() || Group().Session().IsCommandUnderWay()) return false;
        const std::string open = Window().Frame().IsProjectOpen() ? Window().Frame().GetProject().GetWorkspacePath() : "";
        switch (by) {
            case CloseBy::kCloseProject: return !Window().Frame().IsProjectOpen() && !Window().Frame().IsConnected();
            case CloseBy::kRecentProject: return Same(open, other) && !Window().Frame().IsConnected();
            case CloseBy::kExit: return !Window().isVisible() && !Window().Frame().IsConnected();
            case CloseBy::kStopDebugging: return true;
        }
        return false;
    }

    std::unique_ptr<nwb::CNwbApp> app;
    std::string other;
};

TEST_P(CloseRunningSessionTest, StopsFirstSaysNoFalseErrorAndTellsNoStopAfterTheEnd) {
    const CloseRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    const std::string workspace = Window().Frame().GetProject().GetWorkspacePath();
    if (row.by == CloseBy::kRecentProject) {
        ASSERT_NO_FATAL_FAILURE(OfferARecentProject());
    }
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    // The stop to be in flight: a breakpoint in the routine, which Go reaches at once.
    if (row.during == While::kReportInFlight) {
        CaretTo(kForeverLine0);
        QTest::keyClick(View(), Qt::Key_F9);
        ASSERT_TRUE(LineState(kForeverLine0) & nwb::kLineBreakpoint);
    }
    const size_t paneBefore = DebugPane().size();
    rig.ui.boxes.clear();

    switch (row.during) {
        case While::kGo:
            KeyByUser(Handle(), Qt::Key_F5);
            ASSERT_TRUE(PumpUntil([&] { return TargetRuns(); })) << DebugPane();
            ASSERT_NO_FATAL_FAILURE(Close(row.by));
            break;
        case While::kWaitingStep: {
            // The close given while the step waits inside the event loop, as a user's menu choice comes.
            Script script({{"the step's run", [&] { return Group().Session().IsCommandUnderWay() && TargetRuns(); },
                            [&] { Close(row.by); }}},
                          [&] { Window().Commands().Action(id::ID_DEBUG_STOP_DEBUGGING)->trigger(); });
            KeyByUser(Handle(), Qt::Key_F11, Qt::ShiftModifier);
            ASSERT_TRUE(PumpUntil([&] { return script.Done() && Closed(row.by); }, 120)) << DebugPane();
            EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
            break;
        }
        case While::kReportInFlight: {
            // Go returns once the target runs; the watch thread takes the breakpoint's stop and
            // waits for this thread to show it, which it does not before the close has begun.
            rig.Trigger(id::ID_DEBUG_GO_F5);
            ASSERT_TRUE(platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->Wait(60000)) << DebugPane();
            ASSERT_NO_FATAL_FAILURE(Close(row.by));
            break;
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return Closed(row.by); }, 120)) << DebugPane();

    // No error box: the session's question, the documents' and the save's only.
    const std::vector<std::string> asked = {nwb::res::LoadString(nwb::res::IDS_DEBUG_IN_PROGRESS),
                                            nwb::res::LoadString(nwb::res::IDS_CLOSE_ALL_DOCUMENTS),
                                            nwb::res::LoadString(nwb::res::IDS_SAVE_CHANGES_PREFIX)};
    int sessionAsked = 0;
    for (const auto& box : rig.ui.boxes) {
        if (box.text == asked.front()) ++sessionAsked;
        EXPECT_NE(box.icon, nwb::MsgIcon::Error) << box.text;
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const std::string& a) { return box.text.rfind(a, 0) == 0; }))
            << box.text;
    }
    EXPECT_EQ(sessionAsked, row.by == CloseBy::kStopDebugging ? 0 : 1);

    // Nothing of the session told after its end: no stop, and a close's disconnect is the last word.
    const std::string told = DebugPane().substr(paneBefore);
    const size_t ended = told.find(nwb::res::LoadString(nwb::res::IDS_DEBUG_SESSION_STOPPED));
    ASSERT_NE(ended, std::string::npos) << told;
    const std::string after = told.substr(ended);
    EXPECT_EQ(after.find("Stopped at"), std::string::npos) << told;
    EXPECT_EQ(after.find("Step."), std::string::npos) << told;
    if (row.by != CloseBy::kExit && row.by != CloseBy::kStopDebugging) {
        const std::string disconnected = nwb::res::LoadString(nwb::res::IDS_EMULATOR_DISCONNECTED);
        ASSERT_GE(told.size(), disconnected.size()) << told;
        EXPECT_EQ(told.substr(told.size() - disconnected.size()), disconnected) << told;
    }

    if (row.by == CloseBy::kStopDebugging) {
        // The session only ended: the user's breakpoints stand in the list.
        EXPECT_TRUE(Window().Frame().IsConnected());
        EXPECT_EQ(Group().Breakpoints().CountStanding(), row.during == While::kReportInFlight ? 2 : 1);
        rig.Trigger(id::ID_TOGGLE_CONNECTION);
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    } else {
        // The user's breakpoints are in the workspace the close saved.
        const std::string saved = BreakpointSection(workspace);
        EXPECT_NE(saved.find(Entry(kCallLine)), std::string::npos) << saved;
        if (row.during == While::kReportInFlight) {
            EXPECT_NE(saved.find(Entry(kForeverLine)), std::string::npos) << saved;
        }
    }
    EXPECT_TRUE(PumpUntil([] { return shelltest::ChildProcesses().empty(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(
    AnyPath, CloseRunningSessionTest,
    ::testing::Values(CloseRow{CloseBy::kCloseProject, While::kGo, "CloseProjectDuringGo"},
                      CloseRow{CloseBy::kCloseProject, While::kWaitingStep, "CloseProjectDuringAStep"},
                      CloseRow{CloseBy::kCloseProject, While::kReportInFlight, "CloseProjectWithAStopInFlight"},
                      CloseRow{CloseBy::kRecentProject, While::kGo, "RecentProjectDuringGo"},
                      CloseRow{CloseBy::kRecentProject, While::kWaitingStep, "RecentProjectDuringAStep"},
                      CloseRow{CloseBy::kRecentProject, While::kReportInFlight, "RecentProjectWithAStopInFlight"},
                      CloseRow{CloseBy::kExit, While::kGo, "ExitDuringGo"},
                      CloseRow{CloseBy::kExit, While::kWaitingStep, "ExitDuringAStep"},
                      CloseRow{CloseBy::kExit, While::kReportInFlight, "ExitWithAStopInFlight"},
                      CloseRow{CloseBy::kStopDebugging, While::kReportInFlight, "StopDebuggingWithAStopInFlight"}),
    [](const ::testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

// New Project ends no session: its dialog's OK waits for the disconnect, so during Go it can only
// be cancelled, and the program runs on untouched; during a step that waits it is refused (shown
// disabled) as every command of the window but the wait's own breakers and the closes.
TEST_F(RunControlWindowTest, NewProjectLeavesTheRunningSessionAlone) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    rig.ui.boxes.clear();
    const size_t paneBefore = DebugPane().size();
    int offered = 0;
    int refused = 0;
    const auto newProject = [&] {
        if (!Enabled(id::ID_FILE_NEW_PROJECT)) {
            ++refused;
            return;
        }
        WhenShown<QDialog>([&](QDialog* d) {
            auto* ok = d->findChild<QAbstractButton*>("1");
            if (ok && !ok->isEnabled()) ++offered;
            d->reject();
        });
        rig.Trigger(id::ID_FILE_NEW_PROJECT);
    };
    for (const While during : {While::kGo, While::kWaitingStep}) {
        SCOPED_TRACE(during == While::kGo ? "Go" : "a step");
        // Each round from the call: the PC put there by Jump To Cursor.
        CaretTo(kCallLine0);
        rig.Trigger(id::ID_DEBUG_JUMP_TO_CURSOR);
        ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kCallLine0) & nwb::kLineCurrentStatement); }))
            << DebugPane();
        bool askedMeanwhile = false;
        Script script({{"the run", [&] { return TargetRuns(); },
                        [&] {
                            newProject();
                            askedMeanwhile = TargetRuns() && Window().Frame().IsDebugSession();
                            rig.Trigger(id::ID_DEBUG_STOP_RUNNING);
                        }}},
                      [&] { Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger(); });
        // Through the commands: the dialog's end hands the activation back in its own time, and
        // a key meanwhile would go nowhere. A step returns once Stop Running has ended it.
        rig.Trigger(during == While::kGo ? id::ID_DEBUG_GO_F5 : id::ID_DEBUG_STEP_OVER);
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && Halted() && !Group().Session().IsCommandUnderWay(); }, 120))
            << DebugPane();
        EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
        EXPECT_TRUE(askedMeanwhile);
        EXPECT_TRUE(Window().Frame().IsDebugSession());
    }
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_EQ(DebugPane().find("Stopped debug session.", paneBefore), std::string::npos) << DebugPane();
    rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING);
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
}

}  // namespace

// ---- a simulator that stalls while a command waits for it ----

// The simulator held (stopped) while a command waits for its answer: the window answers as while
// the target stands (a key opens the Help menu while the simulator is still held), and once the
// simulator goes on the command ends as if nothing had happened, on the same simulator. Stop
// Debugging and Exit given during such a hold are taken while it lasts: the session ends, the
// simulator with it, and nothing tells of the link afterwards.
namespace stall {

// Whether the process stands stopped (its state in the process table).
bool Stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T';
}

// What waits for the held simulator.
enum class Waiting { kNothing, kStepInto, kStopRunning, kRegisterWrite, kDownload };
struct Row {
    Waiting waiting;
    const char* name;
};

}  // namespace stall

class TargetStallWindowTest : public RunControlWindowTest, public ::testing::WithParamInterface<stall::Row> {
protected:
    targetconn::NrPandexComm* Sim() { return dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm()); }
    // The simulator stopped and its port, to see requests held in its socket.
    void Hold() {
        ASSERT_NE(Sim(), nullptr);
        pid = Sim()->SimulatorPid();
        port = static_cast<uint16_t>(Sim()->Config().GetSimulatorPort());
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(simtest::StopProcess(pid));
        unreadBefore = simtest::UnreadBytesAtPort(port);
        held.start();
    }
    bool RequestHeld() { return simtest::UnreadBytesAtPort(port) > unreadBefore; }
    QMenu* OpenHelpMenu() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->title() == "&Help" ? menu : nullptr;
    }
    bool HasLinkBox() {
        const std::string lost = nwb::res::LoadString(nwb::res::IDS_LINK_LOST);
        for (const auto& box : rig.ui.boxes)
            if (box.icon == nwb::MsgIcon::Error || box.text.find(lost) != std::string::npos) return true;
        return false;
    }

    pid_t pid = 0;
    uint16_t port = 0;
    size_t unreadBefore = 0;
    QElapsedTimer held;
};

TEST_P(TargetStallWindowTest, TheWindowAnswersWhileTheSimulatorIsHeldAndTheCommandEndsAsIfNothingHappened) {
    const stall::Row& row = GetParam();
    constexpr qint64 kHoldMs = 3000;
    constexpr int kBc = 1, kBcRow = 2;
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    nwb::qt::RegisterDock* registers = nullptr;
    std::vector<uint32_t> registersBefore;
    if (row.waiting == stall::Waiting::kRegisterWrite) {
        registers = OpenRegisters(id::ID_VIEW_ORVON_STANDARD_REGISTERS, nwb::RegisterWindowKind::OrvoNStandard);
        ASSERT_NE(registers, nullptr);
        registersBefore = OrvoNRegisters();
        nwb::qt::MaskEdit& edit = CaretOnRegisterDigit(*registers, kBcRow, 2);
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 10));
    }
    if (row.waiting == stall::Waiting::kStopRunning) {
        KeyByUser(Handle(), Qt::Key_F5);
        ASSERT_TRUE(PumpUntil([&] { return TargetRuns(); })) << DebugPane();
    }
    const int stoppedBefore = Count("Program stopped.");
    const int downloadedBefore = Count(nwb::res::LoadString(nwb::res::IDS_APPLICATION_DOWNLOADED));
    rig.ui.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Hold());
    const pid_t simulator = pid;

    bool menuWhileHeld = false;
    Script script(
        {
            // Without a command nothing is held: the key goes at once. Stop Running waits for the
            // run's poll, which the simulator took before it stood: its key goes ahead of this one.
            {"a request held",
             [&] {
                 return row.waiting == stall::Waiting::kNothing || row.waiting == stall::Waiting::kStopRunning ||
                        RequestHeld();
             },
             [&] { KeyByUser(Handle(), Qt::Key_H, Qt::AltModifier); }},
            {"the Help menu by Alt+H", [&] { return OpenHelpMenu() != nullptr; },
             [&] {
                 menuWhileHeld = stall::Stopped(simulator);
                 KeyByUser(OpenHelpMenu()->windowHandle(), Qt::Key_Escape);
             }},
            {"the menu closed and the hold over",
             [&] { return !QApplication::activePopupWidget() && held.elapsed() >= kHoldMs; },
             [&] { simtest::ContinueProcess(simulator); }},
        },
        [&] { simtest::ContinueProcess(simulator); });
    switch (row.waiting) {
        case stall::Waiting::kNothing: break;
        case stall::Waiting::kStepInto: KeyByUser(Handle(), Qt::Key_F11); break;
        case stall::Waiting::kStopRunning: KeyByUser(Handle(), Qt::Key_Pause); break;
        // Typed into the register's digits themselves: where the window system would deliver it
        // does not depend on which window a loaded machine has made active.
        case stall::Waiting::kRegisterWrite:
            QTimer::singleShot(0, registers, [registers] { QTest::keyClicks(registers->CurrentEdit(), "5"); });
            break;
        case stall::Waiting::kDownload:
            QTimer::singleShot(0, &Window(), [&] { rig.Trigger(id::ID_DEBUG_DOWNLOAD_CODE); });
            break;
    }
    const auto ended = [&] {
        if (!script.Done() || !Halted() || Group().Session().IsCommandUnderWay()) return false;
        switch (row.waiting) {
            case stall::Waiting::kStepInto: return (LineState(kForeverLine0) & nwb::kLineCurrentStatement) != 0;
            case stall::Waiting::kStopRunning: return Count("Program stopped.") > stoppedBefore;
            case stall::Waiting::kDownload:
                return Count(nwb::res::LoadString(nwb::res::IDS_APPLICATION_DOWNLOADED)) > downloadedBefore;
            default: return true;
        }
    };
    ASSERT_TRUE(PumpUntil(ended, 120)) << DebugPane();
    EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
    EXPECT_TRUE(menuWhileHeld);
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_TRUE(Group().Session().IsSessionOpen());
    ASSERT_NE(Sim(), nullptr);
    EXPECT_EQ(Sim()->SimulatorPid(), simulator) << "a second simulator";
    EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    if (row.waiting == stall::Waiting::kRegisterWrite) {
        const std::vector<uint32_t> after = OrvoNRegisters();
        // The digit typed is the third of eight: bits 20 to 23.
        EXPECT_EQ((after[kBc] >> 20) & 0xF, 5u) << std::hex << after[kBc] << " was " << registersBefore[kBc];
    }
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
    EXPECT_TRUE(PumpUntil([] { return shelltest::ChildProcesses().empty(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(Held, TargetStallWindowTest,
                         ::testing::Values(stall::Row{stall::Waiting::kNothing, "NoCommand"},
                                           stall::Row{stall::Waiting::kStepInto, "StepInto"},
                                           stall::Row{stall::Waiting::kStopRunning, "GosStopRunning"},
                                           stall::Row{stall::Waiting::kRegisterWrite, "RegisterWrite"},
                                           stall::Row{stall::Waiting::kDownload, "Download"}),
                         [](const ::testing::TestParamInfo<stall::Row>& info) { return std::string(info.param.name); });

// Stop Running given while Go's own request waits for the held simulator: the link is the Go's
// until it is answered, so the stop is kept and goes once the Go is over. The program ends
// stopped where it ran, told after the run, on the same simulator, no box. The link's clock is
// held still with the simulator: however long the machine takes, no exchange times out.
// A stall test whose link keeps its deadlines on the test's clock, held still with the simulator.
class HeldClockWindowTest : public TargetStallWindowTest {
protected:
    void TearDown() override {
        // The connection's threads keep deadlines on the test's clock: ended before it goes.
        if (Sim()) {
            Sim()->StopComm();
            Sim()->SetClock(simlink::SteadyClock());
        }
    }
    simtest::ManualClock clock;
};

class StopInAHeldGoTest : public HeldClockWindowTest {};

TEST_F(StopInAHeldGoTest, StopRunningGivenWhileTheGoWaitsStopsTheRunItStarts) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    rig.ui.boxes.clear();
    const int stoppedBefore = Count("Program stopped.");
    const size_t paneFrom = DebugPane().size();
    Sim()->SetClock(clock);
    ASSERT_NO_FATAL_FAILURE(Hold());
    const pid_t simulator = pid;
    bool stopGiven = false;
    Script script(
        {
            {"the Go held, Stop Running offered",
             [&] {
                 return RequestHeld() && Group().Session().IsLinkWaiting() && Enabled(id::ID_DEBUG_STOP_RUNNING);
             },
             [&] {
                 Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger();
                 stopGiven = stall::Stopped(simulator);
             }},
            {"the hold over", [] { return true; }, [&] { simtest::ContinueProcess(simulator); }},
        },
        [&] { simtest::ContinueProcess(simulator); });
    KeyByUser(Handle(), Qt::Key_F5);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return script.Done() && Halted() && Count("Program stopped.") > stoppedBefore &&
                   (LineState(kForeverLine0) & nwb::kLineCurrentStatement);
        },
        120))
        << DebugPane().substr(paneFrom);
    EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
    EXPECT_TRUE(stopGiven);
    const std::string pane = DebugPane().substr(paneFrom);
    EXPECT_LT(pane.find(nwb::res::LoadString(nwb::res::IDS_RUNNING)), pane.find("Program stopped.")) << pane;
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_TRUE(Group().Session().IsSessionOpen());
    ASSERT_NE(Sim(), nullptr);
    EXPECT_EQ(Sim()->SimulatorPid(), simulator) << "a second simulator";
    EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    Sim()->SetClock(simlink::SteadyClock());
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// Stop Running given while a Step Out still reads where to run to (its first read of the target
// waits for the held simulator, before the run out of the routine is sent): the step ends where
// the program stands, without running, and the stop is told as any Stop Running is, "Program
// stopped." once, the stop shown once at the routine's line, no box.
class StopBeforeAStepOutRunsTest : public StopInAHeldGoTest {};

TEST_F(StopBeforeAStepOutRunsTest, StopRunningGivenWhileTheStepReadsIsToldAndTheStepEndsWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    ASSERT_NO_FATAL_FAILURE(ReadyToRun(Runs::kStepOut));
    rig.ui.boxes.clear();
    const int stoppedBefore = Count("Program stopped.");
    const int shownBefore = Count("Stopped at forever.s, line 9.");
    Sim()->SetClock(clock);
    ASSERT_NO_FATAL_FAILURE(Hold());
    const pid_t simulator = pid;
    bool readHeld = false;
    Script script(
        {
            {"the Step Out's read held, Stop Running offered",
             [&] {
                 return RequestHeld() && Group().Session().IsLinkWaiting() && Enabled(id::ID_DEBUG_STOP_RUNNING);
             },
             [&] {
                 readHeld = !TargetRuns();
                 Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger();
             }},
            {"the hold over", [] { return true; }, [&] { simtest::ContinueProcess(simulator); }},
        },
        [&] { simtest::ContinueProcess(simulator); });
    KeyByUser(Handle(), Qt::Key_F12);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return script.Done() && Halted() && !Group().Session().IsCommandUnderWay() &&
                   (LineState(kForeverLine0) & nwb::kLineCurrentStatement);
        },
        120))
        << DebugPane();
    EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
    EXPECT_TRUE(readHeld) << "the simulator ran before the stop was given";
    // Whatever was owed has gone by now: the posted work is done.
    windowtest::Settle();
    EXPECT_EQ(Count("Program stopped."), stoppedBefore + 1) << DebugPane();
    EXPECT_EQ(Count("Stopped at forever.s, line 9."), shownBefore + 1) << DebugPane();
    EXPECT_FALSE(TargetRuns());
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_EQ(Sim()->SimulatorPid(), simulator) << "a second simulator";
    Sim()->SetClock(simlink::SteadyClock());
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// Stop Debugging (by its menu letters) and Exit while Step Into waits for a simulator held for
// 10 s: taken while the hold lasts, the session and the simulator ended, nothing told of the link.
class StallEndedByTheUserTest : public TargetStallWindowTest {};

TEST_F(StallEndedByTheUserTest, StopDebuggingAndExitAreTakenWhileTheSimulatorIsHeld) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "Exit" : "Stop Debugging");
        if (!exit) {
            ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
        } else {
            // Connected again by Go, which stops at the call's breakpoint set before.
            KeyByUser(Handle(), Qt::Key_F5);
            ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kCallLine0) & nwb::kLineCurrentStatement); }))
                << DebugPane();
        }
        rig.ui.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Hold());
        const pid_t simulator = pid;
        bool released = false;
        QTimer release;
        release.setSingleShot(true);
        QObject::connect(&release, &QTimer::timeout, [&] {
            released = true;
            simtest::ContinueProcess(simulator);
        });
        release.start(10000);
        bool endedWhileHeld = false;
        Script script(
            {
                {"a request held", [&] { return RequestHeld(); },
                 [&] {
                     if (exit)
                         rig.Trigger(id::ID_FILE_EXIT);
                     else
                         KeyByUser(Handle(), Qt::Key_D, Qt::AltModifier);
                 }},
                {"the Debug menu by Alt+D", [&] { return exit || OpenDebugMenu() != nullptr; },
                 [&] {
                     if (!exit) KeyByUser(OpenDebugMenu()->windowHandle(), Qt::Key_S, Qt::NoModifier, "s");
                 }},
                {"the session ended", [&] { return !Window().Frame().IsDebugSession(); },
                 [&] { endedWhileHeld = !released; }},
            },
            [&] { simtest::ContinueProcess(simulator); });
        KeyByUser(Handle(), Qt::Key_F11);
        ASSERT_TRUE(PumpUntil([&] {
            return script.Done() && !Group().Session().IsCommandUnderWay() && !Window().Frame().IsConnected();
        }, 120)) << DebugPane();
        EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
        EXPECT_TRUE(endedWhileHeld);
        if (exit) {
            // The close itself comes once the step's wait has unwound.
            EXPECT_TRUE(PumpUntil([&] { return !Window().isVisible(); }, 30));
        }
        EXPECT_TRUE(PumpUntil([] { return shelltest::ChildProcesses().empty(); }, 30));
        // Past the time-out the wait would have ended: nothing tells of the link meanwhile.
        EXPECT_TRUE(PumpUntil([&] { return released; }, 30));
        PumpUntil([] { return false; }, 1);
        EXPECT_FALSE(HasLinkBox()) << rig.ui.boxes.front().text;
        EXPECT_EQ(DebugPane().find(nwb::res::LoadString(nwb::res::IDS_LINK_LOST)), std::string::npos) << DebugPane();
    }
}

// ---- a value typed while the simulator is held ----

// "5A" typed into a register or a memory byte while the simulator stands held (stopped before the
// first digit; the second typed once the window's write request sits unread in the simulator's
// socket, or once the first digit is taken without one; the hold released once a write request
// waits): the value is written whole, the target and the window end with 5A, and no box is shown.
// Typed into a register while a Step Into waits for the held simulator, it is refused whole and
// silently: the register keeps its value.
class HeldWriteWindowTest : public TargetStallWindowTest {
protected:
    // "5", then "A" once the first digit is taken, into the control (the held simulator released
    // as the script says); waits until no command is under way any more.
    void TypeWhileHeld(QWidget& edit, bool releaseOnRequest) {
        rig.ui.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Hold());
        const pid_t simulator = pid;
        bool firstReturned = false;
        Script script(
            {
                {"the first digit taken",
                 [&] { return RequestHeld() || (firstReturned && !Group().Session().IsLinkWaiting()); },
                 [&] { QTest::keyClick(&edit, Qt::Key_A, Qt::NoModifier); }},
                {"a write request held", [&] { return !releaseOnRequest || RequestHeld(); },
                 [&] { simtest::ContinueProcess(simulator); }},
            },
            [&] { simtest::ContinueProcess(simulator); });
        QTimer::singleShot(0, &edit, [&] {
            QTest::keyClick(&edit, Qt::Key_5, Qt::NoModifier);
            firstReturned = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && Halted() && !Group().Session().IsCommandUnderWay(); }, 120))
            << DebugPane();
        EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
        EXPECT_EQ(Sim()->SimulatorPid(), simulator) << "a second simulator";
        EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    }
    void TypeIntoAWhileHeld(unsigned view, nwb::RegisterWindowKind kind, const std::function<uint32_t()>& heldA);
};

// "5A" into register A of a stopped session's register window, the simulator held: A ends 5A in
// the target (`heldA` reads it) and in the window, no box.
void HeldWriteWindowTest::TypeIntoAWhileHeld(unsigned view, nwb::RegisterWindowKind kind,
                                             const std::function<uint32_t()>& heldA) {
    constexpr int kARow = 0;
    nwb::qt::RegisterDock* registers = OpenRegisters(view, kind);
    ASSERT_NE(registers, nullptr);
    const uint32_t before = heldA();
    ASSERT_NE(before, 0x5Au) << "A holds another value first";
    nwb::qt::MaskEdit& edit = CaretOnRegisterDigit(*registers, kARow, 0);
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 10));
    ASSERT_NO_FATAL_FAILURE(TypeWhileHeld(edit, true));

    EXPECT_EQ(heldA(), 0x5Au) << "was " << before;
    nwb::RegisterMask& mask = *registers->Model().CurrentMask();
    EXPECT_EQ(mask.Values()[kARow], "5a");
    EXPECT_EQ(edit.toPlainText().mid(edit.ToDocument(mask.ValuePosFromRow(kARow)), 2).toLower(), "5a")
        << edit.toPlainText().toStdString();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

TEST_F(HeldWriteWindowTest, ARegisterTypedWhileTheSimulatorIsHeldIsWrittenWhole) {
    constexpr int kAf = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    const uint32_t f = OrvoNRegisters()[kAf] & 0xFF;
    // On the simulator A is the high byte of the pair, F the low one, which keeps its value.
    ASSERT_NO_FATAL_FAILURE(TypeIntoAWhileHeld(id::ID_VIEW_ORVON_STANDARD_REGISTERS, nwb::RegisterWindowKind::OrvoNStandard,
                                               [&] { return (OrvoNRegisters()[kAf] >> 8) & 0xFF; }));
    EXPECT_EQ(OrvoNRegisters()[kAf] & 0xFF, f);
    SaveScreenshot(&Window(), "register_typed_while_held");
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// The same on OrvoB: the counter sample (its 24-bit lines left out) built, connected and stopped
// by Reset.
TEST_F(HeldWriteWindowTest, AnOrvoBRegisterTypedWhileTheSimulatorIsHeldIsWrittenWhole) {
    source = rig.folder + "counter.s";
    std::ofstream(source) << windowtest::CounterWithoutLongLines();
    ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuild("demo", source, "OrvoBTL", "OrvoB Simulator", rig.folder));
    rig.Trigger(id::ID_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    rig.Trigger(id::ID_DEBUG_RESET);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsSessionOpen() && Halted(); })) << DebugPane();
    const auto orvoB = [&] {
        std::vector<uint32_t> units(nwb::kOrvoBRecordUnits);
        EXPECT_EQ(Window().Frame().Debug().Registers().Read({nwb::RegisterSet::OrvoBRecord}, units),
                  nwb::kOrvoBRecordUnits);
        return units;
    };
    const std::vector<uint32_t> before = orvoB();
    ASSERT_NO_FATAL_FAILURE(TypeIntoAWhileHeld(id::ID_VIEW_ORVOB_STANDARD_REGISTERS, nwb::RegisterWindowKind::OrvoBStandard,
                                               [&] { return orvoB()[0] & 0xFF; }));
    const std::vector<uint32_t> after = orvoB();
    for (size_t r = 1; r < after.size(); ++r) EXPECT_EQ(after[r], before[r]) << "register " << r;
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

TEST_F(HeldWriteWindowTest, AMemoryByteTypedWhileTheSimulatorIsHeldIsWrittenWhole) {
    constexpr uint32_t kByte = 31;
    constexpr int kCodeRead = 65;
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    rig.Trigger(id::ID_VIEW_CODE_MEMORY);
    auto* code = Window().findChild<nwb::qt::MemoryDock*>("0");
    ASSERT_NE(code, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return code->isVisible(); }));
    code->Refresh();
    nwb::NrMemMask& mask = code->Mask();
    ASSERT_EQ(mask.DisplayWidth(), 2) << "byte cells";
    ASSERT_EQ(mask.WindowStart(), 0u);
    ASSERT_GT(static_cast<uint32_t>(mask.LoadedRows() * mask.UnitsPerRow()), kByte);
    const auto cellOf = [&](uint32_t offset) {
        const auto cell = static_cast<int>(offset) % mask.UnitsPerRow();
        return static_cast<int>(offset) / mask.UnitsPerRow() * mask.RowLength() + mask.AddressWidth() + 1 + cell * 3;
    };
    uint16_t before = 0, after = 0;
    ASSERT_TRUE(Group().ReadTargetMemory(&before, kByte, 1u, kCodeRead));
    ASSERT_NE(before, 0x5A) << "the byte holds another value first";
    nwb::qt::DumpEdit& dump = code->Dump();
    dump.setFocus();
    QTextCursor at(dump.document());
    at.setPosition(dump.ToDocument(cellOf(kByte)));
    dump.setTextCursor(at);
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == &dump; }, 10));
    ASSERT_NO_FATAL_FAILURE(TypeWhileHeld(dump, true));

    ASSERT_TRUE(Group().ReadTargetMemory(&after, kByte, 1u, kCodeRead));
    EXPECT_EQ(after, 0x5A) << std::hex << after << " was " << before;
    EXPECT_EQ(dump.toPlainText().mid(dump.ToDocument(cellOf(kByte)), 2).toLower(), "5a")
        << dump.toPlainText().toStdString();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

TEST_F(HeldWriteWindowTest, ARegisterTypedInsideAStepsWaitIsRefusedSilently) {
    constexpr int kAf = 0, kARow = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    nwb::qt::RegisterDock* registers = OpenRegisters(id::ID_VIEW_ORVON_STANDARD_REGISTERS, nwb::RegisterWindowKind::OrvoNStandard);
    ASSERT_NE(registers, nullptr);
    const std::vector<uint32_t> before = OrvoNRegisters();
    nwb::qt::MaskEdit& edit = CaretOnRegisterDigit(*registers, kARow, 0);
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 10));
    rig.ui.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Hold());
    const pid_t simulator = pid;
    Script script(
        {
            {"the step's request held", [&] { return RequestHeld(); },
             [&] {
                 QTest::keyClick(&edit, Qt::Key_5, Qt::NoModifier);
                 QTest::keyClick(&edit, Qt::Key_A, Qt::NoModifier);
                 simtest::ContinueProcess(simulator);
             }},
        },
        [&] { simtest::ContinueProcess(simulator); });
    KeyByUser(Handle(), Qt::Key_F11);
    ASSERT_TRUE(PumpUntil([&] {
        return script.Done() && Halted() && !Group().Session().IsCommandUnderWay() &&
               (LineState(kForeverLine0) & nwb::kLineCurrentStatement);
    }, 120)) << DebugPane();
    EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    // A is as it was (the call's step moves SP and PC, not A), in the target and the window.
    const std::vector<uint32_t> after = OrvoNRegisters();
    EXPECT_EQ(after[kAf] >> 8, before[kAf] >> 8) << std::hex << after[kAf] << " was " << before[kAf];
    nwb::RegisterMask& mask = *registers->Model().CurrentMask();
    char held[8];
    std::snprintf(held, sizeof held, "%02x", (before[kAf] >> 8) & 0xFF);
    EXPECT_EQ(mask.Values()[kARow], held);
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// Offline (the program running) the register window's cells hold no values: Edit > Cut and Paste
// are not offered over its digits, as over a memory window's, and Ctrl+X puts nothing on the
// clipboard. Stopped again they are offered.
TEST_F(RunControlWindowTest, AnOfflineRegisterWindowOffersNoCutOrPaste) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    nwb::qt::RegisterDock* registers =
        OpenRegisters(id::ID_VIEW_ORVON_STANDARD_REGISTERS, nwb::RegisterWindowKind::OrvoNStandard);
    ASSERT_NE(registers, nullptr);
    nwb::RegisterMask& mask = *registers->Model().CurrentMask();
    // Into the routine that never returns.
    KeyByUser(Handle(), Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return TargetRuns() && mask.IsOffline(); })) << DebugPane();
    nwb::qt::MaskEdit& edit = *registers->CurrentEdit();
    const int digits = mask.ValuePosFromRow(2);
    const auto selectDigits = [&] {
        QTextCursor selection(edit.document());
        selection.setPosition(edit.ToDocument(digits));
        selection.setPosition(edit.ToDocument(digits + 2), QTextCursor::KeepAnchor);
        edit.setFocus();
        edit.setTextCursor(selection);
        return PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 10);
    };
    ASSERT_TRUE(selectDigits());
    EXPECT_FALSE(Enabled(id::ID_EDIT_CUT));
    EXPECT_FALSE(Enabled(id::ID_EDIT_PASTE));
    EXPECT_TRUE(Enabled(id::ID_EDIT_COPY));
    QApplication::clipboard()->setText("-");
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "-");
    EXPECT_TRUE(edit.toPlainText().contains("????????")) << edit.toPlainText().toStdString();
    SaveScreenshot(&Window(), "register_window_offline");

    Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger();
    ASSERT_TRUE(PumpUntil([&] { return Halted() && !mask.IsOffline(); })) << DebugPane();
    ASSERT_TRUE(selectDigits());
    EXPECT_TRUE(Enabled(id::ID_EDIT_CUT));
    EXPECT_TRUE(Enabled(id::ID_EDIT_PASTE));
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// A box the user keeps open over a held Step Into: opened from the step's wait while its request is
// held, the simulator let go on under it, and closed once its answer has come with the link's clock
// moved far past the time-out. The box's time was not the target's silence: the step ends on its
// line on the same simulator, the session stands, nothing tells of the link.
class BoxOverAHeldStepTest : public HeldClockWindowTest {};

TEST_F(BoxOverAHeldStepTest, ABoxClosedPastTheTimeOutAfterTheSimulatorAnsweredKeepsTheSession) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    rig.ui.boxes.clear();
    Sim()->SetClock(clock);
    ASSERT_NO_FATAL_FAILURE(Hold());
    const pid_t simulator = pid;
    bool boxInTheWait = false, answeredUnderTheBox = false;
    Script script(
        {
            {"a request held", [&] { return RequestHeld(); },
             [&] {
                 QMessageBox box(QMessageBox::Information, "Held", "The target is held.", QMessageBox::Ok, &Window());
                 QTimer under;
                 QObject::connect(&under, &QTimer::timeout, [&] {
                     if (!boxInTheWait) {
                         boxInTheWait = Group().Session().IsLinkWaiting();
                         simtest::ContinueProcess(simulator);
                     } else if (simtest::UnreadBytesAtPort(port, true) > 0) {
                         answeredUnderTheBox = true;
                         clock.Advance(std::chrono::milliseconds(nwb::kCommandTimeoutMs + 10000));
                         box.accept();
                     }
                 });
                 under.start(5);
                 box.exec();
             }},
        },
        [&] { simtest::ContinueProcess(simulator); });
    KeyByUser(Handle(), Qt::Key_F11);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return script.Done() && (HasLinkBox() || (Halted() && !Group().Session().IsCommandUnderWay() &&
                                                      (LineState(kForeverLine0) & nwb::kLineCurrentStatement)));
        },
        120))
        << DebugPane();
    EXPECT_FALSE(script.Failed()) << "stuck at: " << script.Where();
    EXPECT_TRUE(boxInTheWait);
    EXPECT_TRUE(answeredUnderTheBox);
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_TRUE(Group().Session().IsSessionOpen());
    ASSERT_NE(Sim(), nullptr);
    EXPECT_EQ(Sim()->SimulatorPid(), simulator) << "a second simulator";
    EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    SaveScreenshot(&Window(), "run_control_step_ended_after_a_box");
    Sim()->SetClock(simlink::SteadyClock());
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}
