#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "../fakes.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"

namespace {

using nwb::PaneKind;
using nwb::qt::MainWindow;

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
        : scratch("nwb-window-"),
          profile((scratch.path() / "nwb.ini").string()),
          window(ui, profile, NV_PROGRAM_FOLDER) {}
    void SetUp() override {
        ASSERT_EQ(window.Create(), nwb::CMainFrame::kCreateOk);
        window.resize(1100, 720);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QTabWidget* Tabs() { return &window.Output(); }
    void Keys(Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, key, mods);
        Settle();
    }

    ScratchFolder scratch;
    shelltest::ScriptedUi ui;
    platform::ProfileStore profile;
    MainWindow window;
};

TEST_F(MainWindowTest, EveryCommandRowHasItsAction) {
    window.Commands().UpdateAll();
    for (const auto& row : nwb::res::CommandTable()) {
        SCOPED_TRACE(row.id);
        auto* a = window.findChild<QAction*>(QString::number(row.id));
        ASSERT_NE(a, nullptr);
        // The table's text, unless the command's update rule gives its own.
        const std::string ruleText = window.Frame().QueryCommand(row.id).text;
        EXPECT_EQ(a->text().toStdString(), ruleText.empty() ? std::string(row.text) : ruleText);
        EXPECT_EQ(a->shortcut(), QKeySequence(QString(row.accel), QKeySequence::PortableText));
        // The window itself answers Help > About.
        // Commands route to the active editor before the frame.
        auto editor = window.Documents().QueryCommand(row.id);
        bool enabled = row.id == nwb::res::ID_APP_ABOUT ||
                       (editor ? editor->enabled : window.Frame().QueryCommand(row.id).enabled);
        EXPECT_EQ(a->isEnabled(), enabled);
        if (*row.menu) {
            auto* menu = window.Commands().Menu(row.menu);
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(menu->actions().contains(a));
        }
    }
    // The top-level menus in their order.
    QStringList titles;
    for (QAction* m : window.menuBar()->actions()) titles << m->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Project", "&Build", "&Debug", "&Tools", "O&TP",
                                   "&Window", "&Help"}));
}

TEST_F(MainWindowTest, ToolbarsStatusPanesAndDocks) {
    const std::pair<unsigned, int> bars[] = {{59392, 10}, {59397, 6}, {59398, 16}, {59399, 6}};
    for (auto [id, count] : bars) {
        auto* bar = window.findChild<QToolBar*>(QString::number(id));
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_EQ(bar->actions().size(), count) << id;
        EXPECT_EQ(window.toolBarArea(bar), Qt::TopToolBarArea);
        for (QAction* a : bar->actions()) {
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
            }
        }
    }
    for (unsigned id : {59136u, 901u, 59137u, 59140u, 900u}) {
        EXPECT_NE(window.findChild<QLabel*>(QString::number(id)), nullptr) << id;
    }
    auto* caret = window.findChild<QLabel*>("901");
    EXPECT_GE(caret->minimumWidth(), caret->fontMetrics().horizontalAdvance(QString(41, ' ')));
    EXPECT_EQ(window.findChild<QLabel*>("59136")->accessibleName(), "Not connected");
    shelltest::FakeConnection link;
    link.connected = true;
    window.Frame().SetConnection(&link);
    window.Frame().UpdateConnectionIndicator();
    EXPECT_EQ(window.findChild<QLabel*>("59136")->accessibleName(), "Connected");
    window.Frame().SetCaretPositionPane(5, 12, true);
    EXPECT_EQ(caret->text(), "Ln 12, Col 5");

    auto* output = window.findChild<QDockWidget*>("172");
    auto* project = window.findChild<QDockWidget*>("138");
    ASSERT_TRUE(output && project);
    EXPECT_EQ(output->windowTitle(), "Output Window");
    EXPECT_EQ(project->windowTitle(), "Project Workspace");
    EXPECT_EQ(window.dockWidgetArea(output), Qt::BottomDockWidgetArea);
    EXPECT_EQ(window.dockWidgetArea(project), Qt::LeftDockWidgetArea);
    auto* fileView = project->findChild<QTreeWidget*>("59394");
    ASSERT_TRUE(fileView);
    ASSERT_EQ(fileView->topLevelItemCount(), 1);
    EXPECT_EQ(fileView->topLevelItem(0)->text(0), "No Project Open");
    QStringList tabs;
    for (int i = 0; i < Tabs()->count(); ++i) tabs << Tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Build", "Debug", "Find", "OTP"}));
    window.Frame().OutputBuild("/src/main.s: line 0012: QASM32-E0042 Error: undefined symbol 'count'\r\n");
    window.Frame().OutputBuild("Errors: 1, Warnings: 0\r\n");
    Settle();
    SaveScreenshot(&window, "main_window");

    // View > Output hides and shows the bar.
    window.Commands().Action(nwb::res::ID_VIEW_OUTPUT)->trigger();
    EXPECT_FALSE(output->isVisible());
    window.Commands().Action(nwb::res::ID_VIEW_OUTPUT)->trigger();
    EXPECT_TRUE(output->isVisible());
}

