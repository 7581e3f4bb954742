// An Xtensa project debugged in the real main window, offscreen, with the stand-in compiler and
// debugger first on PATH: F9 on main.c's line 12, F5 builds, connects, downloads and runs to the
// break, whose line the editor marks; the call-stack window shows the debugger's lines, the first
// green, and a double click on it puts the editor on main.c's line 12; Stop Debugging and
// Disconnect leave no child; the Debug pane tells the session in order. Screenshots under
// build/<config>/screenshots.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "../child_processes.h"
#include "../fakes.h"
#include "../project_frame.h"
#include "../xtensa_run_scenario.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/qt/call_stack_dock.h"
#include "ide/views/qt/disassembly_dock.h"
#include "xtbridge/standin_fixture.h"
#include "window_rig.h"

namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

class XtensaDebugWindowTest : public ::testing::Test {
protected:
    XtensaDebugWindowTest() : scratch("nwb-xtwin-") {
        program = (scratch.path() / "program").string() + "/";
        folder = (scratch.path() / "proj").string() + "/";
        fs::create_directories(program);
        fs::create_directories(folder);
        // The bridge library and the shipped database beside the program.
        for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("nwb", 0) == 0 || name.find("test") != std::string::npos) continue;
            fs::create_symlink(entry.path(), program + name);
        }
        std::ofstream(folder + "gdb.scenario") << shelltest::kXtensaRunScenario;
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
        window->SetDocumentOpener([this](const std::string& path) { return window->Documents().Open(path); });
    }
    ~XtensaDebugWindowTest() override { window.reset(); }

    bool PumpUntil(const std::function<bool()>& done, int seconds = 60) { return windowtest::PumpUntil(done, seconds); }
    bool Trigger(unsigned id) {
        window->Commands().UpdateAll();
        QAction* action = window->Commands().Action(id);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    void Key(QWidget* target, Qt::Key key) {
        window->Commands().UpdateAll();
        QTest::keyClick(target, key);
    }
    nwb::NrDebugCommands& Group() { return window->Frame().DebugCommands(); }
    nwb::qt::CNrREditView* View() { return window->Documents().ActiveView(); }
    uint8_t LineState(int line0) {
        return window->Documents().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(line0)];
    }
    std::string DebugPane() { return window->Output().Pane(nwb::PaneKind::Debug)->toPlainText().toStdString(); }
    std::string Source() const { return folder + "main.c"; }

    ScratchFolder scratch;
    std::string program, folder;
    shelltest::ScriptedUi ui;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
    xttest::ScopedEnv path_{"PATH", std::string(XT_STANDIN_DIR) + ":" + xttest::oldPath()};
    xttest::ScopedEnv gdbScenario_{"XT_GDB_SCENARIO", folder + "gdb.scenario"};
    xttest::ScopedEnv gdbLog_{"XT_GDB_LOG", folder + "gdb.log"};
    xttest::ScopedEnv install_{"GNU_INSTALL_DIR", folder};
};

