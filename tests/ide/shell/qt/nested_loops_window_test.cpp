// The one rule for nested loops through the real main window, offscreen, on the OrvoN simulator:
// inside a dialog's loop (Go To with its box, Find with its box, the project's Target dialog) and
// inside a held wait for the target (a register write, a memory write, Step Into, a download under
// its box) every command of the main window is refused, shown disabled to the accessibility
// interface too, but for those that end or break the wait; what closes the project or the program
// ends the waits and acts once they have unwound, and nothing is destroyed under a call of its own.
// The debugger windows' own commands keep the same rule inside a held wait, and a close given under
// a window's context menu waits for the menu.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "forever_program.h"
#include "../child_processes.h"
#include "../fakes.h"
#include "common/held_request.h"
#include "common/screenshot.h"
#include "debug_window_fixture.h"
#include "fill_program.h"
#include "ide/debug/common_debugger.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/editor_dialogs.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/mask_edit.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "modal_helper.h"
#include "platform/named_event.h"

// Named, not anonymous: the test sources are compiled in batches.
namespace loopstest {

namespace fs = std::filesystem;
namespace id = nwb::res;
using nwb::qt::MainWindow;
using windowtest::PumpUntil;

constexpr const char* kSource = windowtest::kForeverProgram;
constexpr int kCallLine0 = windowtest::kForeverCallLine0;
constexpr int kForeverLine0 = windowtest::kForeverLine0;
constexpr int kBcRow = 2;

QAccessibleInterface* AccessibleMenuItem(QAccessibleInterface* iface, const QAction* action, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 8) return nullptr;
    if (iface->role() == QAccessible::MenuItem && iface->object() == action) return iface;
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* found = AccessibleMenuItem(iface->child(i), action, depth + 1)) return found;
    return nullptr;
}

// What a wait for the target lets through, written out here rather than taken from the product's
// table: the wait's breakers, About, and what closes the project or the program (run once the
// waits it ends have unwound).
bool LetThroughInAWait(unsigned command) {
    switch (command) {
        case id::ID_DEBUG_STOP_RUNNING:
        case id::ID_DEBUG_STOP_DEBUGGING:
        case id::ID_TOGGLE_CONNECTION:
        case id::ID_APP_ABOUT:
        case id::ID_FILE_CLOSE_PROJECT:
        case id::ID_FILE_EXIT: return true;
        default: return command >= id::ID_RECENT_PROJECT_FIRST && command <= id::ID_RECENT_PROJECT_LAST;
    }
}

// What stands of the workspace: nothing of it may change while a refused command is given.
struct Workspace {
    bool projectOpen;
    int documents;
    bool visible;
    bool connected;
    bool session;
    bool operator==(const Workspace&) const = default;
};

