// The debugging windows in the real main window, offscreen: the C-style program of the debug
// command tests built by the window's Build, Connect, F9 on a line of the C source, Go to the
// marker, the call stack's first line green, Step Over to the next line, the function view
// opening a source, Stop Debugging and Disconnect with no child left. A Velk C program's Call Stack
// window kept open through Step Into and Go. A program folder links the built programs and a
// database copy whose simulators listen on a free port. Screenshots of each step under
// build/<config>/screenshots.
#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../child_processes.h"
#include "../fakes.h"
#include "../project_frame.h"
#include "../../debug/commands/programs.h"
#include "../../debug/commands/velk_c_program_gen.h"
#include "common/free_port.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/build/linker_driver.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/project_workspace.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/call_stack_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "window_rig.h"

namespace debuggerwin {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

using shelltest::ChildProcesses;

class DebuggerWindowsTest : public ::testing::Test {
protected:
    DebuggerWindowsTest() : scratch("nwb-debugwin-") {
        program = (scratch.path() / "program").string() + "/";
        folder = (scratch.path() / "proj").string() + "/";
        fs::create_directories(program);
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "norvanemcu.nvd" || name.rfind("nwb", 0) == 0 || name.find("test") != std::string::npos)
                continue;
            fs::create_symlink(entry.path(), program + name);
        }
        // A database copy whose OrvoN simulator listens on a port free now.
        fs::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((program + "norvanemcu.nvd").c_str(), &db), SQLITE_OK);
        const std::string sql =
            "UPDATE Families SET SimulatorPort = " + std::to_string(simtest::FreePort()) + " WHERE FamilyName IN ('OrvoN', 'Velk', 'VelkPlus');";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
        window->SetDocumentOpener([this](const std::string& path) { return window->Documents().Open(path); });
    }
    ~DebuggerWindowsTest() override { window.reset(); }

    bool PumpUntil(const std::function<bool()>& done, int seconds = 60) { return windowtest::PumpUntil(done, seconds); }
    // A command through its action, as a click on its menu item; false when it is disabled.
    bool Trigger(unsigned id) {
        window->Commands().UpdateAll();
        QAction* action = window->Commands().Action(id);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        window->Commands().UpdateAll();
        QTest::keyClick(target, key, mods);
    }
    nwb::NrDebugCommands& Group() { return window->Frame().DebugCommands(); }
    int PcLine() {
        std::string file;
        int line = 0;
        return Group().LineFromAddress(Group().ReadPC(), file, &line) ? line : 0;
    }
    void ShowWindow() {
        ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Build, Connect, and the C source open in an editor: its view.
    void BuildConnectAndOpenSource(nwb::qt::CNrREditView*& view) {
        ASSERT_TRUE(Trigger(res::ID_BUILD_BUILD));
        ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning() && fs::exists(folder + "demo.ld"); }));
        ASSERT_TRUE(Trigger(res::ID_CONNECT));
        ASSERT_TRUE(PumpUntil([&] { return window->Frame().IsConnected(); }));
        ASSERT_TRUE(window->Documents().Open(folder + "prog.c"));
        ASSERT_TRUE(PumpUntil([&] { return window->Documents().ActiveView() != nullptr; }));
        view = window->Documents().ActiveView();
    }
    // The main window shown with the C program's project open (the start-up module, the C
    // module with `moreData` after it, the C source), the first watch tab's expressions given,
    // assembled and linked with debug information.
    void OpenCProgram(const std::string& moreData, const std::vector<std::string>& watch) {
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        std::ofstream(folder + "prog.c") << cmdtest::kCSource;
        std::ofstream(folder + "crt.s") << cmdtest::kStartup;
        std::ofstream(folder + "prog.s") << cmdtest::kCModule << moreData;
        const std::string path = shelltest::WriteTestWorkspace(
            ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator", [&](nwb::NrProject& p) {
                for (const char* file : {"crt.s", "prog.s"}) {
                    std::string source = folder + file;
                    p.AddFile(source);
                }
                p.SetWatchTabs({{watch, {}, {}, {}}});
            });
        ASSERT_TRUE(window->Frame().OpenProject(path));
        window->Frame().GetFrameServices().SetOrvoNMemorySettings(0, 0, 0);
        nwb::NrBuildTools& tools = window->Frame().Build().Tools();
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
    }
    template <class T>
    T* Dock(const char* slot) {
        return dynamic_cast<T*>(window->findChild<QDockWidget*>(slot));
    }

    ScratchFolder scratch;
    std::string program, folder;
    shelltest::ScriptedUi ui;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
};