TEST_F(XtensaDebugWindowTest, TheBreakShowsItsLineAndTheCallStackLeadsToIt) {
    ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
    window->resize(1200, 800);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    std::ofstream(Source()) << shelltest::kXtensaMainSource;
    const std::string workspace = shelltest::WriteTestWorkspace(
        ui, program, folder, "xdemo", {}, nwb::kProjectApp, "XT1040", "Xtensa Simulator", [&](nwb::NrProject& p) {
            std::string file = Source();
            p.AddFile(file);
        });
    ASSERT_TRUE(window->Frame().OpenProject(workspace));
    auto* stack = dynamic_cast<nwb::qt::CallStackDock*>(window->findChild<QDockWidget*>("26"));
    ASSERT_NE(stack, nullptr);
    EXPECT_FALSE(stack->isVisible());

    // F9 on line 12 of main.c, then F5: build, connect, download, run to the break.
    ASSERT_TRUE(window->Documents().Open(Source()));
    ASSERT_TRUE(PumpUntil([&] { return View() != nullptr; }));
    const int break0 = shelltest::kXtensaBreakLine - 1;
    View()->GoToLine0(break0);
    View()->setFocus();
    Key(View(), Qt::Key_F9);
    EXPECT_TRUE(LineState(break0) & nwb::kLineBreakpoint);
    Key(View(), Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] {
        return Group().Session().IsSessionOpen() && Group().Session().IsHalted() && View() && (LineState(break0) & nwb::kLineCurrentStatement);
    })) << DebugPane() << xttest::readFile(folder + "gdb.log");
    EXPECT_EQ(View()->textCursor().blockNumber(), break0);
    EXPECT_EQ(shelltest::ChildProcesses(), std::vector<std::string>{"xt-gdb"});

    // The call stack: the debugger's lines, the first the current frame in green.
    ASSERT_TRUE(Trigger(res::ID_VIEW_CALL_STACK));
    ASSERT_TRUE(PumpUntil([&] { return stack->isVisible(); }));
    EXPECT_EQ(stack->Pane().toPlainText().toStdString(), "#0  main () at main.c:12\n#1  0x40000100 in start ()\n");
    QTextCursor first(stack->Pane().document()->findBlockByNumber(0));
    first.movePosition(QTextCursor::Right);
    EXPECT_EQ(first.charFormat().foreground().color(), QColor(0, 150, 0));
    EXPECT_EQ(stack->accessibleName(), "Call Stack Window");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&stack->Pane())->text(QAccessible::Name), "Call Stack Window");
    EXPECT_TRUE(stack->Pane().accessibleDescription().contains("main () at main.c:12"));

    // The editor elsewhere; a double click on the first line brings it back to main.c's line 12.
    View()->GoToLine0(0);
    QTextCursor line0(stack->Pane().document()->findBlockByNumber(0));
    stack->Pane().setTextCursor(line0);
    QTest::mouseDClick(stack->Pane().viewport(), Qt::LeftButton, {}, stack->Pane().cursorRect(line0).center());
    ASSERT_TRUE(PumpUntil([&] { return View() && View()->textCursor().blockNumber() == break0; }));
    EXPECT_EQ(fs::path(window->Documents().ActiveFrame()->Doc().GetPathName()), fs::path(Source()));
    // The start-up frame names no source: Enter on it says so.
    QTextCursor line1(stack->Pane().document()->findBlockByNumber(1));
    stack->Pane().setTextCursor(line1);
    stack->Pane().setFocus();
    QTest::keyClick(&stack->Pane(), Qt::Key_Return);
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.front().text << "|" << ui.boxes.back().text;
    EXPECT_EQ(ui.boxes.front().text, "Failed reading file");
    ui.boxes.clear();
    SaveScreenshot(window.get(), "xtensa_call_stack_at_break");

    // View > Disassembly: the debugger's listing from the PC, in the chip's code range, the PC line marked.
    auto* listing = window->findChild<nwb::qt::DisassemblyDock*>("1");
    ASSERT_NE(listing, nullptr);
    ASSERT_TRUE(Trigger(res::ID_VIEW_DISASSEMBLY));
    ASSERT_TRUE(PumpUntil([&] { return listing->isVisible() && listing->Mask().PcMarkerRow() >= 0; }))
        << xttest::readFile(folder + "gdb.log");
    const QString pcLine = listing->Listing()
                               .document()
                               ->findBlockByNumber(listing->Mask().FirstVisible() + listing->Mask().PcMarkerRow())
                               .text();
    EXPECT_TRUE(pcLine.startsWith("40000410")) << pcLine.toStdString();
    EXPECT_TRUE(pcLine.contains("MOVI.N    A2, 1")) << pcLine.toStdString();  // upper case, as every listing
    EXPECT_TRUE(listing->Marker().accessibleDescription().contains("MOVI.N"));
    SaveScreenshot(window.get(), "xtensa_disassembly_at_break");

    // Stop Debugging hides the call stack; Disconnect ends the debugger.
    ASSERT_TRUE(Trigger(res::ID_DEBUG_STOP_DEBUGGING));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsDebugSession(); }));
    EXPECT_FALSE(stack->isVisible());
    ASSERT_TRUE(Trigger(res::ID_DISCONNECT));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsConnected(); }));
    EXPECT_TRUE(shelltest::ChildProcesses().empty()) << testing::PrintToString(shelltest::ChildProcesses());

    // The Debug pane tells the whole session.
    QWidget* pane = window->Output().Pane(nwb::PaneKind::Debug);
    window->Output().setCurrentWidget(pane);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const std::string told = DebugPane();
    size_t at = 0;
    for (const char* text : {"Emulator connected (Xtensa Simulator).", "Application downloaded.", "Emulator reset.",
                             "Running...", "Program stopped.", "Emulator disconnected"}) {
        const size_t found = told.find(text, at);
        EXPECT_NE(found, std::string::npos) << text << "\n" << told;
        if (found != std::string::npos) at = found;
    }
    SaveScreenshot(window.get(), "xtensa_debug_pane");
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front().text);
}

}  // namespace