class NestedLoopsWindowTest : public windowtest::DebugWindowTest {
protected:
    NestedLoopsWindowTest() : DebugWindowTest("nwb-loops-") {}
    void TearDown() override {
        if (app) Window().SetApplication(nullptr);
    }
    // Another project in the File menu's recent entries.
    void OfferARecentProject() {
        app = std::make_unique<nwb::CNwbApp>(*rig.profile);
        app->InitProfile();
        Window().SetApplication(app.get());
        app->AddToRecentProjectList(shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "other", {}));
        Window().UpdateRecentMenus();
    }
    targetconn::NrPandexComm* Sim() { return dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm()); }
    Workspace Now() {
        return {Window().Frame().IsProjectOpen(), Docs().Count(), Window().isVisible(), Window().Frame().IsConnected(),
                Window().Frame().IsDebugSession()};
    }
    // Where the simulator's code memory differs from the fill ("" when it holds it whole), read
    // back over the link.
    std::string FillMismatch(uint32_t bytes) {
        return windowtest::FillMismatch(Group().GetDebugger(), bytes, targetconn::kMemUnits,
                                        [&](uint16_t* units, uint32_t address, uint32_t count) {
                                            targetconn::MEMSTR request;
                                            request.address = address;
                                            request.count = count;
                                            Sim()->SetMemoryParams(&request);
                                            if (!Group().SendCommand(targetconn::code::kReadCode)) return false;
                                            targetconn::MEMSTR answer;
                                            Sim()->GetMemory(answer);
                                            std::copy(answer.data, answer.data + count, units);
                                            return true;
                                        });
    }
    // How many boxes said the text of string `text`.
    int Asked(unsigned text) {
        const std::string said = nwb::res::LoadString(text);
        int n = 0;
        for (const auto& box : rig.ui.boxes)
            if (box.text.find(said) != std::string::npos) ++n;
        return n;
    }

    // With `fillBytes`, the program carries that many constant bytes behind its code, from the
    // global label fill_bytes on (byte i is FillByte(i)), so that its download takes many requests.
    // `extra` is assembled behind the program.
    void OpenAndBuild(uint32_t fillBytes = 0, const std::string& extra = {}) {
        source = rig.folder + "loops.s";
        std::string text = kSource;
        text += windowtest::FillSource(fillBytes);
        text += extra;
        std::ofstream(source) << text;
        ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuildOrvoN("loops", source));
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);
    }
    // A breakpoint on the call, F5: the session stands at the call.
    void StopAtTheCall() {
        View()->setFocus();
        View()->GoToLine0(kCallLine0);
        Window().Commands().UpdateAll();
        QTest::keyClick(View(), Qt::Key_F9);
        ASSERT_TRUE(LineState(kCallLine0 + 1) & nwb::kLineBreakpoint);
        rig.Trigger(id::ID_DEBUG_GO_F5);
        ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kCallLine0 + 1) & nwb::kLineCurrentStatement); }))
            << DebugPane();
    }

    // Every command of the table inside the loop that runs now: each one refused but those a wait
    // lets through (`wait`) is shown disabled to the accessibility interface and does nothing when
    // triggered or pressed; File > Exit pressed through the accessibility interface and the
    // window's close do nothing either. The workspace stays as it was. Inside a wait those let
    // through stand enabled (Stop Running only while the target runs: `running`).
    void EveryCommandRefused(bool wait, bool running = false) {
        const Workspace before = Now();
        QWidget* modal = QApplication::activeModalWidget();
        Window().Commands().UpdateAll();
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Window().menuBar());
        int refused = 0;
        for (const auto& row : id::CommandTable()) {
            QAction* a = Window().Commands().Action(row.id);
            if (!a) continue;
            const bool letThrough = wait && LetThroughInAWait(row.id);
            // The recent entries stand only while their list holds them.
            const bool recent = row.id >= id::ID_RECENT_PROJECT_FIRST && row.id <= id::ID_RECENT_PROJECT_LAST;
            if (letThrough && !recent && (row.id != id::ID_DEBUG_STOP_RUNNING || running)) {
                EXPECT_TRUE(a->isEnabled()) << "refused inside the wait: " << row.id << " " << row.text;
            }
            if (a->isEnabled()) {
                EXPECT_TRUE(letThrough) << "enabled inside the loop: " << row.id << " " << row.text;
                continue;
            }
            if (QAccessibleInterface* item = AccessibleMenuItem(bar, a)) {
                EXPECT_TRUE(item->state().disabled) << row.id << " " << row.text;
            }
            a->trigger();
            ++refused;
        }
        EXPECT_GT(refused, 100);
        // The File menu's recent entries as well.
        int recents = 0;
        if (QMenu* file = Window().Commands().Menu("&File"); file && !wait)
            for (QAction* recent : file->findChildren<QAction*>())
                if (recent->objectName().startsWith("recent")) {
                    EXPECT_FALSE(recent->isEnabled()) << recent->text().toStdString();
                    recent->trigger();
                    ++recents;
                }
        if (!wait && app) {
            EXPECT_GT(recents, 0);
        }
        if (!wait) {
            QAccessibleInterface* exit = AccessibleMenuItem(bar, Window().Commands().Action(id::ID_FILE_EXIT));
            ASSERT_NE(exit, nullptr);
            ASSERT_NE(exit->actionInterface(), nullptr);
            exit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            Window().close();
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(Now() == before) << "the workspace changed inside the loop";
        EXPECT_EQ(QApplication::activeModalWidget(), modal);
    }

    std::unique_ptr<nwb::CNwbApp> app;  // the recent lists, where a test offers them
};

// ---- a dialog's loop ----

enum class Dialog { kGoToBox, kFindBox, kTarget };
struct DialogRow {
    Dialog dialog;
    const char* name;
};

class DialogLoopTest : public NestedLoopsWindowTest, public ::testing::WithParamInterface<DialogRow> {};

