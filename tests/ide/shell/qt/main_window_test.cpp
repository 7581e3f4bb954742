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
#include <QDir>
#include <QIcon>
#include <atomic>
#include <map>
#include <thread>

#include "own_program_folder.h"
#include "../fakes.h"
#include "common/scratch_folder.h"
#include "common/accessible_names.h"
#include "common/screenshot.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/icons.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "platform/ui/command_binder.h"

namespace {

using nwb::PaneKind;
using nwb::qt::MainWindow;

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
        : scratch("nwb-window-"),
          profile((scratch.path() / "nwb.ini").string()),
          window(ui, profile, shelltest::OwnProgramFolder(scratch.path() / "program")) {}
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
        // The table's text, unless the command's update rule gives its own (whose leading "!", the
        // mark of a toggled text, is not shown).
        std::string ruleText = window.Frame().QueryCommand(row.id).text;
        if (ruleText.starts_with('!')) ruleText.erase(0, 1);
        EXPECT_EQ(a->text().toStdString(), ruleText.empty() ? std::string(row.text) : ruleText);
        // Build > Build holds F7, the Build popup's key, while the main menu's Build menu stands.
        EXPECT_EQ(a->shortcut(), platform::ui::KeySequenceOf(row.id == nwb::res::ID_BUILD_BUILD ? "F7" : row.accel));
        // The window itself answers Help > About.
        // Commands route to the active editor before the frame.
        auto editor = window.Documents().QueryCommand(row.id);
        bool enabled = row.id == nwb::res::ID_APP_ABOUT ||
                       (editor ? editor->enabled : window.Frame().QueryCommand(row.id).enabled);
        EXPECT_EQ(a->isEnabled(), enabled);
        // The Debug Windows popup holds the window commands of the session's View resource only.
        if (*row.menu && std::string(row.menu).rfind(nwb::res::kDebugWindowsMenuPath, 0) != 0) {
            auto* menu = window.Commands().Menu(row.menu);
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(menu->actions().contains(a));
        }
    }
    // No session: the View menu has no Debug Windows popup.
    QMenu* debugWindows = window.Commands().Menu(nwb::res::kDebugWindowsMenuPath);
    ASSERT_NE(debugWindows, nullptr);
    EXPECT_TRUE(debugWindows->actions().isEmpty());
    EXPECT_FALSE(debugWindows->menuAction()->isVisible());
    // The top-level menus in their order.
    QStringList titles;
    for (QAction* m : window.menuBar()->actions()) titles << m->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Project", "&Build", "&Debug", "&Tools", "&OTP",
                                   "&Window", "&Help"}));
}

