// The source editor in the main window: documents open as MDI windows with
// their colours, split panes, gutter marks, Go To, Find and Replace, printing,
// the recent-file menu, the document check, and a Build line's double click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QComboBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <regex>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iostream>
#include <map>

#include "own_program_folder.h"
#include "../fakes.h"
#include "../project_frame.h"
#include "common/file_size_limit.h"
#include "common/killed_save.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/res/commands.h"
#include "ide/shell/edit_view_logic.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/output_lines.h"
#include "ide/shell/build_commands.h"
#include "ide/project/project.h"
#include "ide/shell/editor_frame.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/editor_dialogs.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_highlighter.h"
#include "ide/shell/qt/source_documents.h"

namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using nwb::qt::CChildFrame;
using nwb::qt::CNrREditView;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void OnModal(std::function<void(T*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        T* t = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!t && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (t) act(t);
    });
    timer->start();
}

class FakeDebug : public nwb::EditorDebugAccess {
public:
    bool CanEditBreakpoints() override { return canEdit; }
    int GetMaxBreakpoints() override { return 3; }
    int GetBreakpointCount() override { return count; }
    void SetBreakpointCount(int c) override { count = c; }
    std::vector<int> BreakpointLines(const std::string& path) override { return list[path]; }
    uint32_t AddressFromLine(const std::string&, int) override { return 0; }
    bool AddBreakpoint(const std::string& path, int line, uint32_t) override {
        list[path].push_back(line);
        return true;
    }
    void RemoveBreakpoint(const std::string& path, int line, uint32_t) override { std::erase(list[path], line); }
    bool HasMmuManager() override { return mmu; }
    bool IsDebugging() override { return mmu; }
    bool IsTraceIntoMmuManager() override { return trace; }
    void ToggleTraceIntoMmuManager() override { trace = !trace; }
    bool canEdit = true, mmu = false, trace = false;
    int count = 0;
    std::map<std::string, std::vector<int>> list;
};

class EditorWindowTest : public ::testing::Test {
protected:
    EditorWindowTest()
        : scratch("nwb-editor-"), profile((scratch.path() / "nwb.ini").string()), app(profile),
          window(ui, profile, shelltest::OwnProgramFolder(scratch.path() / "program")) {
        app.InitProfile();
        counter = (scratch.path() / "counter.s").string();
        fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", counter);
    }
    void SetUp() override {
        ASSERT_EQ(window.Create(), nwb::CMainFrame::kCreateOk);
        window.SetApplication(&app);
        window.SetDocumentOpener([this](const std::string& p) { return app.OpenDocumentFileAddMRU(window.Frame().Documents(), p); });
        window.resize(1100, 720);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    nwb::qt::SourceDocuments& Docs() { return window.Documents(); }
    CNrREditView* View() { return Docs().ActiveView(); }
    // The colour the highlighter gave the character at `column` of `line`.
    QColor ColourAt(int line, int column) {
        QTextBlock b = View()->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
        return {};
    }
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    // A key through the window's shortcuts, as a user presses it with the editor in front.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        View()->setFocus();
        window.Commands().UpdateAll();
        QTest::keyClick(View(), key, mods);
        Settle();
    }

    ScratchFolder scratch;
    platform::ProfileStore profile;
    nwb::CNwbApp app;
    shelltest::ScriptedUi ui;
    nwb::qt::MainWindow window;
    std::string counter;
};

TEST_F(EditorWindowTest, CounterOpensColouredInACollapsedSplitWithAccessibleNames) {
    ASSERT_TRUE(window.Frame().Documents().Open(counter));
    Settle();
    CChildFrame* frame = Docs().ActiveFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "counter.s");
    ASSERT_EQ(frame->Views().size(), 4u);
    EXPECT_EQ(frame->Rows()->sizes()[1], 0);
    EXPECT_EQ(View()->accessibleName(), "counter.s");
    EXPECT_EQ(View()->Gutter()->accessibleName(), "Gutter");
    // Line 1 a ";" comment, line 4 a "*" line, ".global" a directive, "ld" a mnemonic, a comment after code.
    EXPECT_EQ(ColourAt(0, 0), QColor(0, 128, 0));
    EXPECT_EQ(ColourAt(3, 0), QColor(0, 128, 0));
    const QString directive = View()->document()->findBlockByNumber(5).text();
    EXPECT_EQ(ColourAt(5, directive.indexOf(".global")), QColor(0, 0, 255));
    const QString load = View()->document()->findBlockByNumber(8).text();
    EXPECT_EQ(ColourAt(8, load.indexOf("ld")), QColor(128, 0, 128));
    EXPECT_EQ(ColourAt(8, load.indexOf(';')), QColor(0, 128, 0));
    SaveScreenshot(&window, "editor_counter");

    // Dragging the splitters open shows four panes over one text.
    frame->Rows()->setSizes({200, 200});
    for (QSplitter* columns : frame->Rows()->findChildren<QSplitter*>()) columns->setSizes({300, 300});
    Settle();
    frame->Views()[3]->textCursor().insertText("; added\n");
    EXPECT_EQ(frame->Views()[0]->document()->firstBlock().text(), "; added");
    EXPECT_EQ(frame->windowTitle(), "counter.s *");
    SaveScreenshot(&window, "editor_split");
}