TEST_P(DialogLoopTest, EveryCommandIsRefusedAndTheViewOutlivesItsDialog) {
    const DialogRow& row = GetParam();
    source = rig.folder + "loops.s";
    std::ofstream(source) << kSource;
    const std::string workspace =
        shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "loops", {}, nwb::kProjectApp, "OrvoNB",
                                      "OrvoN Simulator", [&](nwb::NrProject& p) {
                                          std::string file = source;
                                          p.AddFile(file);
                                      });
    ASSERT_TRUE(Window().Frame().OpenProject(workspace));
    ASSERT_NO_FATAL_FAILURE(OfferARecentProject());
    ASSERT_TRUE(Docs().Open(source));
    QPointer<nwb::qt::CNrREditView> view(View());
    ASSERT_FALSE(view.isNull());
    view->setFocus();
    // No idle update of the states meanwhile: they follow the loops by themselves.
    Window().Commands().SetIdleInterval(3600 * 1000);
    const Workspace before = Now();
    bool checked = false;
    const auto check = [&](QWidget* shown) {
        SaveScreenshot(shown->window(), (std::string("nested_loop_") + row.name).c_str());
        EveryCommandRefused(false);
        // The main window behind it, every toolbar button shown disabled.
        SaveScreenshot(&Window(), (std::string("nested_loop_") + row.name + "_main_window").c_str());
        checked = true;
    };
    switch (row.dialog) {
        case Dialog::kGoToBox:
            // "abc", Enter: the integer box over the Go To dialog.
            // (The dialog declares no meta-object of its own.)
            WhenShown<QDialog>([&](QDialog* shown) {
                auto* go = dynamic_cast<nwb::qt::NrGoToDlg*>(shown);
                ASSERT_NE(go, nullptr);
                go->LineEdit()->setText("abc");
                WhenShown<QMessageBox>([&](QMessageBox* box) {
                    check(box);
                    box->accept();
                });
                go->accept();
                if (go->isVisible()) go->reject();
            });
            rig.Trigger(id::ID_EDIT_GOTO);
            break;
        case Dialog::kFindBox: {
            rig.Trigger(id::ID_EDIT_FIND);
            auto* find = view->findChild<nwb::qt::FindReplaceDialog*>();
            ASSERT_NE(find, nullptr);
            find->FindEdit()->setText("no such text");
            WhenShown<QMessageBox>([&](QMessageBox* box) {
                check(box);
                box->accept();
            });
            find->FindNextButton()->click();
            find->reject();
            break;
        }
        case Dialog::kTarget:
            WhenShown<QDialog>([&](QDialog* d) {
                check(d);
                d->reject();
            });
            rig.Trigger(id::ID_PROJECT_TARGET);
            break;
    }
    ASSERT_TRUE(PumpUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(view.isNull());
    EXPECT_TRUE(Now() == before);
    // Outside the loop the commands are there again at once, not at the next idle update: a key
    // or a press right after the dialog's end is heard.
    EXPECT_TRUE(Window().Commands().Action(id::ID_FILE_EXIT)->isEnabled());
    EXPECT_TRUE(Window().Commands().Action(id::ID_FILE_CLOSE_PROJECT)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Editor, DialogLoopTest,
                         ::testing::Values(DialogRow{Dialog::kGoToBox, "GoToWithItsBox"},
                                           DialogRow{Dialog::kFindBox, "FindWithItsBox"},
                                           DialogRow{Dialog::kTarget, "ProjectTarget"}),
                         [](const ::testing::TestParamInfo<DialogRow>& info) { return std::string(info.param.name); });

// A source changed by another program while Go To is open: the check (as at a build's end) asks
// about the reload only once the dialog has returned, and Yes then reloads it; the view that owned
// the dialog was not destroyed under it.
TEST_F(NestedLoopsWindowTest, AReloadAskedOverGoToWaitsForTheDialog) {
    source = rig.folder + "changed.s";
    std::ofstream(source) << kSource;
    ASSERT_TRUE(Docs().Open(source));
    QPointer<nwb::qt::CNrREditView> view(View());
    ASSERT_FALSE(view.isNull());
    view->setFocus();
    const auto asked = [&] { return Asked(nwb::res::IDS_FILE_CHANGED_OUTSIDE); };
    int askedInside = -1;
    WhenShown<QDialog>([&](QDialog* go) {
        std::ofstream(source) << "; changed by another program\n" << kSource;
        fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
        Window().Frame().CheckDocumentsOnDisk();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        askedInside = asked();
        go->reject();
    });
    rig.Trigger(id::ID_EDIT_GOTO);
    EXPECT_EQ(askedInside, 0);
    ASSERT_TRUE(PumpUntil([&] { return asked() == 1 && Docs().Count() == 1 && Docs().ActiveView(); }));
    EXPECT_EQ(Docs().ActiveView()->document()->findBlockByNumber(0).text().toStdString(),
              "; changed by another program");
}

// ---- a wait for the target ----

namespace loops {

enum class Waiting { kRegisterWrite, kMemoryWrite, kStepInto };
// What ends the wait, given inside it after every other command was refused.
enum class EndBy { kCloseProject, kDisconnect, kWindowClose, kStopDebugging };
struct Row {
    Waiting waiting;
    EndBy by;
    const char* name;
};

}  // namespace loops

// A wait for the target begun by a command and held by the stopped simulator.
class HeldWaitTest : public NestedLoopsWindowTest {
protected:
    template <class Dock>
    Dock* DockOf() {
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>())
            if (auto* d = dynamic_cast<Dock*>(dock)) return d;
        return nullptr;
    }
    nwb::qt::RegisterDock* StandardRegisters() {
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>()) {
            auto* r = dynamic_cast<nwb::qt::RegisterDock*>(dock);
            if (r && r->Model().Kind() == nwb::RegisterWindowKind::OrvoNStandard) return r;
        }
        return nullptr;
    }
    // Makes `start` the command that begins the wait: a typed register digit, a typed memory digit
    // or Step Into.
    void PrepareWait(loops::Waiting waiting) {
        switch (waiting) {
            case loops::Waiting::kRegisterWrite: {
                // The View command toggles: given only while the window is not shown.
                if (!StandardRegisters() || !StandardRegisters()->isVisible())
                    rig.Trigger(id::ID_VIEW_ORVON_STANDARD_REGISTERS);
                nwb::qt::RegisterDock* registers = StandardRegisters();
                ASSERT_NE(registers, nullptr);
                ASSERT_TRUE(PumpUntil([&] { return registers->isVisible(); }));
                nwb::RegisterMask& mask = *registers->Model().CurrentMask();
                nwb::qt::MaskEdit* edit = registers->CurrentEdit();
                QTextCursor at(edit->document());
                at.setPosition(edit->ToDocument(mask.ValuePosFromRow(kBcRow) + 2));
                edit->setFocus();
                edit->setTextCursor(at);
                start = [edit] { QTest::keyClicks(edit, "5"); };
                break;
            }
            case loops::Waiting::kMemoryWrite: {
                auto* dock = Window().findChild<nwb::qt::MemoryDock*>("0");
                if (!dock || !dock->isVisible()) rig.Trigger(id::ID_VIEW_CODE_MEMORY);
                dock = Window().findChild<nwb::qt::MemoryDock*>("0");
                ASSERT_NE(dock, nullptr);
                ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
                dock->Refresh();
                dock->Dump().setFocus();
                QTest::mouseClick(dock->Dump().viewport(), Qt::LeftButton, {}, QPoint(2, 2));
                nwb::qt::DumpEdit* dump = &dock->Dump();
                start = [dump] { QTest::keyClicks(dump, "7"); };
                break;
            }
            case loops::Waiting::kStepInto:
                start = [this] { Window().Commands().Action(id::ID_DEBUG_STEP_INTO)->trigger(); };
                break;
        }
    }
    // Stops the simulator, begins the wait with `start` and runs `inside` once the wait's request
    // stands unread in the stopped simulator's socket; the simulator goes on after it. Pumps until
    // `done` holds: by default the wait over and the session halted.
    void InsideAHeldWait(const std::function<void()>& inside, std::function<bool()> done = {}) {
        ASSERT_NE(Sim(), nullptr);
        simulator = Sim()->SimulatorPid();
        ASSERT_GT(simulator, 0);
        const auto port = static_cast<uint16_t>(Sim()->Config().GetSimulatorPort());
        ASSERT_TRUE(simtest::StopProcess(simulator));
        const size_t unreadBefore = simtest::UnreadBytesAtPort(port);
        bool ran = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (ran || simtest::UnreadBytesAtPort(port) <= unreadBefore) return;
            ran = true;
            watch.stop();
            EXPECT_TRUE(Window().Frame().Loops().targetWait);
            inside();
            simtest::ContinueProcess(simulator);
        });
        watch.start(5);
        QTimer::singleShot(0, &Window(), start);
        if (!done) done = [&] { return ran && !Window().Frame().Loops().targetWait && Halted(); };
        const bool over = PumpUntil(done, 60);
        if (!over) simtest::ContinueProcess(simulator);
        ASSERT_TRUE(ran) << DebugPane();
        ASSERT_TRUE(over) << DebugPane();
    }
    // A window's context menu opened on `on` inside the wait: every entry shown disabled, to the
    // accessibility interface too, and triggering it does nothing.
    void ExpectMenuRefused(const char* window, QWidget* on) {
        bool shown = false;
        WhenShown<QMenu>(
            [&](QMenu* menu) {
                shown = true;
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
                int entries = 0;
                for (QAction* a : menu->actions()) {
                    if (a->isSeparator()) continue;
                    ++entries;
                    if (a->isEnabled()) {
                        // Not triggered: its dialog would wait for an answer.
                        ADD_FAILURE() << window << ": enabled inside the wait: " << a->text().toStdString();
                        continue;
                    }
                    QAccessibleInterface* item = AccessibleMenuItem(iface, a);
                    EXPECT_TRUE(item && item->state().disabled) << window << ": " << a->text().toStdString();
                    a->trigger();
                }
                EXPECT_GT(entries, 0) << window;
                menu->close();
            },
            true);
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(2, 2), on->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(on, &e);
        EXPECT_TRUE(shown) << window;
    }
    std::function<void()> start;
    pid_t simulator = 0;
};

