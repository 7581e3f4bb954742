/*
 * Drives the project tree of the IDE with real mouse and key events and compares what the widget
 * shows with what the model behind it holds. One fixture puts a workspace widget on a hand-filled
 * viewer bar and records its callbacks; the other builds a whole main window in a scratch folder,
 * where projects are written, changed, saved and opened again. Dialogs and menus are answered by
 * callbacks registered with WhenShown before the event that opens them. Input is mostly followed
 * by Settle before the tree is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "../project_frame.h"
#include "common/screenshot.h"
#include "common/typed_text.h"
#include "ide/debug/common_debugger.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/project_workspace.h"
#include "modal_helper.h"
#include "common/gui_events.h"

namespace {

using nwb::NrProjectViewerBar;
using nwb::TreeHit;
using nwb::qt::FileTreeWidget;
using nwb::qt::ProjectWorkspace;

// Searches all levels for the whole displayed text, so a caller passes what the row shows and not
// the name given to the model: "_tick" is found as "tick". With several equal rows the first match
// is returned, with none null.
QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text) {
    auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// A point on the item's label (past its picture).
QPoint LabelPoint(QTreeWidget* tree, QTreeWidgetItem* item) {
    // The rectangle is in viewport coordinates, so the point must be used on tree->viewport(). It
    // is empty for a row inside a closed folder, which must be expanded first. With a left edge at
    // 40 and icons 16 wide, x becomes 40 + 16 + 10 = 66.
    QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + tree->iconSize().width() + 10, r.center().y());
}

// Holds the bar, the widget built on it and one record per callback, so a test can check both the
// tree and what was reported to the outside.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bar is filled before the widget exists, so the tree has to pick up content that is
        // already there.
        bar.ShowProject("demo", true);
        bar.SetSourceFiles({"a.c", "b.c", "c.c", "d.c"});
        bar.SetDependencies({"x.h"});
        bar.SetWebFiles({"index.htm"});
        FileTreeWidget::Handlers h;
        // The handlers only record into the fixture's members. A double-click or Delete is
        // therefore checked by its report, without an application that acts on it.
        h.doubleClick = [this](TreeHit where) { doubleClicks.push_back(where); };
        h.deleteKey = [this] { ++deletes; };
        h.contextCommand = [this](unsigned id) { commands.push_back(id); };
        workspace = std::make_unique<ProjectWorkspace>(
            bar, h, [this](const std::string& file, const std::string& fn) { opened.push_back(file + ":" + fn); });
        workspace->resize(240, 380);
        workspace->show();
        // Clicks are aimed at item rectangles, which need a window that is shown and laid out. A
        // failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        tree = workspace->findChild<QTreeWidget*>("59394");
        ASSERT_NE(tree, nullptr);
    }
    // Destroys the widget while the bar and the vectors its handlers write to still exist. Left to
    // the destructors, the vectors declared after it would go first.
    void TearDown() override { workspace.reset(); }

    // A missing item ends only this helper, not the calling test, because the assertion just
    // returns from Click. The test then goes on to its own expectations.
    void Click(const char* text, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = Find(tree, text);
        ASSERT_NE(item, nullptr) << text;
        QTest::mouseClick(tree->viewport(), button, mods, LabelPoint(tree, item));
        Settle();
    }
    // Reads the selection as painted: a row counts as marked when it has a background brush. The
    // iterator walks the tree from top to bottom, so the expected lists must be in row order.
    QStringList Marked() {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->background(0).style() != Qt::NoBrush) out << (*it)->text(0);
        return out;
    }
    // Walks the model itself: kNoItem as argument starts at the first item and as result ends the
    // loop. The set drops order and merges equal texts, so this compares which names are selected,
    // not where they stand.
    std::set<std::string> ModelSelection() {
        std::set<std::string> out;
        auto& v = bar.GetFileView();
        for (auto h = v.GetNextItem(nwb::kNoItem); h != nwb::kNoItem; h = v.GetNextItem(h))
            if (v.IsItemSelected(h)) out.insert(v.GetItemText(h));
        return out;
    }

    NrProjectViewerBar bar;
    std::unique_ptr<ProjectWorkspace> workspace;
    QTreeWidget* tree = nullptr;
    std::vector<TreeHit> doubleClicks;
    int deletes = 0;
    std::vector<unsigned> commands;
    std::vector<std::string> opened;
};

// Follows one selection through clicks and keys. Each step starts from the anchor and focus the
// step before it left, so the steps can't be reordered.
TEST_F(WorkspaceTest, TreeMirrorsTheModelAndClicksSelectThroughIt) {
    EXPECT_EQ(workspace->count(), 1);
    EXPECT_EQ(workspace->tabText(0), "FileView");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "demo");
    QStringList folders;
    for (int i = 0; i < root->childCount(); ++i) folders << root->child(i)->text(0);
    EXPECT_EQ(folders, (QStringList{"Source Files", "Dependencies", "Web Files"}));
    EXPECT_TRUE(Find(tree, "Source Files")->isExpanded());
    EXPECT_FALSE(Find(tree, "a.c")->icon(0).isNull());

    Click("a.c");
    // The plain click set the anchor on a.c, so Shift takes the whole range to d.c, including b.c
    // and c.c, which were never clicked.
    Click("d.c", Qt::ShiftModifier);
    EXPECT_EQ(ModelSelection(), (std::set<std::string>{"a.c", "b.c", "c.c", "d.c"}));
    EXPECT_EQ(Marked(), (QStringList{"a.c", "b.c", "c.c", "d.c"}));
    // Ctrl toggles the one row: b.c loses its mark but still becomes the current item, so focus
    // and selection now differ.
    Click("b.c", Qt::ControlModifier);
    EXPECT_EQ(Marked(), (QStringList{"a.c", "c.c", "d.c"}));
    EXPECT_EQ(tree->currentItem()->text(0), "b.c");
    // The toolkit's own selection stays empty: the marks are the model's.
    EXPECT_TRUE(tree->selectedItems().isEmpty());
    SaveScreenshot(workspace.get(), "project_workspace_selection");

    // Keys: Ctrl+Down moves only the focus, Shift+Down extends from the anchor.
    Click("a.c");
    QTest::keyClick(tree, Qt::Key_Down, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Marked(), (QStringList{"a.c"}));
    EXPECT_EQ(tree->currentItem()->text(0), "b.c");
    // The focus stands on b.c and the anchor still on a.c. The key moves the focus to c.c, and the
    // range becomes a.c to c.c.
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(Marked(), (QStringList{"a.c", "b.c", "c.c"}));
    // Without a modifier the focus goes from c.c to d.c and the old range is dropped.
    QTest::keyClick(tree, Qt::Key_Down);
    Settle();
    EXPECT_EQ(Marked(), (QStringList{"d.c"}));
    // A typed letter jumps to the next item starting with it.
    QTest::keyClick(tree, Qt::Key_I);
    Settle();
    EXPECT_EQ(Marked(), (QStringList{"index.htm"}));
}

TEST_F(WorkspaceTest, ButtonsDoubleClicksAndDelete) {
    // The expand button closes the folder; the closed picture follows.
    QTreeWidgetItem* deps = Find(tree, "Dependencies");
    QRect r = tree->visualItemRect(deps);
    // The expand button lies in the indentation left of the item's rectangle, so the click goes
    // half an indentation before it. With a left edge of 40 and an indentation of 20 that is x =
    // 30.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    Settle();
    EXPECT_FALSE(deps->isExpanded());
    EXPECT_EQ(bar.GetFileView().GetItemImage(bar.GetFileView().GetDependenciesItem()), nwb::kImgFolderClosed);
    // A double-click on a folder's label opens it again and reports the click.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, LabelPoint(tree, deps));
    Settle();
    EXPECT_TRUE(deps->isExpanded());
    // Must be fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(doubleClicks.empty());
    EXPECT_EQ(doubleClicks.back(), TreeHit::OnItemLabel);

    Click("c.c");
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    EXPECT_TRUE(bar.FileViewHasFocus());
}

TEST_F(WorkspaceTest, ContextMenuOffersTheBarsCommands) {
    struct Case {
        const char* item;
        QStringList entries;
        unsigned chosen;
    };
    // Each case gives the row, the menu texts in order without separators but with their & marks,
    // and the command to pick.
    const Case cases[] = {
        {"b.c", {"&Remove File(s) from Project"}, NrProjectViewerBar::ID_VIEWER_REMOVE_FILES},
        {"Source Files", {"&Add New File to Project", "&Add File(s) to Project"}, NrProjectViewerBar::ID_VIEWER_ADD_FILES},
        {"demo", {"&Add New File to Project", "&Add File(s) to Project"}, NrProjectViewerBar::ID_VIEWER_ADD_NEW_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The fixture's list outlives a loop pass, so without this the second case would also see
        // the first one's command.
        commands.clear();
        Click(c.item, {}, Qt::RightButton);
        EXPECT_EQ(tree->currentItem()->text(0), c.item);
        QStringList entries;
        // Registered before the event is sent, and its results are compared right after sendEvent
        // returns, so the menu must have been shown and answered within that call.
        WhenShown<QMenu>(
            [&](QMenu* menu) {
                for (QAction* a : menu->actions())
                    if (!a->isSeparator()) entries << a->text();
                // An action carries its command id in decimal as its object name, which makes the
                // choice independent of the menu text.
                for (QAction* a : menu->actions())
                    if (a->objectName() == QString::number(c.chosen)) a->trigger();
                // Closes the menu even when no action had the wanted id; the test then fails on
                // the empty command list.
                menu->close();
            },
            true);
        // QTest's mouse click delivers press and release straight to the widget and no context
        // menu event, so that event is built here, with the same point in viewport and in screen
        // coordinates.
        QContextMenuEvent e(QContextMenuEvent::Mouse, LabelPoint(tree, Find(tree, c.item)),
                            tree->viewport()->mapToGlobal(LabelPoint(tree, Find(tree, c.item))));
        QApplication::sendEvent(tree->viewport(), &e);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(commands, std::vector<unsigned>{c.chosen});
    }
    // A dependency offers nothing: no menu at all.
    Click("x.h", {}, Qt::RightButton);
    EXPECT_TRUE(bar.GetContextMenu().empty());
}

TEST_F(WorkspaceTest, FunctionTabComesAndGoesWithDebugging) {
    bar.GetFuncView().FillTree({{"main.c", {"_main", "_tick"}}, {"util.c", {"_crc"}}});
    bar.AddFunctionTab();
    ASSERT_EQ(workspace->count(), 2);
    EXPECT_EQ(workspace->tabText(1), "FunctionView");
    // The function tree must be on the visible page and expanded before its rows have rectangles
    // to click on.
    workspace->setCurrentIndex(1);
    auto* funcs = workspace->findChild<QTreeWidget*>("101");
    ASSERT_NE(funcs, nullptr);
    ASSERT_EQ(funcs->topLevelItemCount(), 2);
    funcs->expandAll();
    Settle();
    QTreeWidgetItem* tick = Find(funcs, "tick");
    ASSERT_NE(tick, nullptr);
    QTest::mouseClick(funcs->viewport(), Qt::LeftButton, {}, LabelPoint(funcs, tick));
    QTest::mouseDClick(funcs->viewport(), Qt::LeftButton, {}, LabelPoint(funcs, tick));
    Settle();
    SaveScreenshot(workspace.get(), "project_workspace_functions");
    QTest::mouseDClick(funcs->viewport(), Qt::LeftButton, {}, LabelPoint(funcs, Find(funcs, "util.c")));
    // Function names lose their leading underscore in the report as well: "_tick" of main.c
    // arrives as "main.c:tick". A file row passes an empty function name, which leaves "util.c:".
    EXPECT_EQ(opened, (std::vector<std::string>{"main.c:tick", "util.c:"}));
    bar.RemoveFunctionTab();
    EXPECT_EQ(workspace->count(), 1);
    EXPECT_EQ(workspace->tabText(0), "FileView");
}

// The main window with a project of the shipped database: the tree shows its
// sources, the Delete key in the tree removes the selected ones, and the
// saved project keeps the removal.
class WindowProjectTest : public ::testing::Test {
protected:
    // Both folder strings end in a slash because file names are appended to them directly. The
    // device database is copied in before the window is created with that folder.
    WindowProjectTest()
        : scratch("nwb-window-project-"),
          program(scratch.path().string() + "/prog/"),
          projects(scratch.path().string() + "/p/"),
          profile(scratch.path().string() + "/profile.ini") {
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(projects);
        std::filesystem::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
        window = std::make_unique<nwb::qt::MainWindow>(ui, profile, program);
    }
    void SetUp() override {
        ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
        window->resize(1000, 640);
        window->show();
        window->activateWindow();
        // The window must be active, not just visible, because the tests move the keyboard focus
        // between its panes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        tree = window->findChild<QTreeWidget*>("59394");
        ASSERT_NE(tree, nullptr);
    }
    // Strips any folder part, so the result is the bare file names in tree order. A missing
    // "Source Files" folder gives the same empty list as an empty one.
    QStringList Sources() {
        QStringList out;
        QTreeWidgetItem* folder = Find(tree, "Source Files");
        for (int i = 0; folder && i < folder->childCount(); ++i)
            out << QString::fromStdString(std::filesystem::path(folder->child(i)->text(0).toStdString()).filename());
        return out;
    }
    // Matches the end of the text, so a row showing a path is found too. The first match wins:
    // "main.s" would also hit a row "domain.s", so names within a test must not end in one
    // another.
    QTreeWidgetItem* Source(const char* name) {
        QTreeWidgetItem* folder = Find(tree, "Source Files");
        for (int i = 0; folder && i < folder->childCount(); ++i)
            if (folder->child(i)->text(0).endsWith(name)) return folder->child(i);
        return nullptr;
    }

    // Members are built in this order and destroyed in reverse: the paths need the scratch folder,
    // and the window goes before the profile, the scripted ui and the folder it was given.
    ScratchFolder scratch;
    std::string program, projects;
    shelltest::ScriptedUi ui;
    platform::ProfileStore profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
    QTreeWidget* tree = nullptr;
};

TEST_F(WindowProjectTest, OpenDeleteSaveAndOpenAgain) {
    const std::string path =
        shelltest::WriteTestWorkspace(ui, program, projects, "demo", {"main.s", "util.s", "table.s"});
    ASSERT_TRUE(window->Frame().OpenProject(path));
    Settle();
    EXPECT_EQ(Sources(), (QStringList{"main.s", "util.s", "table.s"}));
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).contains("demo"));
    // The root names the project; its tip the whole workspace path.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "demo");
    EXPECT_EQ(tree->topLevelItem(0)->toolTip(0), QString::fromStdString(path));
    SaveScreenshot(window.get(), "main_window_project");

    // Delete in the tree removes the selected files; elsewhere it does nothing.
    ASSERT_NE(Source("main.s"), nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, LabelPoint(tree, Source("main.s")));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, LabelPoint(tree, Source("table.s")));
    // The two selected rows stay selected while the focus moves away, so the key has something to
    // remove if it wrongly reached the tree.
    window->Output().setFocus();
    Settle();
    QTest::keyClick(&window->Output(), Qt::Key_Delete);
    EXPECT_EQ(Sources().size(), 3);
    tree->setFocus();
    Settle();
    QTest::keyClick(tree, Qt::Key_Delete);
    Settle();
    EXPECT_EQ(Sources(), QStringList{"util.s"});
    SaveScreenshot(window.get(), "main_window_project_deleted");

    ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
    ASSERT_TRUE(window->Frame().ProjectCommands().CloseProject());
    Settle();
    // Closing leaves a single root with a placeholder text, not an empty tree. Seeing it shows
    // that the list read later comes from the reopened file.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "No Project Open");
    ASSERT_TRUE(window->Frame().OpenProject(path));
    Settle();
    EXPECT_EQ(Sources(), QStringList{"util.s"});
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
}


// A double-click in the function view opens through the application's open:
// a file as it is; a function only where the debug target knows its line
// (there is no target here, so nothing opens).
TEST_F(WindowProjectTest, FunctionViewOpensThroughTheApplication) {
    ASSERT_TRUE(window->Frame().OpenProject(
        shelltest::WriteTestWorkspace(ui, program, projects, "demo", {"main.s"})));
    std::vector<std::string> opened;
    window->SetDocumentOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    window->ProjectViewer().GetFuncView().FillTree({{"main.s", {"_start"}}});
    window->ProjectViewer().AddFunctionTab();
    window->Workspace().setCurrentIndex(1);
    auto* funcs = window->findChild<QTreeWidget*>("101");
    ASSERT_NE(funcs, nullptr);
    funcs->expandAll();
    Settle();
    QTest::mouseClick(funcs->viewport(), Qt::LeftButton, {}, LabelPoint(funcs, Find(funcs, "start")));
    QTest::mouseDClick(funcs->viewport(), Qt::LeftButton, {}, LabelPoint(funcs, Find(funcs, "start")));
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(funcs->viewport(), Qt::LeftButton, {}, LabelPoint(funcs, Find(funcs, "main.s")));
    QTest::mouseDClick(funcs->viewport(), Qt::LeftButton, {}, LabelPoint(funcs, Find(funcs, "main.s")));
    // The row shows only "main.s", yet the opener receives the full path in the project's folder.
    EXPECT_EQ(opened, std::vector<std::string>{projects + "main.s"});
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    window->ProjectViewer().RemoveFunctionTab();
}

// New Project for OrvoNB with the simulator, through the dialogs as a user
// fills them; then a source added through the tree's context menu and the
// add-files dialog; the saved workspace opens again with it.
TEST_F(WindowProjectTest, NewProjectThroughTheDialogsThenAddAFile) {
    const std::string workspace = projects + "demo.nws";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the dialog picks it.
    std::ofstream(projects + "counter.s") << "; counter\n        nop\n";
    QString title;
    WhenShown<QDialog>([&](QDialog* d) {
        title = d->windowTitle();
        ChooseInComboBox(d, "1056", "OrvoN");
        ChooseInComboBox(d, "1057", "OrvoNB");
        ChooseInComboBox(d, "1200", "OrvoN Simulator");
        d->findChild<QLineEdit*>("1058")->setText(QString::fromStdString(workspace));
        d->resize(d->sizeHint());
        Settle();
        SaveScreenshot(d, "main_window_new_project");
        d->findChild<QAbstractButton*>("1")->click();
    });
    window->Commands().Action(nwb::res::ID_FILE_NEW_PROJECT)->trigger();
    Settle();
    // The title is set inside the callback, so an empty string here means that the dialog never
    // appeared.
    EXPECT_EQ(title, "New Project");
    ASSERT_TRUE(window->Frame().IsProjectOpen());
    EXPECT_EQ(window->Frame().GetProject().GetTarget().chipId, "OrvoNB");
    EXPECT_EQ(window->Frame().GetProject().GetEmulatorName(), "OrvoN Simulator");
    EXPECT_TRUE(Sources().isEmpty());

    // Right button on "Source Files", then "&Add File(s) to Project".
    QTreeWidgetItem* folder = Find(tree, "Source Files");
    ASSERT_NE(folder, nullptr);
    tree->setFocus();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, LabelPoint(tree, folder));
    WhenShown<QMenu>(
        [](QMenu* menu) {
            for (QAction* a : menu->actions())
                if (a->objectName() == QString::number(NrProjectViewerBar::ID_VIEWER_ADD_FILES)) a->trigger();
            menu->close();
        },
        true);
    QString okText;
    // Set up before the context menu is opened, because the command chosen there brings up this
    // dialog.
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        okText = d->labelText(QFileDialog::Accept);
        ChooseInFileDialog(d, QString::fromStdString(projects + "counter.s"));
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, LabelPoint(tree, folder), tree->viewport()->mapToGlobal(LabelPoint(tree, folder)));
    QApplication::sendEvent(tree->viewport(), &e);
    // The command was posted: let it run.
    QTest::qWait(100);
    Settle();
    EXPECT_EQ(okText, "Add");
    EXPECT_EQ(Sources(), QStringList{"counter.s"});
    SaveScreenshot(window.get(), "main_window_new_project_added");

    ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
    ASSERT_TRUE(window->Frame().ProjectCommands().CloseProject());
    ASSERT_TRUE(window->Frame().OpenProject(workspace));
    Settle();
    EXPECT_EQ(Sources(), QStringList{"counter.s"});
}

// New Project with the keyboard only: the path typed into the field that has
// the focus when the dialog opens, Tab until OK, Enter; the project is created.
TEST_F(WindowProjectTest, NewProjectWithKeysOnly) {
    const std::string workspace = projects + "keys.nws";
    QString focusAtOpen;
    bool reachedOk = false;
    WhenShown<QDialog>([&](QDialog* d) {
        // Whatever fails below, the dialog must not stay up and hang the test.
        struct Close {
            QDialog* d;
            // Runs on each way out of the callback, including the early return of a failed
            // assertion. After a successful Enter the dialog is already hidden and is left as
            // accepted.
            ~Close() {
                if (d->isVisible()) d->reject();
            }
        } close{d};
        (void)QTest::qWaitForWindowActive(d);
        // On a loaded machine the focus may arrive after the activation.
        for (int i = 0; i < 500 && !d->focusWidget(); ++i) QTest::qWait(10);
        QWidget* path = d->focusWidget();
        ASSERT_NE(path, nullptr);
        focusAtOpen = path->objectName();
        // Selects whatever the field already holds, so the typed path replaces it instead of being
        // added to it.
        QTest::keyClick(path, Qt::Key_A, Qt::ControlModifier);
        TypeText(path, QString::fromStdString(workspace));
        auto* ok = d->findChild<QPushButton*>("1");
        // Each Tab goes to the widget that has the focus at that moment. The limit of 40 ends the
        // loop when the button can't be reached, and reachedOk then reports it.
        for (int i = 0; i < 40 && d->focusWidget() != ok; ++i) QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        reachedOk = d->focusWidget() == ok;
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    window->Commands().Action(nwb::res::ID_FILE_NEW_PROJECT)->trigger();
    Settle();
    EXPECT_EQ(focusAtOpen, "1058");
    EXPECT_TRUE(reachedOk);
    ASSERT_TRUE(window->Frame().IsProjectOpen());
    EXPECT_EQ(window->Frame().GetProject().GetWorkspacePath(), workspace);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
}

}  // namespace