TEST_F(EditorWindowTest, ContextMenuBreakpointsAndGutterMarks) {
    FakeDebug debug;
    ASSERT_TRUE(Docs().Open(counter));
    auto actions = [&] {
        std::unique_ptr<QMenu> menu(View()->BuildContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        return texts;
    };
    EXPECT_FALSE(actions().contains("Toggle Breakpoint"));
    Docs().SetDebugAccess(&debug);
    EXPECT_TRUE(actions().contains("Toggle Breakpoint"));
    EXPECT_FALSE(actions().contains("Turn on tracing into MMU Manager"));
    debug.mmu = true;
    EXPECT_TRUE(actions().contains("Turn on tracing into MMU Manager"));

    // F9 through the window's shortcut, then a double click in the gutter.
    View()->GoToLine0(8);
    View()->setFocus();
    window.Commands().UpdateAll();
    QTest::keyClick(View(), Qt::Key_F9);
    Settle();
    EXPECT_EQ(debug.list[counter], std::vector<int>{9});
    const int y = View()->cursorRect(QTextCursor(View()->document()->findBlockByNumber(10))).center().y();
    ASSERT_LT(y, View()->Gutter()->height()) << "line 11 out of view";
    QTest::mouseDClick(View()->Gutter(), Qt::LeftButton, {}, QPoint(4, y));
    Settle();
    EXPECT_EQ(debug.list[counter], (std::vector<int>{9, 11}));
    debug.canEdit = false;
    View()->GoToLine0(12);
    window.Commands().UpdateAll();
    QTest::keyClick(View(), Qt::Key_F9);
    EXPECT_EQ(debug.list[counter], (std::vector<int>{9, 11}));
    // A current statement on a breakpoint line shows both; the marks are text for assistive tools too.
    View()->ShowLine(10, nwb::kMarkCurrentStatement);
    Settle();
    EXPECT_EQ(nwb::GutterBitmap(Docs().ActiveFrame()->Doc().LineStates()[10]), 198);
    EXPECT_NE(View()->Gutter()->accessibleDescription().indexOf("line 11: breakpoint, current statement"), -1);
    SaveScreenshot(Docs().ActiveFrame(), "editor_gutter");
    // Closing keeps the list; reopening shows the marks again.
    Docs().Close(0);
    Settle();
    ASSERT_TRUE(Docs().Open(counter));
    EXPECT_EQ(Docs().BreakpointMarks(counter), (std::vector<int>{9, 11}));
    Docs().SetDebugAccess(nullptr);
}

TEST_F(EditorWindowTest, GoToClampsAndTheCaretPaneChangesForm) {
    std::string text;
    for (int i = 0; i < 10050; ++i) text += "nop\n";
    Write(scratch.path() / "long.s", text);
    ASSERT_TRUE(Docs().Open((scratch.path() / "long.s").string()));
    View()->setFocus();
    View()->GoToLine0(500);
    for (auto [typed, line] : {std::pair{"0", 0}, std::pair{"99999", 10050}}) {
        OnModal<nwb::qt::NrGoToDlg>([typed = typed](nwb::qt::NrGoToDlg* d) {
            d->LineEdit()->setText(typed);
            d->accept();
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(View()->textCursor().blockNumber(), line) << typed;
        EXPECT_TRUE(Docs().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(line)] & nwb::kLinePositionMarker);
    }
    // Text that is not a number keeps the dialog open with the integer message.
    std::string message, caption;
    bool stayed = false;
    OnModal<nwb::qt::NrGoToDlg>([&](nwb::qt::NrGoToDlg* d) {
        d->LineEdit()->setText("abc");
        OnModal<QMessageBox>([&](QMessageBox* box) {
            message = box->text().toStdString();
            caption = box->windowTitle().toStdString();
            box->accept();
        });
        d->accept();
        stayed = d->isVisible();
        d->LineEdit()->setText("7");
        d->accept();
    });
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(message, "Please enter an integer.");
    EXPECT_EQ(caption, "nwb");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(View()->textCursor().blockNumber(), 6);
    auto* pane = window.findChild<QLabel*>("901");
    View()->GoToLine0(9998);
    EXPECT_EQ(pane->text(), "Line 9999 Col 1");
    View()->GoToLine0(9999);
    EXPECT_EQ(pane->text(), "Ln 10000 Col 1");
}

TEST_F(EditorWindowTest, FindReplaceAllAndPrintToPdf) {
    ASSERT_TRUE(Docs().Open(counter));
    View()->setFocus();
    app.SetSearchText("push");
    Key(Qt::Key_H, Qt::ControlModifier);
    auto* dialog = View()->findChild<nwb::qt::FindReplaceDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->FindEdit()->text(), "push");
    EXPECT_EQ(dialog->FindEdit()->accessibleName(), "Find what");
    dialog->ReplaceEdit()->setText("PUSH");
    dialog->MatchCase()->setChecked(true);
    SaveScreenshot(dialog, "editor_replace_dialog");
    dialog->ReplaceAllButton()->click();
    const QString all = View()->document()->toPlainText();
    EXPECT_EQ(all.count("PUSH"), 3);
    EXPECT_EQ(all.count("push"), 0);
    dialog->close();
    Settle();
    // Find starts from the shared text and remembers what it found.
    Key(Qt::Key_F, Qt::ControlModifier);
    auto* find = View()->findChild<nwb::qt::FindReplaceDialog*>();
    ASSERT_NE(find, nullptr);
    find->FindEdit()->setText("djnz");
    find->FindNextButton()->click();
    EXPECT_EQ(View()->textCursor().selectedText(), "djnz");
    EXPECT_EQ(app.GetSearchText(), "djnz");
    find->close();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = (scratch.path() / "counter.pdf").string();
    printer.setOutputFileName(QString::fromStdString(pdf));
    Docs().PrintActive(printer);
    EXPECT_GT(fs::file_size(pdf), 1000u);
    EXPECT_EQ(Slurp(pdf).substr(0, 4), "%PDF");
}

// File > Print Setup chooses the page that File > Print prints on: landscape A5 in the PDF.
TEST_F(EditorWindowTest, PrintSetupsPageReachesPrint) {
    ASSERT_TRUE(Docs().Open(counter));
    const std::string pdf = (scratch.path() / "setup.pdf").string();
    // Where the print dialog's "print to file" sends it.
    Docs().Printer().setOutputFormat(QPrinter::PdfFormat);
    Docs().Printer().setOutputFileName(QString::fromStdString(pdf));
    bool setupShown = false;
    OnModal<QPageSetupDialog>([&](QPageSetupDialog* d) {
        setupShown = true;
        auto* landscape = d->findChild<QRadioButton*>("landscape");
        auto* size = d->findChild<QComboBox*>("pageSizeCombo");
        if (landscape) landscape->click();
        if (size) size->setCurrentIndex(size->findText("A5", Qt::MatchStartsWith));
        d->accept();
    });
    window.Commands().UpdateAll();
    window.Commands().Action(res::ID_FILE_PRINT_SETUP)->trigger();
    Settle();
    ASSERT_TRUE(setupShown);
    bool printShown = false;
    OnModal<QPrintDialog>([&](QPrintDialog* d) {
        printShown = true;
        d->accept();
    });
    window.Commands().UpdateAll();
    window.Commands().Action(res::ID_FILE_PRINT)->trigger();
    Settle();
    ASSERT_TRUE(printShown);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = Slurp(pdf);
    std::smatch box;
    ASSERT_TRUE(std::regex_search(text, box, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])"))) << text.substr(0, 400);
    // A5 is 420 x 595 points; landscape puts the long side across.
    EXPECT_NEAR(std::stod(box[1]), 595.0, 1.0);
    EXPECT_NEAR(std::stod(box[2]), 420.0, 1.0);
}

TEST_F(EditorWindowTest, RecentFilesReorderAndAGoneFileIsRemoved) {
    const std::string other = (scratch.path() / "other.s").string();
    Write(other, "nop\n");
    ASSERT_TRUE(app.OpenDocumentFileAddMRU(window.Frame().Documents(), counter));
    ASSERT_TRUE(app.OpenDocumentFileAddMRU(window.Frame().Documents(), other));
    window.UpdateRecentMenus();
    QMenu* file = window.Commands().Menu("&File");
    auto entries = [&] {
        QStringList t;
        for (QAction* a : file->actions())
            if (a->objectName().startsWith("recent")) t << a->text();
        return t;
    };
    EXPECT_EQ(entries(), (QStringList{"&1 " + QString::fromStdString(other), "&2 " + QString::fromStdString(counter)}));
    EXPECT_FALSE(window.Commands().Action(res::ID_FILE_MRU_FILE1)->isVisible());
    // Choosing the second moves it to the top.
    window.Frame().CloseAllDocuments();
    file->findChild<QAction*>("recent57617")->trigger();
    Settle();
    EXPECT_EQ(app.GetRecentFiles().Entries().front(), counter);
    EXPECT_EQ(Docs().Count(), 1);
    // A deleted file is removed when chosen.
    fs::remove(other);
    window.UpdateRecentMenus();
    file->findChild<QAction*>("recent57617")->trigger();
    Settle();
    EXPECT_EQ(app.GetRecentFiles().Entries(), std::vector<std::string>{counter});
    EXPECT_EQ(entries().size(), 1);
    // Recent projects: the list exists, empty, so its placeholder shows disabled.
    window.Commands().UpdateAll();
    EXPECT_TRUE(window.Commands().Action(res::ID_RECENT_PROJECT_FIRST)->isVisible());
    EXPECT_FALSE(window.Commands().Action(res::ID_RECENT_PROJECT_FIRST)->isEnabled());
}

// The File menu's own recent-file entry, chosen on a source whose save was
// killed part way through writing it in place: before its document opens, a
// box names the copy of its earlier text with it, and the copy stays.
TEST_F(EditorWindowTest, ARecentFileAKilledSaveLeftIsNamedWithItsCopyBeforeItOpens) {
    const std::string folder = (scratch.path() / "killed").string() + "/";
    fs::create_directories(folder);
    const std::string source = folder + "main.s";
    const std::string old = std::string(5000, ';') + "\n";
    Write(source, old);
    // A second name: the save writes the file in place, its old text kept beside it.
    fs::create_hard_link(source, folder + "alias.s");
    ASSERT_TRUE(KilledSave(source, std::string(8000, 'x')));
    std::string copy;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".nvold") copy = e.path().string();
    ASSERT_FALSE(copy.empty());
    app.GetRecentFiles().Add(source);
    window.UpdateRecentMenus();
    std::vector<std::pair<std::string, int>> boxes;  // each box's text, and the documents open then
    ui.onBox = [&](const std::string& text) { boxes.push_back({text, Docs().Count()}); };
    QMenu* file = window.Commands().Menu("&File");
    QAction* entry = file->findChild<QAction*>(QString("recent%1").arg(res::ID_FILE_MRU_FILE1));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    Settle();
    ui.onBox = nullptr;
    const std::string said = source + ": a save that did not end may have left it part written; its earlier content "
                                      "is kept in " + copy + "; a save of the file may remove it.\n";
    EXPECT_EQ(boxes, (std::vector<std::pair<std::string, int>>{{said, 0}}));
    ASSERT_EQ(Docs().Count(), 1);
    EXPECT_EQ(window.Frame().Documents().PathAt(0), source);
    EXPECT_EQ(Slurp(copy), old);
}