TEST_F(DebuggerWindowsTest, BuildConnectBreakGoStepAndStopInTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenCProgram("", {"g"}));
    // The project's debugger windows exist, hidden, named by their slots.
    auto* stack = Dock<nwb::qt::CallStackDock>("26");
    auto* cwatch = Dock<nwb::qt::CSymbolWatchDock>("25");
    ASSERT_TRUE(stack && cwatch);
    EXPECT_FALSE(stack->isVisible());

    ASSERT_TRUE(Trigger(res::ID_BUILD_BUILD));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning() && fs::exists(folder + "demo.ld"); }));
    ASSERT_TRUE(Trigger(res::ID_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return window->Frame().IsConnected(); }));
    EXPECT_EQ(ChildProcesses(), std::vector<std::string>{"OrvoNSim"});
    SaveScreenshot(window.get(), "debug_1_connected");
    // No session yet: the View menu has no Debug Windows popup.
    QMenu* debugWindows = window->Commands().Menu(res::kDebugWindowsMenuPath);
    ASSERT_NE(debugWindows, nullptr);
    EXPECT_FALSE(debugWindows->menuAction()->isVisible());

    // F9 on the loop line of work in the C source.
    ASSERT_TRUE(window->Documents().Open(folder + "prog.c"));
    ASSERT_TRUE(PumpUntil([&] { return window->Documents().ActiveView() != nullptr; }));
    nwb::qt::CNrREditView* view = window->Documents().ActiveView();
    QTextCursor cursor(view->document()->findBlockByNumber(cmdtest::kWorkLoopLine - 1));
    view->setTextCursor(cursor);
    view->setFocus();
    Key(view, Qt::Key_F9);
    EXPECT_EQ(view->Logic().BreakpointMarks(), std::vector<int>{cmdtest::kWorkLoopLine});
    SaveScreenshot(window.get(), "debug_2_breakpoint");

    // Go: the stop at the marker; the call stack shown (main, then work, the outermost frame
    // first), its last line, the function the program stands in, the current frame in green.
    Key(view, Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsSessionOpen() && Group().Session().IsHalted() && PcLine() == cmdtest::kWorkLoopLine; }));
    ASSERT_TRUE(Trigger(res::ID_VIEW_CALL_STACK));
    ASSERT_TRUE(Trigger(res::ID_VIEW_C_SYMBOL_WATCH));
    ASSERT_TRUE(PumpUntil([&] { return stack->isVisible() && cwatch->isVisible(); }));
    const QString text = stack->Pane().toPlainText();
    EXPECT_TRUE(text.startsWith("main")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nwork")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("line no = %1").arg(cmdtest::kWorkLoopLine))) << text.toStdString();
    // The function the program stands in, work, listed last, is the green line; main is black.
    QTextCursor first(stack->Pane().document()->findBlockByNumber(0));
    first.movePosition(QTextCursor::Right);
    EXPECT_EQ(first.charFormat().foreground().color(), QColor(Qt::black));
    QTextCursor last(stack->Pane().document()->findBlockByNumber(1));
    last.movePosition(QTextCursor::Right);
    EXPECT_EQ(last.charFormat().foreground().color(), QColor(0, 150, 0));
    EXPECT_EQ(cwatch->List(0).topLevelItem(0)->text(1), "0");
    window->Commands().UpdateAll();
    EXPECT_TRUE(window->Commands().Action(res::ID_VIEW_CALL_STACK)->isChecked());
    SaveScreenshot(window.get(), "debug_3_stopped_call_stack");

    // In the session View > Debug Windows holds the device's windows, in the table's order, the
    // call stack's and C-symbol watch's checked; Alt+3 shows the watch variables.
    ASSERT_TRUE(debugWindows->menuAction()->isVisible());
    std::vector<unsigned> items;
    std::vector<std::string> texts;
    for (QAction* a : debugWindows->actions()) {
        items.push_back(a->data().toUInt());
        texts.push_back(a->text().toStdString());
    }
    EXPECT_EQ(items, (std::vector<unsigned>{res::ID_VIEW_WATCH, res::ID_VIEW_CODE_MEMORY, res::ID_VIEW_DISASSEMBLY,
                                            res::ID_VIEW_EXTERNAL_IO,
                                            res::ID_VIEW_ORVON_INTERNAL_IO, res::ID_VIEW_C_SYMBOL_WATCH,
                                            res::ID_VIEW_CALL_STACK, res::ID_VIEW_ORVON_STANDARD_REGISTERS}))
        << testing::PrintToString(texts);
    auto* watch = Dock<nwb::qt::WatchVariablesDock>("16");
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->isVisible());
    Key(view, Qt::Key_3, Qt::AltModifier);
    ASSERT_TRUE(PumpUntil([&] { return watch->isVisible(); }));
    QMenu* viewMenu = window->Commands().Menu("&View");
    viewMenu->popup(window->mapToGlobal(QPoint(80, 20)));
    debugWindows->popup(viewMenu->mapToGlobal(QPoint(viewMenu->width(), 0)));
    ASSERT_TRUE(PumpUntil([&] { return debugWindows->isVisible(); }));
    const QList<QAction*> shown = debugWindows->actions();
    const auto callStack = std::find_if(shown.begin(), shown.end(),
                                        [](QAction* a) { return a->data().toUInt() == res::ID_VIEW_CALL_STACK; });
    ASSERT_NE(callStack, shown.end());
    EXPECT_TRUE((*callStack)->isChecked());
    EXPECT_TRUE(debugWindows->actions().front()->isChecked());
    SaveScreenshot(debugWindows, "debug_3b_view_debug_windows");
    SaveScreenshot(window.get(), "debug_3c_watch_variables");
    debugWindows->close();
    viewMenu->close();

    // Step Over (Shift+F11): the next line.
    Key(view, Qt::Key_F11, Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && PcLine() == cmdtest::kWorkReturnLine; })) << PcLine();
    EXPECT_TRUE(stack->Pane().toPlainText().contains(QString("line no = %1").arg(cmdtest::kWorkReturnLine)));
    SaveScreenshot(window.get(), "debug_4_step_over");

    // The function view: a double click on a function opens its source.
    nwb::qt::FuncTreeWidget& functions = window->Workspace().FunctionView();
    ASSERT_TRUE(window->ProjectViewer().HasFunctionTab());
    QTreeWidgetItem* mainItem = nullptr;
    for (QTreeWidgetItemIterator it(&functions); *it; ++it)
        if ((*it)->text(0) == "main") mainItem = *it;
    ASSERT_NE(mainItem, nullptr);
    window->Workspace().setCurrentWidget(&functions);
    functions.scrollToItem(mainItem);
    // On the part of the row in view (a long path beside it can make the row wider than the pane).
    const QRect mainRow = functions.visualItemRect(mainItem).intersected(functions.viewport()->rect());
    ASSERT_FALSE(mainRow.isEmpty()) << "the function's row out of view";
    QTest::mouseDClick(functions.viewport(), Qt::LeftButton, {}, mainRow.center());
    ASSERT_TRUE(PumpUntil([&] { return window->Documents().ActiveView() != nullptr; }));
    EXPECT_EQ(window->Documents().ActiveView()->textCursor().blockNumber() + 1, cmdtest::kMainFirstLine);
    SaveScreenshot(window.get(), "debug_5_function_view");

    // Stop Debugging hides the windows; Disconnect leaves no child.
    ASSERT_TRUE(Trigger(res::ID_DEBUG_STOP_DEBUGGING));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsDebugSession(); }));
    EXPECT_FALSE(stack->isVisible());
    EXPECT_FALSE(debugWindows->menuAction()->isVisible());
    ASSERT_TRUE(Trigger(res::ID_DISCONNECT));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsConnected(); }));
    EXPECT_TRUE(ChildProcesses().empty()) << testing::PrintToString(ChildProcesses());
    SaveScreenshot(window.get(), "debug_6_disconnected");
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front().text);
}