class TargetWaitLoopTest : public HeldWaitTest, public ::testing::WithParamInterface<loops::Row> {};

TEST_P(TargetWaitLoopTest, EveryCommandIsRefusedAndACloseActsAfterTheWait) {
    const loops::Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    ASSERT_NO_FATAL_FAILURE(PrepareWait(row.waiting));
    ASSERT_NE(Sim(), nullptr);
    const pid_t simulator = Sim()->SimulatorPid();
    const auto port = static_cast<uint16_t>(Sim()->Config().GetSimulatorPort());
    ASSERT_GT(simulator, 0);
    const int disconnectedBefore = Count(nwb::res::LoadString(nwb::res::IDS_EMULATOR_DISCONNECTED));
    rig.ui.boxes.clear();
    ASSERT_TRUE(simtest::StopProcess(simulator));
    const size_t unreadBefore = simtest::UnreadBytesAtPort(port);

    // Inside the wait (the request held in the stopped simulator's socket): every other command
    // refused, then the row's end given.
    bool inside = false, waitingThen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (inside || simtest::UnreadBytesAtPort(port) <= unreadBefore) return;
        inside = true;
        watch.stop();
        waitingThen = Window().Frame().Loops().targetWait;
        EveryCommandRefused(true, row.waiting == loops::Waiting::kStepInto);
        switch (row.by) {
            case loops::EndBy::kCloseProject: rig.Trigger(id::ID_FILE_CLOSE_PROJECT); break;
            case loops::EndBy::kDisconnect: rig.Trigger(id::ID_TOGGLE_CONNECTION); break;
            case loops::EndBy::kWindowClose: Window().close(); break;
            case loops::EndBy::kStopDebugging: rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING); break;
        }
    });
    watch.start(5);
    QTimer::singleShot(0, &Window(), start);
    const auto ended = [&] {
        if (!inside || Window().Frame().Loops().targetWait || Window().Frame().IsConnected()) return false;
        switch (row.by) {
            case loops::EndBy::kCloseProject: return !Window().Frame().IsProjectOpen();
            case loops::EndBy::kDisconnect:
            case loops::EndBy::kStopDebugging: return true;
            case loops::EndBy::kWindowClose: return !Window().isVisible();
        }
        return false;
    };
    const bool done = PumpUntil(ended, 60);
    if (!done) simtest::ContinueProcess(simulator);
    ASSERT_TRUE(done) << DebugPane();
    EXPECT_TRUE(waitingThen);
    // A close's questions only (the session's, the documents', the save's); no error box, the
    // loss of the link never told.
    const std::vector<std::string> asked = {nwb::res::LoadString(nwb::res::IDS_DEBUG_IN_PROGRESS),
                                            nwb::res::LoadString(nwb::res::IDS_CLOSE_ALL_DOCUMENTS),
                                            nwb::res::LoadString(nwb::res::IDS_SAVE_CHANGES_PREFIX)};
    int sessionAsked = 0;
    for (const auto& box : rig.ui.boxes) {
        if (box.text == asked.front()) ++sessionAsked;
        EXPECT_NE(box.icon, nwb::MsgIcon::Error) << box.text << "\n" << DebugPane();
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const std::string& a) { return box.text.rfind(a, 0) == 0; }))
            << box.text;
    }
    const bool closes = row.by == loops::EndBy::kCloseProject || row.by == loops::EndBy::kWindowClose;
    EXPECT_EQ(sessionAsked, closes ? 1 : 0);
    if (!closes) {
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    }
    EXPECT_EQ(Count(nwb::res::LoadString(nwb::res::IDS_EMULATOR_DISCONNECTED)), disconnectedBefore + 1) << DebugPane();
    EXPECT_EQ(DebugPane().find(nwb::res::LoadString(nwb::res::IDS_LINK_LOST)), std::string::npos) << DebugPane();
    EXPECT_TRUE(PumpUntil([] { return shelltest::ChildProcesses().empty(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Held, TargetWaitLoopTest,
    ::testing::Values(loops::Row{loops::Waiting::kRegisterWrite, loops::EndBy::kCloseProject, "CloseProjectInARegisterWrite"},
                      loops::Row{loops::Waiting::kMemoryWrite, loops::EndBy::kCloseProject, "CloseProjectInAMemoryWrite"},
                      loops::Row{loops::Waiting::kStepInto, loops::EndBy::kDisconnect, "DisconnectInAStepInto"},
                      loops::Row{loops::Waiting::kRegisterWrite, loops::EndBy::kWindowClose, "WindowCloseInARegisterWrite"},
                      loops::Row{loops::Waiting::kRegisterWrite, loops::EndBy::kStopDebugging, "StopDebuggingInARegisterWrite"},
                      loops::Row{loops::Waiting::kMemoryWrite, loops::EndBy::kDisconnect, "DisconnectInAMemoryWrite"}),
    [](const ::testing::TestParamInfo<loops::Row>& info) { return std::string(info.param.name); });

// Download Code under its box, the simulator holding itself at a fixed write of the transfer (it
// stops before answering it): while the transfer is truly half way and waits on the held target,
// every command of the main window, the recent entries, File > Exit pressed through the
// accessibility interface and the window's close are refused, and the transfer still stands where
// it was held. Let go on, the download ends whole, told once, on the one simulator, the window open.
TEST_F(NestedLoopsWindowTest, UnderTheDownloadBoxEveryCommandAndTheCloseAreRefused) {
    constexpr uint32_t kFillBytes = 60 * 1024;
    constexpr int kHoldAtWrite = 60;  // of the download's hundred-odd writes
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild(kFillBytes));
    ASSERT_NO_FATAL_FAILURE(OfferARecentProject());
    // Only the simulator Connect starts counts its writes from here: Download Code's are the first.
    simtest::HoldAtWrite hold(kHoldAtWrite);
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    hold.End();
    ASSERT_NE(Sim(), nullptr);
    const pid_t simulator = Sim()->SimulatorPid();
    ASSERT_GT(simulator, 0);
    const std::string downloaded = nwb::res::LoadString(nwb::res::IDS_APPLICATION_DOWNLOADED);
    const int before = Count(downloaded);
    rig.ui.boxes.clear();
    bool checked = false, heldHalfWay = false, stillHeld = false;
    rig.ui.onProgress = [&] {
        if (!simtest::WaitUntilStopped(simulator)) return;
        const uint32_t at = Sim()->GetProgressStatus();
        heldHalfWay = Sim()->GetTaskStatus() == 0 && at > 0 && at < Sim()->GetProgressSize();
        EXPECT_FALSE(Window().isEnabled());
        EveryCommandRefused(false);
        // Nothing given meant the transfer was broken off or went on: it waits where it was held.
        stillHeld = Sim()->GetProgressStatus() == at && Sim()->GetTaskStatus() == 0 && Window().isVisible();
        checked = true;
        simtest::ContinueProcess(simulator);
    };
    rig.Trigger(id::ID_DEBUG_DOWNLOAD_CODE);
    const bool done = PumpUntil([&] { return Count(downloaded) > before && Window().isEnabled(); });
    if (!done) simtest::ContinueProcess(simulator);
    ASSERT_TRUE(done) << DebugPane();
    ASSERT_TRUE(checked) << "the simulator did not hold itself at its write";
    EXPECT_TRUE(heldHalfWay);
    EXPECT_TRUE(stillHeld);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(Count(downloaded), before + 1) << DebugPane();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Window().Frame().IsProjectOpen());
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_TRUE(Window().Frame().IsConnected());
    EXPECT_EQ(Sim()->SimulatorPid(), simulator);
    EXPECT_EQ(shelltest::ChildProcesses().size(), 1u) << testing::PrintToString(shelltest::ChildProcesses());
    EXPECT_EQ(FillMismatch(kFillBytes), "");
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(PumpUntil([] { return shelltest::ChildProcesses().empty(); }, 30));
}

// ---- the debugger windows' own commands inside a wait ----

namespace wincmds {

// A WORD the Watch window shows and its Edit value dialog would write.
constexpr const char* kWatchedWord =
    "        .text\n"
    "        .global vword\n"
    "vword:  .int 1234h\n";
constexpr const char* kWatchedValue = "4660";

struct Row {
    loops::Waiting waiting;
    const char* name;
};

}  // namespace wincmds

class WindowCommandsInAWaitTest : public HeldWaitTest, public ::testing::WithParamInterface<wincmds::Row> {
protected:
    // The row a dump or listing shows first.
    static QString FirstShownRow(nwb::qt::DumpEdit& edit) {
        return edit.document()->findBlockByNumber(edit.verticalScrollBar()->value()).text();
    }
    // The memory window's first shown row holds, cell by cell, what the target's memory holds
    // there, read over the link.
    void ExpectRowAsTheTargetHolds(nwb::qt::MemoryDock& memory) {
        QStringList fields = FirstShownRow(memory.Dump()).split(' ', Qt::SkipEmptyParts);
        ASSERT_GT(fields.size(), 1);
        bool ok = false;
        const uint32_t address = fields.takeFirst().toUInt(&ok, 16);
        ASSERT_TRUE(ok);
        targetconn::MEMSTR request;
        request.address = address;
        request.count = static_cast<uint32_t>(fields.size());
        Sim()->SetMemoryParams(&request);
        ASSERT_TRUE(Group().SendCommand(memory.Mask().ReadCode()));
        targetconn::MEMSTR answer;
        Sim()->GetMemory(answer);
        ASSERT_EQ(answer.count, request.count);
        for (int i = 0; i < fields.size(); ++i) {
            const uint32_t keep = fields[i].size() >= 4 ? 0xFFFF : (1u << (4 * fields[i].size())) - 1;
            EXPECT_EQ(fields[i].toUInt(nullptr, 16), answer.data[i] & keep)
                << "cell " << i << " of the row at " << std::hex << address;
        }
    }
};

// The memory, disassembly, Watch, C Symbol Watch and register windows open, the Watch window's
// modeless Edit value dialog open with a new value typed: inside a held wait every window's context
// menu shows each entry disabled (to the accessibility interface too) and a trigger does nothing;
// Insert and Delete in the watch lists, Enter in the memory window's address bar and the Edit value
// dialog's OK do nothing either. The memory window's and the listing's scroll bars (a step, a page,
// the end, the thumb let go) and PageDown in the listing hold still: a move would read the target,
// which answers only the waiting command. No row shows a value the target does not hold, no box
// comes, and the one simulator stays; after the wait the memory window scrolls again and shows what
// the target holds.
TEST_P(WindowCommandsInAWaitTest, EveryWindowsOwnCommandIsRefused) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild(0, wincmds::kWatchedWord));
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    for (unsigned command : {id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_DISASSEMBLY, id::ID_VIEW_WATCH,
                             id::ID_VIEW_C_SYMBOL_WATCH, id::ID_VIEW_ORVON_STANDARD_REGISTERS})
        ASSERT_NO_FATAL_FAILURE(rig.Trigger(command));
    auto* memory = Window().findChild<nwb::qt::MemoryDock*>("0");
    auto* listing = DockOf<nwb::qt::DisassemblyDock>();
    auto* watch = DockOf<nwb::qt::WatchVariablesDock>();
    auto* symbols = DockOf<nwb::qt::CSymbolWatchDock>();
    nwb::qt::RegisterDock* registers = StandardRegisters();
    ASSERT_TRUE(memory && listing && watch && symbols && registers);
    ASSERT_TRUE(PumpUntil([&] {
        return memory->isVisible() && listing->isVisible() && watch->isVisible() && symbols->isVisible() &&
               registers->isVisible();
    }));
    auto* symbolTree = symbols->findChild<QTreeWidget*>();
    ASSERT_NE(symbolTree, nullptr);
    memory->Refresh();
    const QString firstLine = memory->Dump().document()->firstBlock().text();
    watch->SetSymbolNames({"vword"});
    ASSERT_EQ(watch->Model().Rows().size(), 1u);
    ASSERT_EQ(watch->Model().Rows()[0].texts.value, wincmds::kWatchedValue);
    watch->List().setCurrentItem(watch->List().topLevelItem(0));
    watch->RunCommand(nwb::qt::watchvarcmd::kEditValue, 0);
    QPointer<nwb::qt::WatchEditDialog> edit(watch->EditDialog());
    ASSERT_FALSE(edit.isNull());
    auto* value = edit->findChild<QLineEdit*>("1002");
    ASSERT_TRUE(value && value->isEnabled());
    value->setText("77");
    auto* buttons = edit->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    const int symbolRows = symbolTree->topLevelItemCount();
    ASSERT_NO_FATAL_FAILURE(PrepareWait(GetParam().waiting));
    rig.ui.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(InsideAHeldWait([&] {
        // The scroll bars: the windows hold still, their bars where they were.
        for (QScrollBar* bar : {&memory->ScrollBar(), &listing->ScrollBar()}) {
            nwb::qt::DumpEdit& edit = bar == &memory->ScrollBar() ? memory->Dump() : listing->Listing();
            const QString shown = FirstShownRow(edit);
            const int at = bar->value();
            for (const auto action : {QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderPageStepAdd,
                                      QAbstractSlider::SliderToMaximum}) {
                bar->triggerAction(action);
                EXPECT_EQ(bar->value(), at) << action;
                EXPECT_EQ(FirstShownRow(edit).toStdString(), shown.toStdString()) << action;
            }
            // The thumb dragged half way and let go.
            bar->setSliderDown(true);
            bar->setSliderPosition(bar->maximum() / 2);
            bar->setSliderDown(false);
            EXPECT_EQ(bar->value(), at);
            EXPECT_EQ(FirstShownRow(edit).toStdString(), shown.toStdString());
        }
        // PageDown in the listing (the dump keeps its keys for after its own write, as typed).
        const QString listed = FirstShownRow(listing->Listing());
        QTest::keyClick(&listing->Listing(), Qt::Key_PageDown);
        EXPECT_EQ(FirstShownRow(listing->Listing()).toStdString(), listed.toStdString());

        const std::pair<const char*, QWidget*> menus[] = {{"memory", &memory->Dump()},
                                                          {"disassembly", &listing->Listing()},
                                                          {"watch", &watch->List()},
                                                          {"C symbol watch", symbolTree},
                                                          {"registers", registers->CurrentEdit()}};
        for (const auto& [window, on] : menus) ExpectMenuRefused(window, on);
        for (QWidget* list : {static_cast<QWidget*>(&watch->List()), static_cast<QWidget*>(symbolTree)}) {
            QTest::keyClick(list, Qt::Key_Insert);
            QTest::keyClick(list, Qt::Key_Delete);
        }
        memory->AddressBar().setPlainText("000100");
        QTest::keyClick(&memory->AddressBar(), Qt::Key_Return);
        // The dialog's OK and Apply shown disabled, to the accessibility interface too; pressed,
        // they write nothing.
        edit->UpdateStates();
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(buttons->button(QDialogButtonBox::Ok)),
                                        static_cast<QAbstractButton*>(edit->findChild<QPushButton*>("1181"))}) {
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(button)->state().disabled);
            QAccessibleInterface* pressed = QAccessible::queryAccessibleInterface(button);
            if (pressed->actionInterface())
                pressed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            button->click();
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // Nothing written, added or removed: the rows show what the held target holds.
        ASSERT_EQ(watch->Model().Rows().size(), 1u);
        EXPECT_EQ(watch->Model().Rows()[0].texts.value, wincmds::kWatchedValue);
        EXPECT_EQ(symbolTree->topLevelItemCount(), symbolRows);
        EXPECT_FALSE(edit.isNull() || !edit->isVisible());
    }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    watch->RefreshValues();
    ASSERT_EQ(watch->Model().Rows().size(), 1u);
    EXPECT_EQ(watch->Model().Rows()[0].texts.value, wincmds::kWatchedValue);
    EXPECT_EQ(symbolTree->topLevelItemCount(), symbolRows);
    // The memory window did not go to the address typed inside the wait, and shows what the target holds.
    EXPECT_EQ(memory->Dump().document()->firstBlock().text().left(6), firstLine.left(6));
    ASSERT_NO_FATAL_FAILURE(ExpectRowAsTheTargetHolds(*memory));
    // Once the wait is over the bar moves again, and reads what the target holds.
    const QString top = FirstShownRow(memory->Dump());
    memory->ScrollBar().triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_NE(FirstShownRow(memory->Dump()).toStdString(), top.toStdString());
    ASSERT_NO_FATAL_FAILURE(ExpectRowAsTheTargetHolds(*memory));
    ASSERT_FALSE(edit.isNull());
    EXPECT_EQ(value->text().toStdString(), "77");
    edit->UpdateStates();
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok)->isEnabled());
    edit->close();
    EXPECT_EQ(Sim()->SimulatorPid(), simulator);
    EXPECT_EQ(shelltest::ChildProcesses().size(), 1u) << testing::PrintToString(shelltest::ChildProcesses());
}