TEST_F(EditorWindowTest, SaveAllCloseAllAndTheDocumentCheckOverRealDocuments) {
    const std::string other = (scratch.path() / "other.s").string();
    Write(other, "a\r\nb\r\n");
    ASSERT_TRUE(Docs().Open(counter));
    ASSERT_TRUE(Docs().Open(other));
    View()->textCursor().insertText("x");
    ASSERT_TRUE(window.Frame().Documents().IsModified(1));
    window.Frame().SaveModifiedDocuments();
    EXPECT_EQ(Slurp(other), "xa\r\nb\r\n");
    EXPECT_FALSE(window.Frame().Documents().IsModified(1));
    EXPECT_EQ(Docs().ActiveFrame()->windowTitle(), "other.s");
    // Another program writes the file: the check asks, Yes reloads it.
    Write(other, "changed\n");
    timespec t[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), t, 0), 0);
    ui.answers = {nwb::MsgAnswer::Yes};
    window.Frame().CheckDocumentsOnDisk();
    Settle();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.substr(0, other.size()), other);
    ASSERT_EQ(Docs().Count(), 2);
    EXPECT_EQ(Docs().ActiveFrame()->Doc().GetPathName(), other);
    EXPECT_EQ(View()->document()->toPlainText(), "changed\n");
    // Close All closes the unmodified one and stops at the modified one on Cancel.
    View()->textCursor().insertText("y");
    ui.answers = {nwb::MsgAnswer::Cancel};
    EXPECT_FALSE(window.Frame().CloseAllDocuments());
    ASSERT_EQ(Docs().Count(), 1);
    EXPECT_EQ(Docs().PathAt(0), other);
    ui.answers = {nwb::MsgAnswer::No};
    EXPECT_TRUE(window.Frame().CloseAllDocuments());
    EXPECT_EQ(Docs().Count(), 0);
    EXPECT_EQ(Slurp(other), "changed\n");
}