// Typed variables of the C program, as a compiler writes their records: a 32-bit double,
// a structure with a pointer to it, an enumeration and a short.
constexpr const char* kTypedVariables =
    "\t.data\n"
    "\t.stag\t_pt, 48\n"
    "\t.member\t_a, 0, 2, 8, 16\n"
    "\t.member\t_i, 16, 4, 8, 32\n"
    "\t.eos\n"
    "\t.etag\t_col, 24\n"
    "\t.member\t_red, 0, 11, 16, 24\n"
    "\t.member\t_blue, 1, 11, 16, 24\n"
    "\t.eos\n"
    "\t.sym\t_dv, _dv, 6, 2, 32\n"
    "_dv:\t.byte\t0, 0, 20h, 40h\n"  // 2.5
    "\t.sym\t_st, _st, 7, 2, 48, _pt\n"
    "_st:\t.byte\t1, 0, 2, 0, 0, 0\n"
    "\t.sym\t_ps, _ps, 23, 2, 24, _pt\n"
    "_ps:\t.trio\t_st\n"
    "\t.sym\t_ev, _ev, 9, 2, 24, _col\n"
    "_ev:\t.byte\t2, 0, 0\n"
    "\t.sym\t_sv, _sv, 2, 2, 16\n"
    "_sv:\t.word\t1234h\n";