INSTANTIATE_TEST_SUITE_P(Held, WindowCommandsInAWaitTest,
                         ::testing::Values(wincmds::Row{loops::Waiting::kStepInto, "InAStepInto"},
                                           wincmds::Row{loops::Waiting::kRegisterWrite, "InARegisterWrite"},
                                           wincmds::Row{loops::Waiting::kMemoryWrite, "InAMemoryWrite"}),
                         [](const ::testing::TestParamInfo<wincmds::Row>& info) { return std::string(info.param.name); });

// A source changed by another program and the window activated while a Step Into waits for the
// held simulator: no question inside the wait (a reload closes the document a call up the stack
// may use); once the wait is over the reload is asked, once.
TEST_F(HeldWaitTest, AReloadAskedInsideAWaitComesAfterIt) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    ASSERT_NO_FATAL_FAILURE(PrepareWait(loops::Waiting::kStepInto));
    const auto asked = [&] { return Asked(nwb::res::IDS_FILE_CHANGED_OUTSIDE); };
    rig.ui.boxes.clear();
    QWidget outside;
    int askedInside = -1;
    ASSERT_NO_FATAL_FAILURE(InsideAHeldWait([&] {
        std::ofstream(source) << "; changed by another program\n" << kSource;
        fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
        // The focus comes back to the window from another one.
        emit qApp->focusChanged(&outside, View());
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        askedInside = asked();
    }));
    EXPECT_EQ(askedInside, 0);
    ASSERT_TRUE(PumpUntil([&] { return asked() == 1 && Docs().Count() == 1 && Docs().ActiveView(); })) << DebugPane();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(Docs().ActiveView()->document()->findBlockByNumber(0).text().toStdString(),
              "; changed by another program");
}

