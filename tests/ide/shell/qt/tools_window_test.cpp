// Tools > Options with its pages and "Syntax Coloring", Edit > Find in Files
// with its dialog, Tools > Customize, the help commands and Help buttons, New
// Window and the READ pane, offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "common/required.h"
#include "own_program_folder.h"
#include "../fakes.h"
#include "common/accessible_names.h"
#include "common/file_size_limit.h"
#include "common/file_text.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/project/help.h"
#include "ide/project/qt/initial_settings_dialogs.h"
#include "ide/res/commands.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/qt/customize_dialog.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/file_types_page.h"
#include "ide/shell/qt/find_in_files_dialog.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/options_sheet.h"
#include "ide/shell/qt/output_panes.h"
#include "platform/ui/text_pane.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/tools_commands.h"
#include "modal_helper.h"
#include "../project_frame.h"

// A namespace of its own: the widget tests are compiled as one unit.
namespace toolswindow {

namespace fs = std::filesystem;
namespace res = nwb::res;
using nwb::qt::NrOptionsSheet;

// Finds a control by widget type and object name; the dialogs carry their control ids as names, in
// digits. The type narrows the search as well as the name. The pointer goes through Required with
// a label holding the id, and callers use the result with no null check of their own.
template <class W>
W* Child(QWidget* parent, const char* id) {
    return &testreq::Required(parent->findChild<W*>(id), std::string("control ") + id);
}

// Runs five rounds of pending events, since handling one event can post others, such as a layout
// request followed by a paint. It does not wait for a timer or a worker thread, so a test that
// starts a search waits for the worker first and settles afterwards.
void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Collects the controls without an accessible name and reports the first of them with the page it
// is on. The check is non-fatal, so the calling test goes on.
void ExpectAllNamed(QWidget* w, const char* what) {
    const auto unnamed = a11ytest::UnnamedControls(w);
    EXPECT_TRUE(unnamed.empty()) << what << ": " << (unnamed.empty() ? "" : unnamed.front());
}

// Stands in for the folder chooser: it notes the folder each request starts in and answers with
// whatever the test put in the answer field. Left unset, that field answers that no folder was
// chosen.
class FolderDialogs : public shelltest::ScriptedShellDialogs {
public:
    std::optional<std::string> BrowseFolder(const nwb::FolderRequest& request) override {
        asked.push_back(request.initialFolder);
        return folder;
    }
    std::vector<std::string> asked;
    std::optional<std::string> folder;
};

// Fixture for dialogs opened without a main window. Each test gets a profile of its own in a
// scratch folder, filled with the editor defaults that the first checks of the Options test rely
// on.
class ToolsDialogsTest : public ::testing::Test {
protected:
    ToolsDialogsTest() : scratch("nwb-tools-qt-"), profile((scratch.path() / "nwb.ini").string()) {
        nwb::WriteEditorDefaults(profile);
        // These two are static and outlive any page object, so a selection left by one test would
        // otherwise decide where the next test's File Types page opens.
        nwb::NrFileTypesPageState::s_folder = 0;
        nwb::NrFileTypesPageState::s_group = 0;
    }
    // Declared before the profile because the profile's path is built from it, and members are
    // constructed in declaration order.
    ScratchFolder scratch;
    platform::ProfileStore profile;
    shelltest::ScriptedUi ui;
};

// Walks one sheet through its three pages and back, with refused input on the way, and reads the
// profile and the groups only at the end. Edits made on one page therefore have to survive the
// page changes that follow.
TEST_F(ToolsDialogsTest, OptionsPagesApplyButtonFontAndOk) {
    nwb::NrFileTypeGroups groups;
    groups.Group(nwb::kWebGroup) = {{"Web Pages", "*.htm;*.html"}};
    nwb::SettingsWriteFailures failures;
    NrOptionsSheet sheet(ui, profile, failures);
    sheet.SetFileTypeGroups(groups);
    sheet.resize(520, 380);
    sheet.show();
    Settle();
    EXPECT_EQ(sheet.windowTitle(), "Options");
    QTabBar* tabs = sheet.Tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Editor");
    EXPECT_EQ(tabs->tabText(1), "Workspace");
    EXPECT_EQ(tabs->tabText(2), "File Types");
    // A fresh profile: the ASM kind, tab size 4, Insert Tabs, ".h" files as C.
    EXPECT_EQ(Child<QComboBox>(&sheet, "1125")->currentText(), "ASM Files");
    EXPECT_EQ(Child<QLineEdit>(&sheet, "1002")->text(), "4");
    EXPECT_TRUE(Child<QRadioButton>(&sheet, "1185")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&sheet, "1245")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&sheet, "1154")->isChecked());
    EXPECT_EQ(sheet.ApplyButton()->objectName(), "12321");
    // The Apply button follows the path through the pages: hidden on Editor, visible on Workspace,
    // left visible on File Types, and hidden again on the return to Editor.
    EXPECT_FALSE(sheet.ApplyButton()->isVisible());
    ExpectAllNamed(&sheet, "Editor page");
    SaveScreenshot(&sheet, "options_editor");

    // A bold font through the font dialog; C kind's tab size typed, kinds switched.
    ui.fonts.push_back(nwb::FontChoice{"Mono", 11, 700, false});
    // The scripted font was queued before this click, because the font dialog is asked for its
    // answer while the click is being handled.
    QTest::mouseClick(Child<QPushButton>(&sheet, "1243"), Qt::LeftButton);
    ASSERT_EQ(ui.fontRequests.size(), 1u);
    // The request carries the font the page held until then, so the dialog starts from the current
    // choice.
    EXPECT_EQ(ui.fontRequests[0], (nwb::FontChoice{"Courier New", 9, 400, false}));
    // Index 1 is the C kind and index 0 the assembly kind. The page has one tab size field for
    // both, so changing the kind has to put the typed value aside and show the other's: 8 typed
    // for C, 4 on going back to assembly, 8 again on return.
    Child<QComboBox>(&sheet, "1125")->setCurrentIndex(1);
    QLineEdit* tab = Child<QLineEdit>(&sheet, "1002");
    // Selecting the old text makes the typed digit replace it instead of being added to it.
    tab->selectAll();
    QTest::keyClicks(tab, "8");
    Child<QComboBox>(&sheet, "1125")->setCurrentIndex(0);
    EXPECT_EQ(tab->text(), "4");
    Child<QComboBox>(&sheet, "1125")->setCurrentIndex(1);
    EXPECT_EQ(tab->text(), "8");
    // A tab size out of range keeps the page.
    tab->setText("99");
    // 99 lies outside 1 to 64, so the page change is refused with a message and the Editor page
    // stays active.
    EXPECT_FALSE(sheet.SetActivePage(1));
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "Enter a whole number from 1 to 64.");
    // A valid value again, without which the next page change would be refused as well.
    tab->setText("8");

    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(sheet.ApplyButton()->isVisible());
    ExpectAllNamed(&sheet, "Workspace page");
    SaveScreenshot(&sheet, "options_workspace");
    Child<QCheckBox>(&sheet, "43075")->setChecked(true);
    ASSERT_TRUE(sheet.SetActivePage(2));
    EXPECT_TRUE(sheet.ApplyButton()->isVisible());  // left as it was
    ExpectAllNamed(&sheet, "File Types page");
    SaveScreenshot(&sheet, "options_file_types");

    // Invalid patterns keep the page with the check's message.
    QLineEdit* patterns = Child<QLineEdit>(&sheet, "1003");
    EXPECT_EQ(patterns->text(), "*.htm;*.html");
    // A comma between the patterns is what the check refuses; the same list with semicolons is
    // accepted further down.
    patterns->setText("*.htm,*.html");
    // Emptied so that the count below covers this refusal alone and not the earlier one about the
    // tab size.
    ui.boxes.clear();
    EXPECT_FALSE(sheet.SetActivePage(0));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Types should be seperated by a semicolon, ';'");
    patterns->setText("*.htm;*.html;*.shtml");
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_FALSE(sheet.ApplyButton()->isVisible());

    QTest::mouseClick(sheet.OkButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.result(), NrOptionsSheet::kResultOk);
    // The sheet was opened with show() and not run modally by a command, so the test calls this
    // step itself before it reads the results.
    sheet.OnOK();
    sheet.GetFileTypeGroups(groups);
    EXPECT_EQ(groups.Group(0)[0].patterns, "*.htm;*.html;*.shtml");
    // The font was chosen while the assembly kind was shown, so it belongs in that section: weight
    // 700, with the bold flag set to 1 beside it.
    EXPECT_EQ(profile.GetInt(nwb::kAsmFilesSection, "Font Weight", 0), 700);
    EXPECT_EQ(profile.GetInt(nwb::kAsmFilesSection, "Font Bold", 0), 1);
    EXPECT_EQ(profile.GetInt(nwb::kCFilesSection, "Tab Size", 0), 8);
    EXPECT_EQ(profile.GetInt("Workspace", "Save Workspace", 0), 1);
    EXPECT_EQ(profile.GetInt("Editor", "CurrentTypeFileIndex", -1), 1);  // the C kind was shown last
}