// Values typed into the C-symbol watch window of the running main window: a double, a member
// under `*ps`, an enumeration and, in hexadecimal, a negative short; each lands in target memory
// and shows; an edit out of range is said in the Debug pane and the row keeps its value.
TEST_F(DebuggerWindowsTest, CSymbolWatchTakesTypedValues) {
    ASSERT_NO_FATAL_FAILURE(OpenCProgram(kTypedVariables, {"dv", "*ps", "ev", "sv"}));
    auto* cwatch = Dock<nwb::qt::CSymbolWatchDock>("25");
    ASSERT_NE(cwatch, nullptr);
    nwb::qt::CNrREditView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(BuildConnectAndOpenSource(view));
    view->setTextCursor(QTextCursor(view->document()->findBlockByNumber(cmdtest::kWorkLoopLine - 1)));
    view->setFocus();
    Key(view, Qt::Key_F9);
    Key(view, Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsSessionOpen() && Group().Session().IsHalted() && PcLine() == cmdtest::kWorkLoopLine; }));
    ASSERT_TRUE(Trigger(res::ID_VIEW_C_SYMBOL_WATCH));
    ASSERT_TRUE(PumpUntil([&] { return cwatch->isVisible(); }));

    nwb::qt::WatchTreeWidget& list = cwatch->List(0);
    const auto item = [&](const QString& name, const QString& member = {}) -> QTreeWidgetItem* {
        for (int k = 0; k < list.topLevelItemCount(); ++k) {
            QTreeWidgetItem* top = list.topLevelItem(k);
            if (top->text(0) != name) continue;
            if (member.isEmpty()) return top;
            for (int c = 0; c < top->childCount(); ++c)
                if (top->child(c)->text(0) == member) return top->child(c);
        }
        return nullptr;
    };
    const auto value = [&](const QString& name, const QString& member = {}) {
        QTreeWidgetItem* it = item(name, member);
        return it ? it->text(1).toStdString() : std::string("(no row)");
    };
    // Types a value into a row's Value cell as the user does: F2, the text, Enter.
    const auto type = [&](const QString& name, const QString& member, const QString& text) {
        QTreeWidgetItem* it = item(name, member);
        ASSERT_NE(it, nullptr);
        list.setFocus();
        list.setCurrentItem(it, 1);
        Key(&list, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QPointer<QLineEdit> open(editor);
        ASSERT_TRUE(PumpUntil([&] { return open.isNull() || !open->isVisible(); }));
        for (int k = 0; k < 5; ++k) QApplication::processEvents();
    };
    // The bytes the target holds at a row's address, read around the engine.
    const auto bytes = [&](const QString& name, int count) {
        std::vector<uint16_t> units(static_cast<size_t>(count));
        const uint32_t address = item(name)->text(2).mid(2).toUInt(nullptr, 16);
        EXPECT_TRUE(Group().ReadTargetMemory(units.data(), address, static_cast<uint32_t>(count), targetconn::code::kReadCode));
        return std::vector<uint8_t>(units.begin(), units.end());
    };

    EXPECT_EQ(value("dv"), "2.500000");
    EXPECT_EQ(value("*ps", "a"), "1");
    EXPECT_EQ(value("*ps", "i"), "2");
    EXPECT_EQ(value("ev"), "2");
    EXPECT_EQ(value("sv"), "4660");
    // A memory window open on the short's bytes.
    ASSERT_TRUE(Trigger(res::ID_VIEW_CODE_MEMORY));
    auto* memory = Dock<nwb::qt::MemoryDock>("0");
    ASSERT_NE(memory, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return memory->isVisible(); }));
    const uint32_t svAt = item("sv")->text(2).mid(2).toUInt(nullptr, 16);
    nwb::NrMemMask& mask = memory->Mask();
    ASSERT_TRUE(mask.ShowAddress(svAt));
    const auto shownInMemory = [&](uint32_t at) { return mask.GetUnitValue(at - mask.GetRangeStart()); };
    EXPECT_EQ(shownInMemory(svAt), 0x34u);
    EXPECT_EQ(shownInMemory(svAt + 1), 0x12u);
    SaveScreenshot(window.get(), "c_watch_1_typed_values");

    ASSERT_NO_FATAL_FAILURE(type("dv", {}, "1.25"));
    EXPECT_EQ(value("dv"), "1.250000");
    EXPECT_EQ(bytes("dv", 4), (std::vector<uint8_t>{0x00, 0x00, 0xA0, 0x3F}));
    ASSERT_NO_FATAL_FAILURE(type("*ps", "i", "300"));
    EXPECT_EQ(value("*ps", "i"), "300");
    EXPECT_EQ(bytes("*ps", 6), (std::vector<uint8_t>{0x01, 0x00, 0x2C, 0x01, 0x00, 0x00}));
    ASSERT_NO_FATAL_FAILURE(type("ev", {}, "1"));
    EXPECT_EQ(value("ev"), "1");
    EXPECT_EQ(bytes("ev", 3), (std::vector<uint8_t>{0x01, 0x00, 0x00}));
    // Hexadecimal display: the short's negative value typed as the row would show it.
    list.RunCommand(nwb::qt::watchcmd::kHexadecimal);
    ASSERT_TRUE(cwatch->IsHex());
    ASSERT_NO_FATAL_FAILURE(type("sv", {}, "ffff8000"));
    EXPECT_EQ(value("sv"), "0xffff8000");
    EXPECT_EQ(bytes("sv", 2), (std::vector<uint8_t>{0x00, 0x80}));
    EXPECT_EQ(shownInMemory(svAt), 0x00u);
    EXPECT_EQ(shownInMemory(svAt + 1), 0x80u);
    // A value the short cannot hold: said in the Debug pane, the row and the target as they were.
    ASSERT_NO_FATAL_FAILURE(type("sv", {}, "10000"));
    EXPECT_EQ(value("sv"), "0xffff8000");
    EXPECT_EQ(bytes("sv", 2), (std::vector<uint8_t>{0x00, 0x80}));
    window->Frame().GetOutputBar().Drain();
    const std::string pane = window->Output().Pane(nwb::PaneKind::Debug)->toPlainText().toStdString();
    EXPECT_NE(pane.find("Value \"10000\" not written to sv: Value out of range for the type"), std::string::npos) << pane;
    SaveScreenshot(window.get(), "c_watch_2_after_edits");

    ASSERT_TRUE(Trigger(res::ID_DEBUG_STOP_DEBUGGING));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsDebugSession(); }));
    ASSERT_TRUE(Trigger(res::ID_DISCONNECT));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsConnected(); }));
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front().text);
}