TEST_F(EditorWindowTest, AnOpenFileSpelledDifferentlyActivatesItsWindow) {
    const fs::path dir = scratch.path();
    fs::create_directory(dir / "sub");
    fs::create_symlink(counter, dir / "link.s");
    ASSERT_TRUE(Docs().Open(counter));
    const std::string other = (dir / "other.s").string();
    Write(other, "x\n");
    ASSERT_TRUE(Docs().Open(other));
    const std::string spellings[] = {(dir / "." / "counter.s").string(), (dir / "sub" / ".." / "counter.s").string(),
                                     (dir / "link.s").string()};
    for (const std::string& p : spellings) {
        ASSERT_TRUE(Docs().Open(p)) << p;
        EXPECT_EQ(Docs().Count(), 2) << p;
        EXPECT_EQ(Docs().ActiveFrame()->Doc().GetPathName(), counter) << p;
        window.findChild<QMdiArea*>()->setActiveSubWindow(Docs().FrameAt(1));
    }
}

// A file read one byte per character cannot hold a character beyond U+00FF:
// the save is refused with its line named, the file and the document stay.
TEST_F(EditorWindowTest, ACharacterAOneByteFileCannotHoldRefusesTheSave) {
    const std::string latin = (scratch.path() / "latin.s").string();
    Write(latin, "caf\xE9\n; two\n");
    ASSERT_TRUE(Docs().Open(latin));
    View()->setFocus();
    View()->GoToLine0(1);
    // A key whose text is the euro sign, as a keyboard layout gives it.
    QTest::sendKeyEvent(QTest::Click, View(), Qt::Key_unknown, QString::fromUtf8("\xE2\x82\xAC"), Qt::NoModifier);
    Docs().OnCommand(res::ID_FILE_SAVE);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("Line 2 holds a character that this file cannot hold"), std::string::npos)
        << ui.boxes[0].text;
    EXPECT_EQ(ui.boxes[0].text.substr(0, latin.size()), latin);
    EXPECT_EQ(Slurp(latin), "caf\xE9\n; two\n");
    EXPECT_TRUE(Docs().IsModified(0));
    // A character it can hold saves as its one byte.
    QTest::keyClick(View(), Qt::Key_Backspace);
    QTest::sendKeyEvent(QTest::Click, View(), Qt::Key_unknown, QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);
    Docs().OnCommand(res::ID_FILE_SAVE);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(Slurp(latin), "caf\xE9\n\xE9; two\n");
    EXPECT_FALSE(Docs().IsModified(0));
}