// Loads a colour record, checks the samples, changes the background through a scripted colour
// dialog, and stores the record again.
TEST_F(ToolsDialogsTest, SyntaxColoringPreviewsEachColour) {
    nwb::qt::CChromaDialog dlg(ui);
    nwb::ColourRecord record;
    // A component above 255 keeps its low eight bits: 300 - 256 = 44. The record stored at the end
    // therefore holds 44,0,0 and not the text that was loaded.
    record.keyword = "300,0,0";  // red 44
    record.background = "255,255,224";
    dlg.LoadColours(record);
    dlg.show();
    Settle();
    EXPECT_EQ(dlg.windowTitle(), "Syntax Coloring");
    EXPECT_TRUE(Child<QCheckBox>(&dlg, "32843")->isChecked());
    const char* samples[] = {"32854", "32855", "32856", "32857", "32858"};
    const char* names[] = {"Keywords", "Quotes", "Comments", "Default Text", "Background"};
    for (int i = 0; i < 5; ++i) {
        QLabel* sample = Child<QLabel>(&dlg, samples[i]);
        EXPECT_EQ(sample->accessibleName(), names[i]);
        // The five samples share the background colour and differ in their text colour, which is
        // why one new background has to repaint them all.
        EXPECT_EQ(sample->palette().color(QPalette::Window), QColor(255, 255, 224)) << names[i];
    }
    EXPECT_EQ(Child<QLabel>(&dlg, "32854")->palette().color(QPalette::WindowText), QColor(44, 0, 0));
    EXPECT_EQ(Child<QLabel>(&dlg, "32858")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    ExpectAllNamed(&dlg, "Syntax Coloring");
    SaveScreenshot(&dlg, "syntax_coloring");
    // A new background repaints every sample; Cancel in the colour dialog changes nothing.
    ui.colours = {nwb::Rgb(0, 0, 64), std::nullopt};
    // The two queued answers are used in click order: the first button receives 0,0,64, and the
    // second receives no colour, as from a cancelled dialog, so the keywords stay at 44,0,0.
    QTest::mouseClick(Child<QPushButton>(&dlg, "32853"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&dlg, "32845"), Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(&dlg, "32856")->palette().color(QPalette::Window), QColor(0, 0, 64));
    EXPECT_EQ(Child<QLabel>(&dlg, "32854")->palette().color(QPalette::WindowText), QColor(44, 0, 0));
    Child<QCheckBox>(&dlg, "32843")->setChecked(false);
    QTest::mouseClick(Child<QPushButton>(&dlg, "1"), Qt::LeftButton);
    nwb::ColourRecord out;
    // Stored after OK into a fresh record, so the values checked below come from the dialog and
    // not from the record it was loaded with.
    dlg.StoreColours(out);
    EXPECT_EQ(out.background, "0,0,64");
    EXPECT_EQ(out.keyword, "44,0,0");
    EXPECT_EQ(out.chroma, 0);
}

// Follows one Add command through three names: one that is invalid and keeps the dialog open, one
// that differs from an existing group only in case, and one that is accepted.
TEST_F(ToolsDialogsTest, AddGroupReopensOnACaseDuplicateAndRefusesInvalidNames) {
    nwb::NrFileTypeGroups groups;
    groups.Group(nwb::kWebGroup) = {{"Web Pages", "*.htm"}};
    nwb::qt::NrFileTypesPP page(ui);
    page.SetGroups(groups);
    page.show();
    Settle();
    Child<QLineEdit>(&page, "1003")->setText("*.htm;*.html");
    int shown = 0;
    // A named std::function and not a plain lambda, because the handler has to hand itself to
    // WhenShown again for the second dialog. The counter tells it which showing it is answering.
    std::function<void(QDialog*)> answer = [&](QDialog* d) {
        ++shown;
        auto* name = d->findChild<QLineEdit*>("1377");
        ASSERT_NE(name, nullptr);
        if (shown == 1) {
            EXPECT_EQ(d->windowTitle(), "Add File Group");
            EXPECT_FALSE(d->findChild<QPushButton*>("1")->isEnabled());  // empty name
            ExpectAllNamed(d, "Add File Group");
            SaveScreenshot(d, "add_file_group");
            name->setText("a;b");
            d->accept();  // refused, the dialog stays
            EXPECT_EQ(ui.boxes.back().text, "Invalid group name");
            EXPECT_TRUE(d->isVisible());
            name->setText("web pages");
            // Set up before the dialog is accepted. The duplicate name makes OnAdd open another
            // modal dialog, and without a waiting handler nothing would answer that one.
            WhenShown<QDialog>(answer);
            d->accept();
        } else {
            EXPECT_EQ(name->text(), "web pages");  // shown again with the name
            name->setText("Scripts");
            d->accept();
        }
    };
    // Has to come before OnAdd, which does not return until its dialogs have been answered.
    WhenShown<QDialog>(answer);
    page.OnAdd();
    // Three names but two showings: "a;b" is refused inside the open dialog, while "web pages"
    // closes it and brings up a new one.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(ui.boxes.back().text, "File type 'web pages' is already in the list");
    auto* list = Child<QListWidget>(&page, "1010");
    ASSERT_EQ(list->count(), 2);
    // The new group becomes the current row, so the pattern field now shows its empty list and no
    // longer the patterns typed for the first group.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(Child<QLineEdit>(&page, "1003")->text(), "");
    nwb::NrFileTypeGroups back;
    page.GetGroups(back);
    EXPECT_EQ(back.Group(0)[0].patterns, "*.htm;*.html");  // the typed patterns stayed with their group
}

TEST_F(ToolsDialogsTest, FindInFilesDialogEnablesFindAndChecksTheFolder) {
    // The history runs from oldest to newest, while the list in the dialog shows the newest first:
    // "newer" is item 0 and "older" item 1.
    std::vector<std::string> history{"older", "newer"};
    nwb::FindParameters params{0, 0, 1, "*.s;*.asm;*.c;*.h;*.inc", scratch.path().string(), "newer"};
    nwb::NrFindInFileDlgState state(params, &history);
    FolderDialogs folders;
    nwb::qt::NrFindInFileDlg dlg(state, ui, folders);
    dlg.show();
    Settle();
    EXPECT_EQ(dlg.windowTitle(), "Find In Files");
    auto* what = Child<QComboBox>(&dlg, "1127");
    auto* types = Child<QComboBox>(&dlg, "1126");
    auto* folder = Child<QLineEdit>(&dlg, "1131");
    EXPECT_EQ(what->count(), 2);
    EXPECT_EQ(what->itemText(0), "newer");
    EXPECT_EQ(what->currentText(), "newer");
    EXPECT_EQ(what->itemText(1), "older");
    EXPECT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(2), "*.*");
    EXPECT_EQ(what->lineEdit()->maxLength(), 256);
    EXPECT_EQ(types->lineEdit()->maxLength(), 256);
    EXPECT_EQ(folder->maxLength(), 256);
    EXPECT_TRUE(Child<QCheckBox>(&dlg, "1130")->isChecked());
    EXPECT_TRUE(dlg.FindButton()->isEnabled());
    ExpectAllNamed(&dlg, "Find In Files");
    SaveScreenshot(&dlg, "find_in_files");

    // Find needs both a search text and a folder. Each is emptied in turn while the other is
    // filled, and the button goes grey both times.
    what->setEditText("");
    EXPECT_FALSE(dlg.FindButton()->isEnabled());
    what->setEditText("x");
    folder->clear();
    EXPECT_FALSE(dlg.FindButton()->isEnabled());
    // The answer for the chooser has to be in place before the browse button is clicked.
    folders.folder = "/tmp";
    // The browse button's name is the folder field's id with a suffix. Lookup compares whole
    // names, so neither is found in place of the other.
    QTest::mouseClick(dlg.findChild<QToolButton*>("1131.browse"), Qt::LeftButton);
    EXPECT_EQ(folder->text(), "/tmp");
    EXPECT_TRUE(dlg.FindButton()->isEnabled());

    // A folder that is not there still leaves Find enabled, since the button depends on the field
    // being filled. Whether the folder exists is checked on the click, and a failure keeps the
    // dialog open with its text.
    folder->setText("/no/such/folder");
    QTest::mouseClick(dlg.FindButton(), Qt::LeftButton);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, "The folder  '/no/such/folder' does not exist. ");
    EXPECT_TRUE(dlg.isVisible());
    folder->setText(QString::fromStdString(scratch.path().string()));
    QTest::mouseClick(dlg.FindButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(state.Result().findWhat, "x");
    EXPECT_EQ(state.Result().subfolders, 1);
}