TEST_F(MainWindowTest, ToolPaneBeforeRawCommandByAccelerators) {
    window.Output().Pane(PaneKind::Build)->setFocus();
    Keys(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    Keys(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    Keys(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);  // once only
    ASSERT_EQ(Tabs()->count(), 6);
    EXPECT_EQ(Tabs()->tabText(4), "Tool window");
    EXPECT_EQ(Tabs()->tabText(5), "Raw Command");
    EXPECT_EQ(window.Output().Pane(PaneKind::Tool)->accessibleName(), "Tool window");
}

TEST_F(MainWindowTest, RawCommandConsole) {
    shelltest::FakeConnection link;
    link.reply = {0x06, 0x0A};
    window.Frame().OnCommand(nwb::res::ID_SHOW_RAW_COMMAND);
    auto* pane = window.Output().RawPane();
    ASSERT_NE(pane, nullptr);
    Tabs()->setCurrentWidget(pane);
    pane->setFocus();
    Settle();
    EXPECT_EQ(pane->toPlainText(), "Tx>");

    // Backspace at the prompt leaves it.
    QTest::keyClick(pane, Qt::Key_Backspace);
    QTest::keyClick(pane, Qt::Key_Backspace);
    EXPECT_EQ(pane->toPlainText(), "Tx>");
    // Without a connection the line is answered with the send error.
    QTest::keyClicks(pane, "01 20");
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(pane->toPlainText(), "Tx>01 20\nRx>Error Sending Command.\nTx>");
    window.Frame().SetConnection(&link);
    QTest::keyClicks(pane, "01 20");
    QTest::keyClick(pane, Qt::Key_Backspace);
    QTest::keyClicks(pane, "2");
    QTest::keyClick(pane, Qt::Key_Return);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], (std::vector<uint8_t>{0x01, 0x22}));
    QTest::keyClicks(pane, "1");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Return);  // only the prompt: a new prompt
    EXPECT_EQ(pane->toPlainText().toStdString(),
              "Tx>01 20\nRx>Error Sending Command.\nTx>01 22\nRx>06 0a \nTx>1\n"
              "Rx>Invalid Cmd. Usage: xx xx xx ..., Where x is a hex digit.\nTx>\nTx>");
    EXPECT_EQ(link.sent.size(), 1u);

    // A click into an earlier line puts the caret at the end of the last line.
    QTest::keyClicks(pane, "ab");
    QRect first = pane->cursorRect(QTextCursor(pane->document()->firstBlock()));
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, first.center() + QPoint(10, 0));
    EXPECT_EQ(pane->textCursor().position(), pane->document()->characterCount() - 1);
    // Keys that leave the line bring the caret back to it.
    QTest::keyClick(pane, Qt::Key_Up);
    QTest::keyClick(pane, Qt::Key_Home);
    EXPECT_GE(pane->textCursor().positionInBlock(), 3);
    EXPECT_EQ(pane->textCursor().block(), pane->document()->lastBlock());
    window.Frame().SetConnection(nullptr);
    SaveScreenshot(window.findChild<QDockWidget*>("172"), "output_raw_command");
}

TEST_F(MainWindowTest, WorkerLinesReachTheBuildPane) {
    std::thread worker([this] {
        for (int i = 0; i < 2000; ++i) window.Frame().OutputBuild("line " + std::to_string(i) + "\r\n");
    });
    worker.join();
    for (int i = 0; i < 200 && window.Output().Pane(PaneKind::Build)->LineCount() < 2001; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto* build = window.Output().Pane(PaneKind::Build);
    ASSERT_EQ(build->LineCount(), 2001);
    EXPECT_EQ(build->Line(1999), "line 1999");
    // The end stays in view.
    EXPECT_EQ(build->verticalScrollBar()->value(), build->verticalScrollBar()->maximum());
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
    window.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
    Settle();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