// ---- a close given under a popup menu ----

enum class CloseBy { kCloseProject, kWindowClose };
struct CloseRow {
    CloseBy by;
    const char* name;
};

class CloseUnderAMenuTest : public HeldWaitTest, public ::testing::WithParamInterface<CloseRow> {};

// Close Project or the window's close given while the Watch window's context menu is open (its
// loop on the stack, the session halted): nothing closes while the menu stands, however many
// checks of the loops come meanwhile; once it has returned the close comes, once.
TEST_P(CloseUnderAMenuTest, TheCloseComesOnceTheMenuHasReturned) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    ASSERT_NO_FATAL_FAILURE(rig.Trigger(id::ID_VIEW_WATCH));
    auto* watch = DockOf<nwb::qt::WatchVariablesDock>();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return watch->isVisible(); }));
    rig.ui.boxes.clear();
    bool menuShown = false;
    Workspace underTheMenu{};
    WhenShown<QMenu>(
        [&](QMenu* menu) {
            menuShown = true;
            if (GetParam().by == CloseBy::kCloseProject)
                Window().Commands().Action(id::ID_FILE_CLOSE_PROJECT)->trigger();
            else
                Window().close();
            // Checks of the loops, due well before this, have had their turns.
            bool later = false;
            QTimer::singleShot(5 * MainWindow::kAfterLoopsCheckMs, [&] { later = true; });
            PumpUntil([&] { return later; });
            underTheMenu = Now();
            menu->close();
        },
        true);
    const Workspace before = Now();
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(2, 2), watch->List().mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&watch->List(), &e);
    ASSERT_TRUE(menuShown);
    EXPECT_TRUE(underTheMenu == before) << "closed under the menu";
    if (GetParam().by == CloseBy::kCloseProject) {
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsProjectOpen(); })) << DebugPane();
        EXPECT_TRUE(Window().isVisible());
    } else {
        ASSERT_TRUE(PumpUntil([&] { return !Window().isVisible(); })) << DebugPane();
    }
    // The session's question, asked once.
    EXPECT_EQ(Asked(nwb::res::IDS_DEBUG_IN_PROGRESS), 1);
    EXPECT_TRUE(PumpUntil([] { return shelltest::ChildProcesses().empty(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(Watch, CloseUnderAMenuTest,
                         ::testing::Values(CloseRow{CloseBy::kCloseProject, "CloseProject"},
                                           CloseRow{CloseBy::kWindowClose, "WindowClose"}),
                         [](const ::testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

}  // namespace loopstest