// A Velk C program whose frames the frame pointer chains, built with the C page's second small model
// ("-MS"), in the real main window with every window of the chip open: the Call Stack window opened
// at the first stop and kept open lists every frame after each later Step Into and Go to a
// breakpoint.
TEST_F(DebuggerWindowsTest, AVelkProgramsCallStackKeptOpenFollowsEveryStop) {
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    const int depth = 2;
    const cmdtest::VelkCProgram velk(depth, cmdtest::VelkFrameKind::Register);
    std::ofstream(folder + "prog.c") << velk.source;
    std::ofstream(folder + "crt.s") << cmdtest::VelkStartup("ld\tsph,#0\n\tld\tspl,#70h");
    std::ofstream(folder + "prog.s") << velk.module;
    const std::string path = shelltest::WriteTestWorkspace(
        ui, program, folder, "demo", {}, nwb::kProjectApp, "Velk", "Velk Simulator", [&](nwb::NrProject& p) {
            for (const char* file : {"crt.s", "prog.s"}) {
                std::string source = folder + file;
                p.AddFile(source);
            }
        });
    ASSERT_TRUE(window->Frame().OpenProject(path));
    window->Frame().GetProject().GetCOptionList()->push_back("-MS");
    nwb::NrBuildTools& tools = window->Frame().Build().Tools();
    tools.GetAssembler()->SetDebugDefaults();
    tools.GetLinker()->SetDebugDefaults();
    nwb::LinkerSettings& s = tools.Linker()->Settings();
    const std::pair<const char*, uint32_t> places[] = {{".worksec", cmdtest::kVelkWork}, {"rdata", cmdtest::kVelkGlobals}};
    for (const auto& [section, address] : places) {
        nwb::LnkAssignNode* a = s.assignments.Append();
        std::snprintf(a->section, 65, "%s", section);
        std::snprintf(a->space, 65, "%s", "RFILE");
        nwb::LnkLocateNode* at = s.locates.Append();
        std::snprintf(at->section, 65, "%s", section);
        std::snprintf(at->address, 257, "%Xh", address);
    }
    nwb::qt::CNrREditView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(BuildConnectAndOpenSource(view));
    auto toggleAt = [&](int line) {
        view->setTextCursor(QTextCursor(view->document()->findBlockByNumber(line - 1)));
        view->setFocus();
        Key(view, Qt::Key_F9);
    };
    const int first = velk.f[0].call;
    toggleAt(first);
    Key(view, Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsSessionOpen() && Group().Session().IsHalted() && PcLine() == first; }));
    toggleAt(first);
    ASSERT_TRUE(Trigger(res::ID_VIEW_CALL_STACK));
    auto* stack = Dock<nwb::qt::CallStackDock>("26");
    ASSERT_TRUE(stack);
    ASSERT_TRUE(PumpUntil([&] { return stack->isVisible(); }));
    EXPECT_TRUE(stack->Pane().toPlainText().startsWith("main")) << stack->Pane().toPlainText().toStdString();
    // Every other window of the chip open too: each stop refreshes them all.
    QMenu* debugWindows = window->Commands().Menu(res::kDebugWindowsMenuPath);
    window->Commands().UpdateAll();
    for (QAction* a : debugWindows->actions())
        if (!a->isChecked()) a->trigger();
    // Every line from f1's entry into the innermost block, each stop listing main and the callers.
    const std::vector<int> lines = velk.ExecutedLines();
    for (size_t n = 2; n < lines.size() && lines[n - 1] != velk.f[depth].bx; ++n) {
        const int at = lines[n];
        ASSERT_TRUE(Trigger(res::ID_DEBUG_STEP_INTO));
        ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && PcLine() == at; })) << PcLine();
        ASSERT_TRUE(PumpUntil([&] { return stack->Pane().toPlainText().contains(QString("line no = %1").arg(at)); }, 5))
            << at << ": " << stack->Pane().toPlainText().toStdString();
        const QStringList rows = stack->Pane().toPlainText().split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), velk.FunctionOfLine(at) + 1) << stack->Pane().toPlainText().toStdString();
        // The function the program stands in, listed last, is the green line.
        EXPECT_EQ(stack->CurrentLine(), rows.size() - 1);
        // f1's argument, read where its frame lies, once its prologue has run.
        if (at != velk.f[1].open) {
            EXPECT_TRUE(rows[1].contains(QString("a = %1 ").arg(cmdtest::VelkCProgram::ArgA(1)))) << rows[1].toStdString();
        }
    }
    // Go to a breakpoint in the innermost function.
    const int last = velk.f[depth].call;
    toggleAt(last);
    ASSERT_TRUE(Trigger(res::ID_DEBUG_GO));
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsHalted() && PcLine() == last; })) << PcLine();
    ASSERT_TRUE(PumpUntil([&] { return stack->Pane().toPlainText().contains(QString("line no = %1").arg(last)); }, 5))
        << stack->Pane().toPlainText().toStdString();
    SaveScreenshot(window.get(), "debug_velk_call_stack");
    ASSERT_TRUE(Trigger(res::ID_DEBUG_STOP_DEBUGGING));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsDebugSession(); }));
    ASSERT_TRUE(Trigger(res::ID_DISCONNECT));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsConnected(); }));
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front().text);
}

}  // namespace
}  // namespace debuggerwin