TEST_F(ToolsDialogsTest, HelpButtonsOfTheInitialSettingsDialogsSayThereIsNoHelp) {
    // The database is read from a copy in the scratch folder, so the test works on a file of its
    // own.
    fs::copy_file(NV_SHIPPED_DEVICEDB, scratch.path() / "norvanemcu.nvd");
    nwb::NrMcuDatabase db(ui);
    db.SetPath((scratch.path() / "norvanemcu.nvd").string());
    db.Init();
    nwb::qt::OrvoBTInitialSettingDlg bt(ui, db, "OrvoBTL", false);
    QPushButton* help = bt.findChild<QPushButton*>("9");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "Help");
    // Emptied after the database and the dialog are set up, so that the count below covers the
    // Help click alone.
    ui.boxes.clear();
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, nwb::kHelpFileNotFound);
}

// ---- in the main window ----

class ToolsWindowTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the folder, the profile inside it, the application
    // on that profile, the scripted answers, and last the window, which is given the answers and
    // the profile. Destruction runs the other way, so the window goes before the things it was
    // given.
    ToolsWindowTest()
        : scratch("nwb-tools-window-"), profile((scratch.path() / "nwb.ini").string()), app(profile),
          window(ui, profile, shelltest::OwnProgramFolder(scratch.path() / "program")) {
        app.InitProfile();
        nwb::NrFileTypesPageState::s_folder = 0;
        nwb::NrFileTypesPageState::s_group = 0;
    }
    // The window is created here and not in the constructor because a fatal assertion returns from
    // its function, which a constructor does not allow.
    void SetUp() override {
        ASSERT_EQ(window.Create(), nwb::CMainFrame::kCreateOk);
        window.SetApplication(&app);
        window.resize(1100, 720);
        window.show();
        Settle();
    }
    // Runs a command as its menu entry would. The update comes first because triggering a disabled
    // action does nothing. For a command that opens a modal dialog the call returns after the
    // dialog closes, so its handler has to be set up beforehand.
    void Trigger(unsigned id) {
        window.Commands().UpdateAll();
        QAction* a = window.Commands().Action(id);
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
    }
    // Reads the colour the syntax colouring gives a character, with line and column counted from
    // 0. The colouring is kept in the block's layout and not in the document's character formats.
    // A range covers its start but not its end: start 2 and length 6 match columns 2 to 7. Without
    // a match the returned colour is invalid. A document has to be open.
    QColor ColourAt(int line, int column) {
        nwb::qt::CNrREditView* view = window.Documents().ActiveView();
        QTextBlock b = view->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
        return {};
    }

    ScratchFolder scratch;
    platform::ProfileStore profile;
    nwb::CNwbApp app;
    shelltest::ScriptedUi ui;
    nwb::qt::MainWindow window;
};