// Ctrl+S keeps what the file is: a second hard-linked name shows the typed
// text, and a writable file in a folder that takes no new file is saved where
// it is; no box, the window clean. One that cannot write says the real cause,
// the system's reason, never "The file is read only." for a file that is
// writable; the file keeps its bytes and the window stays modified. No other
// file is left either way. The full disk stops the superuser too; the
// unwritable folder binds only an ordinary user, so run as root that row skips
// with a message (the window is not run in a forked child).
TEST_F(EditorWindowTest, CtrlSKeepsWhatTheFileIsAndSaysTheRealCauseOfAFailure) {
    struct Case {
        const char* what;
        const char* folder;
        bool secondName;     // the file has a second hard-linked name
        bool modes;          // the folder is made unwritable
        bool full;           // no room on the disk
        const char* reason;  // the failure said after the file's name; null: saved
    };
    const Case cases[] = {
        {"no room on the disk", "full", false, false, true, "File too large"},
        {"a second hard link", "linked", true, false, false, nullptr},
        {"an unwritable folder", "shut", false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.modes && ::geteuid() == 0) {
            std::cout << "skipped as root, file modes do not bind it: " << c.what << "\n";
            continue;
        }
        const fs::path folder = scratch.path() / c.folder;
        fs::create_directory(folder);
        const std::string file = (folder / "edit.s").string();
        Write(file, "; old\n");
        if (c.secondName) fs::create_hard_link(file, folder / "second.s");
        ASSERT_TRUE(Docs().Open(file));
        View()->setFocus();
        QTest::keyClick(View(), Qt::Key_X);
        ASSERT_TRUE(Docs().IsModified(Docs().Count() - 1));
        ui.boxes.clear();
        if (c.modes) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        {
            std::optional<ScopedFileSizeLimit> noRoom;
            if (c.full) {
                noRoom.emplace(0);
                ASSERT_TRUE(noRoom->ok());
            }
            Key(Qt::Key_S, Qt::ControlModifier);
        }
        fs::permissions(folder, fs::perms::owner_all);
        const std::string text = c.reason ? "; old\n" : "x; old\n";
        if (c.reason) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, file + "\n" + c.reason);
        } else {
            EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
        }
        EXPECT_EQ(Slurp(file), text);
        if (c.secondName) {
            EXPECT_EQ(Slurp((folder / "second.s").string()), text);
            EXPECT_EQ(fs::hard_link_count(file), 2u);
        }
        EXPECT_EQ(Docs().IsModified(Docs().Count() - 1), c.reason != nullptr);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), c.secondName ? 2 : 1);
    }
}

// A build with an error, then a double click on its Build line: the editor
// opens the source at that line with the position marker; in a project folder
// of ASCII letters and in one of other letters too.
class EditorBuildTest : public ::testing::TestWithParam<const char*> {
protected:
    EditorBuildTest() : scratch("nwb-editbuild-") {
        program = (scratch.path() / "program").string() + "/";
        folder = (scratch.path() / GetParam()).string() + "/";
        fs::create_directories(program);
        fs::create_directories(folder);
        for (const char* tool : {"qasm32.so", "qasm32orvob.so", "pagegen", "norvanemcu.nvd", "qlink32.so"})
            fs::create_symlink(fs::path(NV_BIN_DIR) / tool, program + tool);
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
    }
    ~EditorBuildTest() override { window.reset(); }

    ScratchFolder scratch;
    std::string program, folder;
    shelltest::ScriptedUi ui;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
};

