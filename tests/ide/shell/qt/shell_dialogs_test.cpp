/*
 * Drives the shell's Qt windows as a user would and checks what they show and what they return to
 * the caller. Modal windows block their caller, so those tests register a WhenShown callback
 * first, make the call, let the callback read and answer the window, and compare the captured
 * values once the call has returned. Progress, about and splash windows do not block and are
 * inspected directly. Widgets are looked up by object name, so the numeric names are part of what
 * is tested. The splash keeps its state in static functions, so its test also has to leave that
 * state as the others expect it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/shell/qt/about_dialog.h"
#include "ide/shell/qt/dir_dialog.h"
#include "ide/shell/qt/file_dialog.h"
#include "ide/shell/qt/file_read_error_dialog.h"
#include "ide/shell/qt/progress_dialog.h"
#include "ide/shell/qt/qt_shell_dialogs.h"
#include "ide/shell/qt/qt_ui_services.h"
#include "ide/shell/qt/splash_window.h"
#include "modal_helper.h"
#include "common/gui_events.h"

namespace {

using nwb::qt::QtShellDialogs;

// Gives a test a shown owner window, a temporary folder and both service objects. Members are
// built in declaration order and destroyed in reverse, so owner exists before dialogs takes its
// address and outlives dialogs and ui. Keep owner declared above them.
class ShellDialogsTest : public ::testing::Test {
protected:
    ShellDialogsTest() : scratch("nwb-shell-dialogs-"), dialogs(&owner) {
        owner.resize(640, 480);
        owner.show();
        ui.AttachWindow(&owner, nullptr);
    }
    std::string Folder() const { return scratch.path().string(); }

    ScratchFolder scratch;
    QMainWindow owner;
    QtShellDialogs dialogs;
    nwb::qt::QtUiServices ui;
};

// The plain libraries' questions come in boxes with the program's one caption and the answer pressed.
TEST_F(ShellDialogsTest, MessageBoxCarriesTheProgramsCaptionAndItsAnswer) {
    // Filled inside the callback and checked after the call, since the box belongs to the call and
    // should not be touched once it has returned.
    QString caption, text;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ui.MessageBox("Save changes?", nwb::MsgIcon::Question, nwb::MsgButtons::YesNoCancel), nwb::MsgAnswer::No);
    EXPECT_EQ(caption, "nwb");
    EXPECT_EQ(text, "Save changes?");
}

TEST_F(ShellDialogsTest, ProgressDisablesItsOwnerAndShowsPercentages) {
    auto progress = ui.CreateProgressDialog("");
    ASSERT_NE(progress, nullptr);
    // The service returns an interface; the cast reaches the widget behind it, so the test can
    // read its labels and bar while still driving it through the interface.
    auto* dlg = dynamic_cast<nwb::qt::CProgressDlg*>(progress.get());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), "104");
    EXPECT_EQ(dlg->windowTitle(), "Download");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(dlg->isEnabled());
    auto* percent = dlg->findChild<QLabel*>("1004");
    auto* status = dlg->findChild<QLabel*>("1005");
    auto* bar = dlg->findChild<QProgressBar*>("1003");
    ASSERT_TRUE(percent && status && bar);
    EXPECT_EQ(percent->text(), " 0 %");

    // A long path is shortened in its middle: the root and the file name stay, and the folders
    // between become "...".
    progress->SetStatus("/home/user/projects/board/output/firmware.hex");
    EXPECT_EQ(status->text(), "/.../firmware.hex");
    // SetPos returns the position it replaces: 0 here, then 50 from the next call.
    EXPECT_EQ(progress->SetPos(50), 0);
    EXPECT_EQ(percent->text(), "50%");
    EXPECT_EQ(bar->value(), 50);
    // 150 lies above the top of the range. The bar stops at 100, while the label keeps the text of
    // the last position within range, "50%".
    EXPECT_EQ(progress->SetPos(150), 50);
    EXPECT_EQ(percent->text(), "50%");
    EXPECT_EQ(bar->value(), 100);
    progress->SetRange(0, 200);
    progress->SetStep(20);
    // StepIt adds to the current position, and the bar still stands at 100 from the call above.
    // Starting again from 0, one step of 20 in a range of 200 gives 20, shown as 10%.
    progress->SetPos(0);
    progress->StepIt();
    EXPECT_EQ(percent->text(), "10%");
    EXPECT_EQ(bar->value(), 20);
    SaveScreenshot(dlg, "progress_dialog");

    // Cancel is reachable while the caller's loop runs: the flag is answered once.
    EXPECT_FALSE(progress->CheckCancelButton());
    QTest::mouseClick(dlg->findChild<QPushButton*>("2"), Qt::LeftButton);
    // Cancel only raises a flag. The window stays up until the caller polls the flag and ends the
    // work itself.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(progress->CheckCancelButton());
    EXPECT_FALSE(progress->CheckCancelButton());
    // An upload cannot be cancelled: its button is greyed.
    progress->EnableCancel(false);
    EXPECT_FALSE(dlg->findChild<QPushButton*>("2")->isEnabled());

    // Destroying the dialog is what enables the owner again. dlg, percent, status and bar point
    // into it and must not be used after this.
    progress.reset();
    EXPECT_TRUE(owner.isEnabled());
}

// The dialog gives back the state it found: an owner that was already disabled before the dialog
// was created stays disabled after it is gone.
TEST_F(ShellDialogsTest, ProgressLeavesAnOwnerDisabledByOthersDisabled) {
    owner.setEnabled(false);
    auto progress = ui.CreateProgressDialog("Upload");
    ASSERT_NE(progress, nullptr);
    progress.reset();
    EXPECT_FALSE(owner.isEnabled());
    owner.setEnabled(true);
}

// Adds files and a ready request to the fixture. Tests change single fields of the request before
// showing the dialog, so a change carries over to later calls in the same test.
class FileDialogTest : public ShellDialogsTest {
protected:
    void SetUp() override {
        // b.asm is written before a.s, yet the results below expect a.s first: the order comes
        // from the dialog's listing, not from creation.
        for (const char* f : {"b.asm", "a.s", "notes.txt"}) std::ofstream(scratch.path() / f) << "; x\n";
        std::filesystem::create_directory(scratch.path() / "sub");
        request.title = "Add Files into Project";
        request.folder = Folder();
        // Pairs of a label and its patterns, separated by semicolons. filterIndex counts into this
        // list from 0.
        request.filters = {{"Source Files(*.asm, *.s)", "*.asm;*.s"}, {"Text Files(*.txt)", "*.txt"}};
        request.okText = "Add";
        request.multiSelect = true;
        request.addAll = true;
    }
    nwb::FileDialogRequest request;
};

TEST_F(FileDialogTest, AddAllTakesEveryListedEntryWithFolders) {
    QString okText;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        // If the button box is not found, okText stays empty and the check after the call fails,
        // instead of a null pointer being followed here.
        if (auto* box = dlg->findChild<QDialogButtonBox*>("buttonBox"))
            okText = box->button(QDialogButtonBox::Open)->text();
        // QFileDialog reads the folder in the background, and Add All takes what is listed, so
        // pressing it too early could return too little.
        QTest::qWait(200);  // the listing fills in
        SaveScreenshot(dlg, "add_files_dialog");
        QTest::mouseClick(dlg->findChild<QPushButton*>("1004"), Qt::LeftButton);
    });
    auto result = dialogs.ShowFileDialog(request);
    EXPECT_EQ(okText, "Add");
    ASSERT_TRUE(result.has_value());
    // The first element is the folder itself; the names after it are relative to it, subfolders
    // before files. notes.txt is missing because filter 0 lists only *.asm and *.s.
    EXPECT_EQ(result->picked, (std::vector<std::string>{Folder(), "sub", "a.s", "b.asm"}));
    EXPECT_EQ(result->filterIndex, 0);

    // The second filter lists other files.
    request.filterIndex = 1;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) { QTest::mouseClick(dlg->findChild<QPushButton*>("1004"), Qt::LeftButton); });
    result = dialogs.ShowFileDialog(request);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->picked, (std::vector<std::string>{Folder(), "sub", "notes.txt"}));
    EXPECT_EQ(result->filterIndex, 1);
}

TEST_F(FileDialogTest, OneChosenFileAndCancel) {
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        ChooseInFileDialog(dlg, QString::fromStdString(Folder() + "/b.asm"));
    });
    auto result = dialogs.ShowFileDialog(request);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->picked, (std::vector<std::string>{Folder(), "b.asm"}));

    // A dismissed dialog gives an empty optional, not an empty list.
    WhenShown<QFileDialog>([&](QFileDialog* dlg) { dlg->reject(); });
    EXPECT_FALSE(dialogs.ShowFileDialog(request).has_value());

    // Without "&Add All" the button is not there.
    request.addAll = false;
    // Starts as true so that a callback that never ran would fail the check below.
    bool hasAddAll = true;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        hasAddAll = dlg->findChild<QPushButton*>("1004") != nullptr;
        dlg->reject();
    });
    dialogs.ShowFileDialog(request);
    EXPECT_FALSE(hasAddAll);
}

// The window system gives the file name field the focus once it activates the
// dialog, sooner or later: a file is chosen all the same (QFileDialog's own
// selectFile leaves a focused field as it is, and the dialog then waits).
TEST_F(FileDialogTest, AFileIsChosenWhileTheNameFieldHasTheFocus) {
    request.multiSelect = false;
    bool focused = false;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        // hasFocus() is true only inside the active window, so the dialog is activated before its
        // field is given the focus.
        QApplication::setActiveWindow(dlg);
        auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
        name->setFocus();
        // Recorded and checked later, so the test cannot pass without the focused field it is
        // about.
        focused = name->hasFocus();
        ChooseInFileDialog(dlg, QString::fromStdString(Folder() + "/a.s"));
    });
    auto result = dialogs.ShowFileDialog(request);
    EXPECT_TRUE(focused);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->picked, (std::vector<std::string>{Folder(), "a.s"}));
}

TEST_F(ShellDialogsTest, FolderPickerStartsOnTheInitialFolderWithoutItsTrailingSlash) {
    std::filesystem::create_directory(scratch.path() / "inc");
    const std::string inc = Folder() + "/inc";
    // Three endings to strip: a slash, a backslash, and a slash followed by spaces. Each must open
    // the same folder, inc.
    for (const std::string& initial : {inc + "/", inc + "\\", inc + "/  "}) {
        SCOPED_TRACE(initial);
        QString shown;
        WhenShown<QFileDialog>([&](QFileDialog* dlg) {
            shown = dlg->directory().absolutePath();
            dlg->reject();
        });
        nwb::FolderRequest r;
        r.initialFolder = initial;
        EXPECT_FALSE(dialogs.BrowseFolder(r).has_value());  // cancelled
        EXPECT_EQ(shown.toStdString(), inc);
    }
    QString title;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        title = dlg->windowTitle();
        ChooseInFileDialog(dlg, QString::fromStdString(inc));
    });
    nwb::FolderRequest r;
    r.initialFolder = Folder();
    auto chosen = dialogs.BrowseFolder(r);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, inc);
    EXPECT_EQ(title, "Open");
    // A root that does not exist fails at once.
    r.root = Folder() + "/missing";
    r.initialFolder.clear();
    EXPECT_FALSE(dialogs.BrowseFolder(r).has_value());
}

TEST_F(ShellDialogsTest, FolderPickerAsksItsSubclassAboutEachSelection) {
    struct OnlyInc : nwb::qt::CDirDialog {
        // The return value decides whether the OK button is enabled for the selected path, and
        // status receives the text for the label in the dialog.
        bool SelChanged(const std::string& path, std::string& status) override {
            status = "Looking at " + std::filesystem::path(path).filename().string();
            return std::filesystem::path(path).filename() == "inc";
        }
    } picker;
    std::filesystem::create_directory(scratch.path() / "inc");
    std::filesystem::create_directory(scratch.path() / "lib");
    picker.initialFolder = Folder();
    picker.statusText = true;
    // Both start as the opposite of what is expected, so a callback that never ran fails both
    // checks.
    bool okForLib = true, okForInc = false;
    QString status;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        auto* ok = dlg->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
        // Emitting the signal by hand stands in for moving the selection. The handler has run by
        // the time emit returns, so the button can be read on the next line.
        emit dlg->currentChanged(QString::fromStdString(Folder() + "/lib"));
        okForLib = ok->isEnabled();
        emit dlg->currentChanged(QString::fromStdString(Folder() + "/inc"));
        okForInc = ok->isEnabled();
        status = dlg->findChild<QLabel*>("DirStatus")->text();
        dlg->reject();
    });
    EXPECT_FALSE(picker.DoBrowse(&owner));
    EXPECT_FALSE(okForLib);
    EXPECT_TRUE(okForInc);
    EXPECT_EQ(status, "Looking at inc");
}

TEST(AboutBox, ShowsTheVersionRecordOfTheProgram) {
    // The folder macro is joined to the file name without a separator, so it must end in one.
    nwb::qt::CAboutDlg about(std::string(NV_PROGRAM_FOLDER) + "nwb");
    EXPECT_EQ(about.objectName(), "100");
    EXPECT_EQ(about.windowTitle(), "About Norvane Workbench");
    EXPECT_EQ(about.findChild<QLabel*>("1143")->text(), "Norvane Workbench (1.0.0.1)");
    EXPECT_EQ(about.findChild<QLabel*>("1288")->text(), "Copyright (C) 2026 Norvane");
    about.show();
    Settle();
    SaveScreenshot(&about, "about_box");
    // A program file without the record leaves both lines empty.
    nwb::qt::CAboutDlg bare(std::string(NV_PROGRAM_FOLDER) + "norvanemcu.nvd");
    EXPECT_EQ(bare.findChild<QLabel*>("1143")->text(), "");
    EXPECT_EQ(bare.findChild<QLabel*>("1288")->text(), "");
}

TEST(Splash, HiddenByTheFirstKeyWhichItConsumesOrAfterItsTime) {
    QMainWindow main;
    auto* edit = new QLineEdit(&main);
    main.setCentralWidget(edit);
    main.resize(600, 360);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    edit->setFocus();
    using nwb::qt::NrSplashWnd;

    // While disabled, ShowSplashScreen creates nothing and Current() stays null.
    NrSplashWnd::EnableSplashScreen(false);
    NrSplashWnd::ShowSplashScreen(&main);
    EXPECT_EQ(NrSplashWnd::Current(), nullptr);

    NrSplashWnd::EnableSplashScreen(true);
    NrSplashWnd::ShowSplashScreen(&main);
    ASSERT_NE(NrSplashWnd::Current(), nullptr);
    EXPECT_TRUE(NrSplashWnd::Current()->isVisible());
    // Over a shown owner it is drawn in the owner's middle, above the owner's other parts.
    EXPECT_FALSE(NrSplashWnd::Current()->isWindow());
    // A child widget's geometry is in its parent's coordinates, so it compares directly with
    // main.rect().
    EXPECT_EQ(NrSplashWnd::Current()->geometry().center(), main.rect().center());
    // Qt paints later siblings over earlier ones, so the last child is the topmost.
    EXPECT_EQ(main.children().last(), NrSplashWnd::Current());
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(NrSplashWnd::Current());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), "Norvane Workbench");
    EXPECT_EQ(read->text(QAccessible::Description), "Embedded development environment");
    SaveScreenshot(&main, "splash");
    // The key is sent to the edit field, not to the splash, which must catch it on the way: the
    // first key closes the splash and is lost, the second reaches the field.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(NrSplashWnd::Current(), nullptr);
    EXPECT_EQ(edit->text(), "");  // consumed
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), "b");

    NrSplashWnd::ShowSplashScreen(&main);
    ASSERT_NE(NrSplashWnd::Current(), nullptr);
    // No key is sent this time. The macro keeps events running while it waits, so the splash's own
    // time can run out.
    QTRY_VERIFY_WITH_TIMEOUT(NrSplashWnd::Current() == nullptr, 3000);

    // An owner not shown yet: a window of its own, in the middle of the screen.
    QMainWindow hidden;
    NrSplashWnd::ShowSplashScreen(&hidden);
    ASSERT_NE(NrSplashWnd::Current(), nullptr);
    EXPECT_TRUE(NrSplashWnd::Current()->isWindow());
    EXPECT_TRUE(NrSplashWnd::Current()->isVisible());
    EXPECT_EQ(NrSplashWnd::Current()->geometry().center(),
              NrSplashWnd::Current()->screen()->availableGeometry().center());
    // The key goes to a field in main, though this splash was shown for hidden: it is consumed
    // whichever window receives it, and the text stays "b".
    QTest::keyClick(edit, Qt::Key_C);
    EXPECT_EQ(NrSplashWnd::Current(), nullptr);
    EXPECT_EQ(edit->text(), "b");  // consumed
    // The switch is static and outlasts this test, so it is turned off again for whatever runs
    // next in the process.
    NrSplashWnd::EnableSplashScreen(false);
}

TEST(FileReadErrors, ListShownReadOnlyWithTheCaretAtTheEnd) {
    const std::string text = "Failed to open the following files:\n/p/demo/missing.s\n/p/demo/gone.inc\n";
    nwb::qt::CFileReadErrorDlg dlg(text);
    EXPECT_EQ(dlg.objectName(), "321");
    EXPECT_EQ(dlg.windowTitle(), "File Reading Errors");
    auto* edit = dlg.findChild<QPlainTextEdit*>("1378");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->toPlainText().toStdString(), text);
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->textCursor().position(), edit->toPlainText().size());
    dlg.show();
    Settle();
    // A typed letter must leave the read-only text unchanged.
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->toPlainText().toStdString(), text);
    SaveScreenshot(&dlg, "file_read_errors");
}

// The list has no button: Enter closes it as OK, Escape as Cancel, with the focus in its text,
// so a user who answers it is not left with it standing.
TEST(FileReadErrors, EnterAndEscapeCloseTheList) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        nwb::qt::CFileReadErrorDlg dlg("NWB can not find or open the following files:\r\r\n/p/orvon_startup.s");
        int presses = 0;
        // exec() blocks, so the key has to come from a timer that fires inside the dialog's own
        // event loop.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (!dlg.isVisible()) return;
            // A list that stays after three presses is ended here, and the test fails.
            if (presses >= 3) return dlg.done(-1);
            ++presses;
            // Without a focus widget the key goes to the dialog itself.
            QWidget* focus = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
            QTest::keyClick(focus, key);
        });
        answer.start(20);
        const int result = dlg.exec();
        answer.stop();
        // One press must be enough; a second would mean that the first left the list open.
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(result, key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
    }
}

}  // namespace