TEST_F(ToolsWindowTest, FindInFilesRunsIntoTheFindPaneAndTheMenuFollows) {
    std::ofstream(scratch.path() / "main.s") << "start:\n  call init ; go\n";
    QAction* action = window.Commands().Action(res::ID_EDIT_FIND_IN_FILES);
    ASSERT_NE(action, nullptr);
    window.Commands().UpdateAll();
    EXPECT_EQ(action->text(), "F&ind in Files...");
    WhenShown<QDialog>([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "191");
        // No project is open here, and the dialog proposes the process's current folder. The path
        // expected in the pane is built from the same folder.
        EXPECT_EQ(d->findChild<QLineEdit*>("1131")->text().toStdString(), fs::current_path().string());
        d->findChild<QComboBox*>("1127")->setEditText("init");
        QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    Trigger(res::ID_EDIT_FIND_IN_FILES);
    // The search runs in a worker, so the pane is complete only once that has ended and its
    // pending events have been handled.
    window.Frame().WaitForWorkers({nwb::Worker::Find});
    Settle();
    const std::string text = window.Output().Pane(nwb::PaneKind::Find)->toPlainText().toStdString();
    // A result line holds the path, the line number counted from 1, a tab and the source line with
    // its leading blanks kept. The match is on the second line of the file, hence (2).
    EXPECT_EQ(text, "Searching for 'init'...\n" + fs::current_path().string() + "/main.s(2):\t  call init ; go\n\n" +
                        "1 occurrence(s) have been found.\n");
    window.Commands().UpdateAll();
    EXPECT_EQ(action->text(), "F&ind in Files...");
    EXPECT_EQ(app.GetSearchText(), "init");
    SaveScreenshot(&window, "find_in_files_pane");
}

// A file whose name holds a line feed: its Find line stays one pane line, and
// a double click on it opens that file at the line.
TEST_F(ToolsWindowTest, AFindLineOfAnOddFileNameOpensThatFile) {
    const std::string projects = scratch.path().string() + "/p/";
    fs::create_directories(projects);
    const std::string workspace = shelltest::WriteTestWorkspace(ui, NV_PROGRAM_FOLDER, projects, "demo", {});
    ASSERT_TRUE(window.Frame().OpenProject(workspace));
    const std::string odd = projects + "odd\nname.s";
    std::ofstream(odd) << "x\n  call init ; odd\n";
    WhenShown<QDialog>([&](QDialog* d) {
        d->findChild<QComboBox*>("1127")->setEditText("init");
        QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    Trigger(res::ID_EDIT_FIND_IN_FILES);
    window.Frame().WaitForWorkers({nwb::Worker::Find});
    Settle();
    platform::ui::TextPane* pane = window.Output().Pane(nwb::PaneKind::Find);
    // The line feed in the file name is shown as a backslash and an n. Written as it is, it would
    // split the result over two pane lines, and the double click below would land on a part of it.
    EXPECT_EQ(pane->toPlainText().toStdString(), "Searching for 'init'...\n" + projects +
                                                     "odd\\nname.s(2):\t  call init ; odd\n\n"
                                                     "1 occurrence(s) have been found.\n");
    // The pane is made the current tab before its character positions are used for the click.
    window.Output().setCurrentWidget(pane);
    Settle();
    SaveScreenshot(&window, "find_in_files_odd_name");
    // Row 1, counted from 0, is the first result, just below the "Searching for" line. The click
    // goes to the viewport, which is the widget that receives mouse events in a scrolling text
    // view.
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, pane->CharacterRect({1, 3}).center());
    Settle();
    nwb::qt::CNrREditView* view = window.Documents().ActiveView();
    ASSERT_NE(view, nullptr);
    // The opened path holds the real line feed and not the two characters the pane shows for it.
    EXPECT_EQ(window.Documents().ActiveFrame()->Doc().GetPathName(), odd);
    EXPECT_EQ(view->textCursor().blockNumber(), 1);
}

TEST_F(ToolsWindowTest, HelpNewWindowReadPaneAndCustomize) {
    for (unsigned id : {57666u, 57668u, 32845u}) {
        ui.boxes.clear();
        Trigger(id);
        ASSERT_EQ(ui.boxes.size(), 1u) << id;
        EXPECT_EQ(ui.boxes[0].text, nwb::kHelpFileNotFound);
    }
    window.Commands().UpdateAll();
    // No document is open yet, so there is nothing to open a second window on.
    EXPECT_FALSE(window.Commands().Action(res::ID_WINDOW_NEW)->isEnabled());
    EXPECT_EQ(window.Commands().Action(res::ID_TOOLS_OPTIONS)->isEnabled(), true);

    const fs::path file = scratch.path() / "ro.s";
    std::ofstream(file) << "nop\n";
    fs::permissions(file, fs::perms::owner_read);
    ASSERT_TRUE(window.Frame().Documents().Open(file.string()));
    Settle();
    // Called directly so that the indicator is current for the check that follows.
    window.UpdateReadPane();
    auto* read = window.findChild<QLabel*>(QString::number(res::ID_INDICATOR_READ));
    ASSERT_NE(read, nullptr);
    // A file whose mode lets nobody write it is read-only, whoever runs the test.
    EXPECT_EQ(read->text(), "READ");

    QToolBar* otp = window.Commands().Toolbar(res::IDW_OTP_BAR);
    ASSERT_TRUE(otp->isVisible());
    WhenShown<QDialog>([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Customize");
        auto* dlg = dynamic_cast<nwb::qt::CustomizeDialog*>(d);
        ASSERT_NE(dlg, nullptr);
        ExpectAllNamed(d, "Customize toolbars");
        SaveScreenshot(d, "customize_toolbars");
        QListWidgetItem* item = dlg->Toolbars()->item(3);
        EXPECT_EQ(item->text(), "OTP");
        item->setCheckState(Qt::Unchecked);
        // Clearing the tick hides the toolbar at once, while the dialog is still open.
        EXPECT_FALSE(otp->isVisible());
        d->findChild<QTabWidget*>()->setCurrentIndex(1);
        dlg->Categories()->setCurrentIndex(0);
        ASSERT_EQ(dlg->Buttons()->count(), 8);  // File: 10 places, two separators
        EXPECT_EQ(dlg->Buttons()->item(0)->text(), "New File");
        ExpectAllNamed(d, "Customize commands");
        SaveScreenshot(d, "customize_commands");
        // Closing the dialog by rejecting it does not bring the toolbar back, as the last check of
        // this test shows.
        d->reject();
    });
    Trigger(res::ID_TOOLS_CUSTOMIZE);
    EXPECT_FALSE(otp->isVisible());
}

// Tools > Options, OK pressed in the sheet, with a profile that cannot take
// the change (no room for it): one box names the file and the system's reason,
// and the profile is as it was.
TEST_F(ToolsWindowTest, OptionsOkThatCannotBeWrittenSaysWhy) {
    const std::string before = ReadAll(profile.Path());
    ui.boxes.clear();
    // Declared outside the handler so that the limit still holds after the handler returns, while
    // the command finishes writing.
    std::optional<ScopedFileSizeLimit> noRoom;
    WhenShown<QDialog>([&](QDialog* d) {
        auto* sheet = dynamic_cast<NrOptionsSheet*>(d);
        ASSERT_NE(sheet, nullptr);
        QLineEdit* tab = Child<QLineEdit>(d, "1002");
        tab->selectAll();
        QTest::keyClicks(tab, "7");
        // Set just before OK, so that the limit of one byte meets the write of the settings and
        // not the steps before it.
        noRoom.emplace(1);
        QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
    });
    Trigger(res::ID_TOOLS_OPTIONS);
    Settle();
    // Confirms that the handler ran and the limit was really in force; without that, the checks
    // below would prove nothing.
    ASSERT_TRUE(noRoom && noRoom->ok());
    // Lifted as soon as the command is done, because the limit applies to the whole process and
    // would also stop other files from being written.
    noRoom.reset();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, std::string(nwb::kSettingsNotSavedText) + "\n" + profile.Path() + ": File too large");
    EXPECT_EQ(ReadAll(profile.Path()), before);
}

// Options OK with a ".h" document open and ".h" switched to assembly
// recolours it at once (";" starts a comment in assembly only).
TEST_F(ToolsWindowTest, OptionsOkRecoloursAnOpenHeader) {
    const fs::path header = scratch.path() / "defs.h";
    std::ofstream(header) << "x ; note\n";
    ASSERT_TRUE(window.Frame().Documents().Open(header.string()));
    Settle();
    // Column 2 of "x ; note" is the semicolon. Its colour is taken while the header still counts
    // as C, and the last check compares it, so a match that was there from the start does not
    // pass.
    const QColor before = ColourAt(0, 2);
    WhenShown<QDialog>([&](QDialog* d) {
        auto* sheet = dynamic_cast<NrOptionsSheet*>(d);
        ASSERT_NE(sheet, nullptr);
        QTest::mouseClick(d->findChild<QRadioButton*>("1153"), Qt::LeftButton);
        QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
    });
    Trigger(res::ID_TOOLS_OPTIONS);
    Settle();
    EXPECT_EQ(profile.GetInt("Editor", "TreatHFileAsASM", -1), 1);
    EXPECT_EQ(ColourAt(0, 2), QColor(0, 255, 0));  // the page's comment colour
    EXPECT_NE(before, QColor(0, 255, 0));
    SaveScreenshot(&window, "options_header_recoloured");
}

}  // namespace toolswindow