TEST_P(EditorBuildTest, ADoubleClickOnABuildErrorShowsItsLineWithTheMarker) {
    ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
    window->resize(1100, 720);
    window->show();
    const std::string source = folder + "counter.s";
    const std::string path = shelltest::WriteTestWorkspace(
        ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator", [&](nwb::NrProject& p) {
            std::string text = Slurp(fs::path(NV_SAMPLES_DIR) / "counter.s");
            // An unknown instruction on line 3 of the code.
            const size_t start = text.find("start:");
            text.insert(text.find('\n', start) + 1, "        bogus   a\n");
            std::ofstream(source, std::ios::binary) << text;
            std::string file = source;
            p.AddFile(file);
        });
    ASSERT_TRUE(window->Frame().OpenProject(path));
    window->Frame().Build().Tools().GetAssembler()->SetDebugDefaults();
    window->Frame().Build().Tools().GetLinker()->SetDebugDefaults();
    window->Frame().Build().StartBuild(nwb::kPriorityNormal);
    auto* pane = window->Output().Pane(nwb::PaneKind::Build);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window->Frame().IsBuildRunning() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    int errorLine = -1;
    for (int i = 0; i < pane->LineCount(); ++i)
        if (pane->Line(i).contains("line") && pane->Line(i).contains("counter.s")) errorLine = i;
    ASSERT_GE(errorLine, 0) << pane->toPlainText().toStdString();
    auto at = nwb::ParseBuildLine(pane->Line(errorLine).toStdString());
    ASSERT_TRUE(at);
    ASSERT_TRUE(pane->onLineActivated);
    pane->onLineActivated(errorLine);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    CNrREditView* view = window->Documents().ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(fs::path(window->Documents().ActiveFrame()->Doc().GetPathName()), fs::path(source));
    EXPECT_EQ(view->textCursor().blockNumber(), at->line0);
    EXPECT_EQ(view->textCursor().block().text().trimmed(), "bogus   a");
    EXPECT_TRUE(window->Documents().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(at->line0)] &
                nwb::kLinePositionMarker);
    SaveScreenshot(window.get(), "editor_build_error_line");

    // The line emptied by keys where it was shown, the next build saves it, assembles and links
    // in the same folder.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Delete);
    window->Frame().Build().StartBuild(nwb::kPriorityNormal);
    while (window->Frame().IsBuildRunning() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(pane->toPlainText().contains("demo.ld - 0 error(s)")) << pane->toPlainText().toStdString();
    EXPECT_TRUE(fs::exists(folder + "demo.ld"));
}

// The grave accent: the linker's command file carries it in its quoted names.
INSTANTIATE_TEST_SUITE_P(Folders, EditorBuildTest,
                         ::testing::Values("proj", "Projekt caf\xC3\xA9 \xC3\xBC", "it`s"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Ascii" : info.index == 1 ? "Utf8" : "GraveAccent");
                         });

}  // namespace

// A main window of its own, over a fresh profile in its own folder.
struct OwnWindow {
    explicit OwnWindow(const char* prefix)
        : scratch(prefix), profile((scratch.path() / "nwb.ini").string()), app(profile),
          window(ui, profile, NV_PROGRAM_FOLDER) {
        app.InitProfile();
    }
    ScratchFolder scratch;
    platform::ProfileStore profile;
    nwb::CNwbApp app;
    shelltest::ScriptedUi ui;
    nwb::qt::MainWindow window;
};