// What a keyboard user and a screen reader meet in the menus: texts without a
// tab and key (the menu shows the action's own shortcut), one mnemonic letter
// per item at each menu level, and every accelerator bound to a key Qt knows,
// none shared (a shared one would fire neither action).
TEST_F(MainWindowTest, MenuTextsMnemonicsAndAccelerators) {
    std::map<QString, QString> shortcuts;
    for (const auto& row : nwb::res::CommandTable()) {
        SCOPED_TRACE(row.id);
        QAction* a = window.Commands().Action(row.id);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text().contains('\t')) << a->text().toStdString();
        if (!*row.accel) continue;
        const QString key = a->shortcut().toString(QKeySequence::PortableText);
        EXPECT_FALSE(key.isEmpty()) << row.accel;
        EXPECT_TRUE(shortcuts.emplace(key, a->objectName()).second) << key.toStdString() << " twice";
    }
    // The accelerators of the command tables, Stop Build's Ctrl+Break and Stop Running's Break on
    // the key Qt calls Pause.
    const std::pair<unsigned, const char*> keys[] = {
        {32792, "Ctrl+F7"}, {32915, "F7"},        {32894, "Ctrl+Pause"}, {32794, "Alt+F7"},     {32840, "F5"},
        {32841, "Pause"},
        {32842, "F11"},     {32855, "Shift+F11"}, {32856, "F12"},        {32857, "Ctrl+F10"},   {32808, "Ctrl+B"},
        {32993, "Ctrl+Alt+R"}, {33024, "Ctrl+Alt+P"}, {32999, "Ctrl+Alt+T"}, {32809, "Alt+3"}, {57603, "Ctrl+S"},
        {57607, "Ctrl+P"},  {57635, "Ctrl+X"},    {57634, "Ctrl+C"},     {57637, "Ctrl+V"},
    };
    for (auto [id, key] : keys)
        EXPECT_EQ(window.Commands().Action(id)->shortcut().toString(QKeySequence::PortableText), key) << id;

    // Each menu level: the menu bar and every popup under it.
    std::vector<std::pair<QString, QList<QAction*>>> levels{{"menu bar", window.menuBar()->actions()}};
    for (QMenu* m : window.findChildren<QMenu*>()) levels.push_back({m->objectName(), m->actions()});
    int checkedLevels = 0;
    for (const auto& [name, actions] : levels) {
        std::map<QChar, QString> taken;
        for (QAction* a : actions) {
            const QString text = a->text();
            const qsizetype amp = text.indexOf('&');
            if (a->isSeparator() || amp < 0 || amp + 1 >= text.size()) continue;
            const QChar letter = text[amp + 1].toLower();
            auto [it, fresh] = taken.emplace(letter, text);
            EXPECT_TRUE(fresh) << name.toStdString() << ": " << text.toStdString() << " and "
                               << it->second.toStdString() << " share " << QString(letter).toStdString();
        }
        ++checkedLevels;
    }
    EXPECT_GT(checkedLevels, 10);
}

TEST_F(MainWindowTest, OtpMenuOnlyWithTheSheetAndTheToolsItemsText) {
    QMenu* otp = window.Commands().Menu("&OTP");
    ASSERT_NE(otp, nullptr);
    EXPECT_FALSE(otp->menuAction()->isVisible());
    EXPECT_EQ(window.GetOtpMenuState(), 0);
    window.Commands().UpdateAll();
    // The enabling handler names the item; without a connection it stays disabled.
    QAction* options = window.Commands().Action(nwb::res::ID_OTP_OPTIONS);
    EXPECT_EQ(options->text(), "&OTP...");
    EXPECT_FALSE(options->isEnabled());
    window.InsertOtpMenu();
    EXPECT_EQ(window.GetOtpMenuState(), -1);  // shown without a sheet: an activation removes it
    window.RemoveOtpMenu();
    // Emulator Configuration waits for a project; the connection pane's click too.
    EXPECT_FALSE(window.Commands().Action(nwb::res::ID_PROJECT_EMULATOR_CONFIGURATION)->isEnabled());
    auto* pane = window.findChild<QLabel*>(QString::number(nwb::res::ID_INDICATOR_CONNECTION));
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane, Qt::LeftButton);
    Settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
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

// Every pane, toolbar button and status-bar pane is named for a screen
// reader, with each of the six output panes in front in turn; each pane
// exposes its text.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    window.Frame().OnCommand(nwb::res::ID_SHOW_TOOL_PANE);
    window.Frame().OnCommand(nwb::res::ID_SHOW_RAW_COMMAND);
    // The status bar's progress bar too, which shows while a transfer runs.
    window.BeginProgress("Downloading", 0, 100);
    Settle();
    ASSERT_EQ(Tabs()->count(), 6);
    for (int tab = 0; tab < Tabs()->count(); ++tab) {
        SCOPED_TRACE(Tabs()->tabText(tab).toStdString());
        Tabs()->setCurrentIndex(tab);
        Settle();
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(Tabs()->currentWidget());
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->text(QAccessible::Name), Tabs()->tabText(tab));
        EXPECT_NE(pane->textInterface(), nullptr);
        EXPECT_EQ(a11ytest::UnnamedControls(&window), std::vector<std::string>{});
    }
    // The walk saw the window: menus, four toolbars' buttons, panes, status panes.
    EXPECT_GT(a11ytest::CountControls(QAccessible::queryAccessibleInterface(&window)), 60);
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator()) {
                QAccessibleInterface* button = QAccessible::queryAccessibleInterface(bar->widgetForAction(a));
                ASSERT_NE(button, nullptr);
                // The command's text names the button, whatever its picture.
                EXPECT_EQ(button->text(QAccessible::Name), a->iconText()) << a->objectName().toStdString();
            }
}