namespace toolswindow {

// "Insert &Spaces" and "Sho&w Tabs" on the Options page reach the editor of
// a file of that kind opened next: Tab inserts spaces to the next tab stop,
// and each tab character gets a mark where before there was only the ground.
TEST_F(ToolsWindowTest, OptionsInsertSpacesAndShowTabsReachTheEditor) {
    const fs::path source = scratch.path() / "tabs.s";
    std::ofstream(source) << "\tnop\nab\n";
    // The ink inside the first line's tab, the caret kept away on the second line.
    const auto tabInk = [&](nwb::qt::CNrREditView* view) {
        // Draws the view into an image and counts the pixels between the caret positions before
        // and after the tab that differ from the ground colour. The small margins leave out the
        // edges, where a caret or the next letter could show. Caret rectangles are in logical
        // pixels and the image in device pixels, hence the ratio: at 2.0, logical x 10 is read at
        // 20.
        view->viewport()->repaint();
        const QImage image = view->viewport()->grab().toImage();
        QTextCursor at(view->document());
        const QRect start = view->cursorRect(at);
        at.setPosition(1);
        const QRect end = view->cursorRect(at);
        const QColor ground = view->palette().color(QPalette::Base);
        const qreal ratio = image.devicePixelRatio();
        int ink = 0;
        for (int x = start.left() + 2; x < end.left() - 1; ++x)
            for (int y = start.top() + 1; y < start.bottom() - 1; ++y)
                if (image.pixelColor(int(x * ratio), int(y * ratio)) != ground) ++ink;
        return ink;
    };
    // Types Tab twice at the end of the second line; answers the line.
    const auto tabTwice = [&](nwb::qt::CNrREditView* view) {
        // Goes to the second line, counted from 0, and to its end before typing. This also takes
        // the caret off the first line, so it has to run before the ink is counted.
        view->setFocus();
        view->GoToLine0(1);
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClick(view, Qt::Key_Tab);
        return view->document()->findBlockByNumber(1).text();
    };
    // Tabs kept and not shown (the defaults).
    ASSERT_TRUE(window.Frame().Documents().Open(source.string()));
    Settle();
    EXPECT_EQ(tabTwice(window.Documents().ActiveView()), "ab\t\t");
    EXPECT_EQ(tabInk(window.Documents().ActiveView()), 0);
    // The typed tabs are not saved: the second opening of the file below starts from plain "ab"
    // again.
    window.Documents().Close(0);
    Settle();

    WhenShown<QDialog>([&](QDialog* d) {
        auto* sheet = dynamic_cast<NrOptionsSheet*>(d);
        ASSERT_NE(sheet, nullptr);
        QTest::mouseClick(d->findChild<QRadioButton*>("1184"), Qt::LeftButton);  // Insert Spaces
        d->findChild<QCheckBox*>("1245")->click();                                // Show Tabs
        QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
    });
    Trigger(res::ID_TOOLS_OPTIONS);
    Settle();
    EXPECT_EQ(profile.GetInt(nwb::kAsmFilesSection, "Keep Tabs", -1), 0);
    EXPECT_EQ(profile.GetInt(nwb::kAsmFilesSection, "Show Tabs", -1), 1);
    // Opened anew after OK, so this view starts with the changed settings.
    ASSERT_TRUE(window.Frame().Documents().Open(source.string()));
    Settle();
    // "ab" and 2 spaces reach column 4 (the page's tab size), 4 more the next stop.
    EXPECT_EQ(tabTwice(window.Documents().ActiveView()), "ab      ");
    EXPECT_GT(tabInk(window.Documents().ActiveView()), 0);
    SaveScreenshot(&window, "editor_show_tabs");
}

}  // namespace toolswindow