// Files with unusual line ends and line-breaking characters, each edited at
// one line by keys in the real view and saved: every byte outside the edit
// comes back as it was read, and the view shows the buffer's lines.
TEST(EditorLineEnds, AnEditAtOneLineSavesEveryOtherByteAsRead) {
    enum class Edit { TypeX, EnterAtEnd, JoinWithNext };
    struct Case {
        const char* name;
        std::string bytes;
        int line;
        Edit edit;
        std::string expected;
    } cases[] = {
        {"CR only", "\tnop\r\tld a,1\r\tnop\r", 0, Edit::TypeX, "x\tnop\r\tld a,1\r\tnop\r"},
        {"stray CR in a comment", "\tnop ; a\rb\n\tld a,1\n", 1, Edit::TypeX, "\tnop ; a\rb\nx\tld a,1\n"},
        {"stray CR on the edited line", "\tnop ; a\rb\n\tld a,1\n", 0, Edit::TypeX, "x\tnop ; a\rb\n\tld a,1\n"},
        {"U+2028 and U+2029", "a\xE2\x80\xA8" "b\r\nc\xE2\x80\xA9" "d\r\ne\r\n", 2, Edit::TypeX,
         "a\xE2\x80\xA8" "b\r\nc\xE2\x80\xA9" "d\r\nxe\r\n"},
        {"U+2029 on the edited line", "c\xE2\x80\xA9" "d\n", 0, Edit::TypeX, "xc\xE2\x80\xA9" "d\n"},
        {"mixed ends", "a\r\nb\nc\r\nd", 1, Edit::TypeX, "a\r\nxb\nc\r\nd"},
        {"no final end", "one\ntwo", 1, Edit::TypeX, "one\nxtwo"},
        {"Enter on a last line without end", "one\ntwo", 1, Edit::EnterAtEnd, "one\ntwo\n"},
        {"Enter takes the first line's end", "a\r\nb\n", 0, Edit::EnterAtEnd, "a\r\n\r\nb\n"},
        {"a join drops the end between the lines", "a\r\nb\nc\r\n", 0, Edit::JoinWithNext, "ab\nc\r\n"},
        {"one byte per character with a CR", "caf\xE9\r;\n\xFF\n", 1, Edit::TypeX, "caf\xE9\r;\nx\xFF\n"},
        {"the file holds the CR's stand-in", "\xE2\x8F\x8E\r\xE2\x8F\x8E\n", 0, Edit::TypeX,
         "x\xE2\x8F\x8E\r\xE2\x8F\x8E\n"},
        {"a frame marker", "a\xEF\xB7\x90" "b\n", 0, Edit::TypeX, "xa\xEF\xB7\x90" "b\n"},
    };
    OwnWindow own("nwb-line-ends-");
    ASSERT_EQ(own.window.Create(), nwb::CMainFrame::kCreateOk);
    own.window.show();
    auto& [scratch, profile, app, ui, window] = own;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = scratch.path() / "f.s";
        std::ofstream(file, std::ios::binary) << c.bytes;
        ASSERT_TRUE(window.Documents().Open(file.string()));
        CNrREditView* view = window.Documents().ActiveView();
        CChildFrame& frame = view->Frame();
        // One notion of a line: the view shows the buffer's lines, each on one row.
        EXPECT_EQ(view->document()->blockCount(), frame.Doc().GetEdit().GetLineCount());
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            EXPECT_EQ(b.layout()->lineCount(), 1) << "line " << b.blockNumber();
        if (c.name == std::string("U+2028 and U+2029") || c.name == std::string("CR only"))
            SaveScreenshot(view, c.name[0] == 'C' ? "editor_lone_cr" : "editor_line_separators");
        view->setFocus();
        view->GoToLine0(c.line);
        switch (c.edit) {
        case Edit::TypeX:
            QTest::keyClicks(view, "x");
            break;
        case Edit::EnterAtEnd:
            QTest::keyClick(view, Qt::Key_End);
            QTest::keyClick(view, Qt::Key_Return);
            break;
        case Edit::JoinWithNext:
            QTest::keyClick(view, Qt::Key_End);
            QTest::keyClick(view, Qt::Key_Delete);
            break;
        }
        ASSERT_TRUE(frame.Doc().IsModified());
        window.Documents().OnCommand(res::ID_FILE_SAVE);
        EXPECT_EQ(Slurp(file), c.expected);
        EXPECT_FALSE(frame.Doc().IsModified());
        frame.CloseQuietly();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// A long C file opened lazily: lines far below the window are not coloured
// until shown; Find and Go To reach them (coloured when they show), a save
// gives back every byte, and after edits that open and close block comments
// every line's colours are those of a fresh walk over the whole text.
TEST(EditorLazyColouring, FarLinesAreFoundSavedAndColouredAsAFreshWalkAfterEdits) {
    OwnWindow own("nwb-lazy-");
    ASSERT_EQ(own.window.Create(), nwb::CMainFrame::kCreateOk);
    own.window.resize(1000, 700);
    own.window.show();
    auto& [scratch, profile, app, ui, window] = own;
    constexpr int kLines = 20000;
    std::string bytes;
    for (int i = 0; i < kLines; ++i) {
        if (i % 1000 == 500) bytes += "/* block " + std::to_string(i) + "\r\n";
        else if (i % 1000 == 510) bytes += "end */ int a" + std::to_string(i) + ";\r\n";
        else bytes += "int value_" + std::to_string(i) + " = compute(\"x\", " + std::to_string(i) + "); // marker_" +
                      std::to_string(i) + "\r\n";
    }
    const fs::path file = scratch.path() / "long.c";
    std::ofstream(file, std::ios::binary) << bytes;
    auto& docs = window.Documents();
    ASSERT_TRUE(docs.Open(file.string()));
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    settle();
    CNrREditView* view = docs.ActiveView();
    CChildFrame& frame = view->Frame();
    nwb::qt::SourceHighlighter& colours = frame.Highlighter();
    EXPECT_TRUE(colours.IsColoured(0));
    EXPECT_FALSE(colours.IsColoured(15505));
    EXPECT_FALSE(colours.IsColoured(18000));
    const nwb::Colour commentColour = frame.Doc().GetEdit().Settings().comment;
    const auto colourAt = [&](int line, int column) {
        QTextBlock b = view->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (column >= r.start && column < r.start + r.length) return r.format.foreground().color();
        return QColor();
    };
    const QColor comment(commentColour & 0xFF, (commentColour >> 8) & 0xFF, (commentColour >> 16) & 0xFF);
    // Find reaches a line inside a block comment far below; shown, it is coloured as comment.
    nwb::qt::FindRequest find;
    find.what = "marker_15505";
    find.down = true;
    view->setFocus();
    ASSERT_TRUE(view->Find(find));
    EXPECT_EQ(view->textCursor().blockNumber(), 15505);
    settle();
    EXPECT_TRUE(colours.IsColoured(15505));
    EXPECT_EQ(colourAt(15505, 0), comment);
    // Go To another one: coloured once shown, and not as comment.
    view->GoToLine0(18000);
    settle();
    EXPECT_TRUE(colours.IsColoured(18000));
    EXPECT_NE(colourAt(18000, 0), comment);
    // A save gives back every byte, with the one typed.
    view->GoToLine0(0);
    QTest::keyClicks(view, "x");
    docs.OnCommand(res::ID_FILE_SAVE);
    EXPECT_EQ(Slurp(file), "x" + bytes);
    EXPECT_TRUE(ui.boxes.empty());

    // Edits that open and close block comments, here and far below.
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClicks(view, "/*");  // opens a comment over lines 0 to 510
    settle();
    EXPECT_EQ(colourAt(1, 0), comment);
    view->GoToLine0(12505);
    QTest::keyClicks(view, "*/");  // closes the comment opened at line 12500 early
    view->GoToLine0(16000);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "/* open");
    view->GoToLine0(7503);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Delete);  // joins two lines inside a comment
    view->GoToLine0(3000);
    QTest::keyClicks(view, "/*");  // a comment opened and closed again on the next key
    QTest::keyClick(view, Qt::Key_Backspace);
    for (int i = 0; i < 100000 && colours.StatesKnown() < view->document()->blockCount(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(colours.StatesKnown(), view->document()->blockCount());
    colours.ColourAll();
    nwb::NrISECEdit& edit = frame.Doc().GetEdit();
    uint32_t state = 0;
    int wrong = 0;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        const std::string text = b.text().toStdString();
        const auto spans = edit.ColourLine(text, nwb::NrISECEdit::KindOfState(state));
        state = edit.NextCommentState(state, text);
        const auto formats = b.layout()->formats();
        bool same = formats.size() == static_cast<qsizetype>(spans.size());
        for (size_t k = 0; same && k < spans.size(); ++k) {
            const QColor c = formats[static_cast<qsizetype>(k)].format.foreground().color();
            same = formats[static_cast<qsizetype>(k)].start == static_cast<int>(spans[k].start) &&
                   formats[static_cast<qsizetype>(k)].length == static_cast<int>(spans[k].length) &&
                   c == QColor(spans[k].colour & 0xFF, (spans[k].colour >> 8) & 0xFF, (spans[k].colour >> 16) & 0xFF);
        }
        if (!same && ++wrong < 5) ADD_FAILURE() << "line " << b.blockNumber() << ": " << text;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(colourAt(300, 0), comment);
    EXPECT_NE(colourAt(3000, 0), comment);
    EXPECT_EQ(colourAt(16001, 0), comment);
}

// The source windows need only the frame's editor face: over a recording one and no main frame,
// the caret pane follows the caret, gets the caret's place as the view takes and loses the
// focus, and a click into the text runs the document check once with the frame's own focus check
// held off around it.
class RecordingEditorFrame : public nwb::EditorFrame {
public:
    struct Caret {
        int column, line;
        bool show;
        bool operator==(const Caret&) const = default;
    };
    nwb::FrameWindow* Window() override { return &window; }
    // As the main frame: a hidden caret empties the pane.
    void SetCaretPositionPane(int column, int line, bool show) override {
        carets.push_back({column, line, show});
        if (!show) window.SetPaneText(res::ID_INDICATOR_CARET, "");
    }
    void SetFocusCheckSuppressed(bool on) override { suppressed = on; }
    void CheckDocumentsOnDisk() override { checksSuppressed.push_back(suppressed); }
    shelltest::FakeWindow window;
    std::vector<Caret> carets;
    bool suppressed = false;
    std::vector<bool> checksSuppressed;
};

TEST(EditorFrameFace, TheEditorRunsOverTheFramesEditorFaceAlone) {
    ScratchFolder scratch("nwb-editor-face-");
    platform::ProfileStore profile((scratch.path() / "nwb.ini").string());
    shelltest::ScriptedUi ui;
    shelltest::ScriptedShellDialogs dialogs;
    RecordingEditorFrame frame;
    QMdiArea area;
    area.resize(600, 400);
    area.show();
    nwb::qt::SourceDocuments docs(&area, nwb::qt::EditorContext{frame, ui, dialogs, profile, NV_PROGRAM_FOLDER});
    const fs::path file = scratch.path() / "a.s";
    std::ofstream(file, std::ios::binary) << "\tnop\n\tld a,1\n\tnop\n";
    ASSERT_TRUE(docs.Open(file.string()));
    CNrREditView* view = docs.ActiveView();
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(&area);
    view->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(frame.carets.back(), (RecordingEditorFrame::Caret{1, 1, true}));

    view->GoToLine0(2);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(frame.window.panes[res::ID_INDICATOR_CARET], nwb::LineColText(3, 4));

    frame.checksSuppressed.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(frame.checksSuppressed, std::vector<bool>{true});
    EXPECT_FALSE(frame.suppressed) << "the frame's focus check is back after the window's own";

    view->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.carets.back().show);
    EXPECT_EQ(frame.window.panes[res::ID_INDICATOR_CARET], "");
    // A stop shown at the line the caret already stood on fills the emptied pane again.
    const int caretLine0 = view->textCursor().blockNumber();
    view->GoToLine0(caretLine0);
    EXPECT_EQ(frame.window.panes[res::ID_INDICATOR_CARET], nwb::LineColText(caretLine0 + 1, 0));
    EXPECT_TRUE(ui.boxes.empty());
    docs.ActiveFrame()->CloseQuietly();
}