// Toolbar pictures: the icon theme that tools/deps.sh installs names each
// command's picture; without any theme the letter tiles stand in.
TEST_F(MainWindowTest, ToolbarIconsFromTheThemeAndTheirFallback) {
    int themed = 0;
    for (const auto& bar : nwb::res::DefaultToolbars())
        for (unsigned id : bar.buttons) {
            if (!id) continue;
            SCOPED_TRACE(id);
            const QIcon icon = window.Commands().Action(id)->icon();
            EXPECT_FALSE(icon.isNull());
            // Made when first drawn, the picture is the one made at once, in every mode.
            const QIcon now = nwb::qt::CommandIcon(id);
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                for (qreal scale : {1.0, 2.0})
                    EXPECT_EQ(icon.pixmap(QSize(20, 20), scale, mode).toImage(), now.pixmap(QSize(20, 20), scale, mode).toImage())
                        << mode << " " << scale;
            if (const char* name = nwb::qt::CommandIconName(id)) {
                EXPECT_EQ(icon.name(), name);
                ++themed;
            }
        }
    EXPECT_GT(themed, 25);
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({QString::fromStdString(scratch.path().string())});
    const QIcon tile = nwb::qt::CommandIcon(nwb::res::ID_FILE_NEW);
    QIcon::setThemeSearchPaths(paths);
    EXPECT_FALSE(tile.isNull());
    EXPECT_TRUE(tile.name().isEmpty());
    EXPECT_EQ(nwb::qt::CommandIcon(nwb::res::ID_FILE_NEW).name(), "document-new");
}

// A bare X session's platform theme names "hicolor" as the theme and as its
// fallback: hicolor has none of the commands' pictures, breeze answers for it.
TEST(MainWindowIconTheme, UnderAHicolorPlatformThemeTheToolbarsCarryBreezePictures) {
    const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
    QIcon::setThemeName("hicolor");
    QIcon::setFallbackThemeName("hicolor");
    ScratchFolder scratch("nwb-hicolor-");
    shelltest::ScriptedUi ui;
    platform::ProfileStore profile((scratch.path() / "nwb.ini").string());
    std::map<unsigned, QImage> shown;
    {
        MainWindow window(ui, profile, NV_PROGRAM_FOLDER);
        ASSERT_EQ(window.Create(), nwb::CMainFrame::kCreateOk);
        window.resize(1100, 720);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(QIcon::themeName(), "hicolor");
        SaveScreenshot(window.Commands().Toolbar(nwb::res::IDW_FILE_BAR), "toolbar_file_hicolor");
        SaveScreenshot(window.Commands().Toolbar(nwb::res::IDW_DEBUG_BAR), "toolbar_debug_hicolor");
        for (const auto& bar : nwb::res::DefaultToolbars())
            for (unsigned id : bar.buttons)
                if (id && nwb::qt::CommandIconName(id))
                    shown[id] = window.Commands().Action(id)->icon().pixmap(QSize(20, 20)).toImage();
    }
    // What breeze itself draws for each name, asked with breeze as the theme.
    QIcon::setThemeName("breeze");
    int breeze = 0;
    for (const auto& [id, image] : shown) {
        const QIcon own = QIcon::fromTheme(QString::fromLatin1(nwb::qt::CommandIconName(id)));
        if (own.isNull()) continue;  // not in breeze: another theme or the tile answers
        ++breeze;
        EXPECT_EQ(image, own.pixmap(QSize(20, 20)).toImage()) << id << " " << nwb::qt::CommandIconName(id);
    }
    EXPECT_GT(breeze, 25);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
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
