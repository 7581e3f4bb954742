// What another program wrote is kept: a save through the main window (Ctrl+S,
// Save All, the save before F7) over a file changed since the editor read or
// last wrote it asks first, and the user's answer decides; a build whose save
// did not happen stops instead of building the old file; the reload question
// says when it drops unsaved edits; a byte order mark survives a save.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/fake_file_system_calls.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "outside_writer.h"

namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using nwb::MsgAnswer;
using nwb::qt::CNrREditView;

using outside::Change;
using outside::MtimeOf;
using outside::SetMtime;
using outside::Slurp;
using outside::Spill;

// A project of one source, counter.s, in a window over the built tools.
class OutsideChangeTest : public ::testing::Test {
protected:
    OutsideChangeTest() : scratch("nwb-outside-") {
        program = (scratch.path() / "program").string() + "/";
        folder = (scratch.path() / "proj").string() + "/";
        fs::create_directories(program);
        fs::create_directories(folder);
        for (const char* tool : {"qasm32.so", "qasm32orvob.so", "pagegen", "norvanemcu.nvd", "qlink32.so"})
            fs::create_symlink(fs::path(NV_BIN_DIR) / tool, program + tool);
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        app = std::make_unique<nwb::CNwbApp>(*profile);
        app->InitProfile();
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
        source = folder + "counter.s";
        original = Slurp(fs::path(NV_SAMPLES_DIR) / "counter.s");
    }
    ~OutsideChangeTest() override { window.reset(); }

    void SetUp() override {
        ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
        window->SetApplication(app.get());
        window->resize(1100, 720);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const std::string path = shelltest::WriteTestWorkspace(
            ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator", [&](nwb::NrProject& p) {
                Spill(source, original);
                std::string file = source;
                p.AddFile(file);
            });
        ASSERT_TRUE(window->Frame().OpenProject(path));
        window->Frame().Build().Tools().GetAssembler()->SetDebugDefaults();
        window->Frame().Build().Tools().GetLinker()->SetDebugDefaults();
        ui.boxes.clear();
    }

    void Settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    CNrREditView* View() { return window->Documents().ActiveView(); }
    nwb::CNwbDoc& Doc() { return window->Documents().ActiveFrame()->Doc(); }
    // Opens the source and puts `line` above its first line by keys.
    void OpenAndEdit(const char* line) {
        ASSERT_TRUE(window->Documents().Open(source));
        View()->setFocus();
        View()->GoToLine0(0);
        QTest::keyClick(View(), Qt::Key_Home);
        QTest::keyClicks(View(), line);
        QTest::keyClick(View(), Qt::Key_Return);
        ASSERT_TRUE(Doc().IsModified());
    }
    // A command as the window's menu or toolbar gives it.
    void Command(unsigned id) {
        window->Commands().UpdateAll();
        QAction* action = window->Commands().Action(id);
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        Settle();
    }
    void CtrlS() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        View()->setFocus();
        window->Commands().UpdateAll();
        QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    }
    void WaitForBuild() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (window->Frame().IsBuildRunning() && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Settle();
    }
    QString BuildPane() { return window->Output().Pane(nwb::PaneKind::Build)->toPlainText(); }
    void CloseAll() {
        while (window->Documents().Count() > 0) window->Documents().Close(0);
        Settle();
    }

    ScratchFolder scratch;
    std::string program, folder, source, original;
    shelltest::ScriptedUi ui;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::CNwbApp> app;
    std::unique_ptr<nwb::qt::MainWindow> window;
};

TEST_F(OutsideChangeTest, ASaveOverAnOutsideChangeAsksAndKeepsTheirTextUnlessToldToWriteOver) {
    enum class Save { CtrlS, SaveAll, F7 };
    struct Situation {
        const char* name;
        Change change;
        Save save;
    } situations[] = {
        {"changed while focused, Ctrl+S", Change::Later, Save::CtrlS},
        {"an older time, Ctrl+S", Change::Older, Save::CtrlS},
        {"same size and time, another file renamed over it, Ctrl+S", Change::SameSizeAndTimeNewFile, Save::CtrlS},
        {"F7 with the source edited", Change::Later, Save::F7},
        {"Save All", Change::Later, Save::SaveAll},
    };
    const std::string ours = "; ours\n" + original;
    // Their text: for the rows that keep the size, one byte of the first comment changed.
    std::string sameSize = original;
    sameSize[2] = sameSize[2] == '#' ? '$' : '#';
    const std::string later = "; theirs, from a generator\n" + original;
    for (const Situation& s : situations) {
        for (const MsgAnswer answer : {MsgAnswer::Reload, MsgAnswer::WriteOver}) {
            SCOPED_TRACE(std::string(s.name) + (answer == MsgAnswer::Reload ? ", keeps theirs" : ", writes over"));
            Spill(source, original);
            const timespec readTime{1700000000, 500};
            SetMtime(source, readTime);
            OpenAndEdit("; ours");
            const std::string theirs = s.change == Change::Later ? later : sameSize;
            ASSERT_NO_FATAL_FAILURE(outside::WriteAsAnotherProgram(source, theirs, s.change, readTime));
            if (s.change != Change::Later) {
                ASSERT_EQ(fs::file_size(source), original.size());
            }
            ui.boxes.clear();
            ui.answers = {answer};
            switch (s.save) {
            case Save::CtrlS: CtrlS(); break;
            case Save::SaveAll: Command(res::ID_FILE_SAVE_ALL); break;
            case Save::F7:
                Command(res::ID_BUILD_BUILD);
                WaitForBuild();
                break;
            }
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, source + "\n\n" + res::LoadString(res::IDS_FILE_CHANGED_BEFORE_SAVE));
            EXPECT_EQ(ui.boxes[0].buttons, nwb::MsgButtons::ReloadWriteOverSaveAsCancel);
            EXPECT_FALSE(Doc().IsModified());
            if (answer == MsgAnswer::Reload) {
                EXPECT_EQ(Slurp(source), theirs);
                // The editor shows their text now, and a save changes nothing.
                EXPECT_EQ(View()->document()->toPlainText().toStdString(), theirs);
                CtrlS();
                EXPECT_EQ(Slurp(source), theirs);
            } else {
                EXPECT_EQ(Slurp(source), ours);
            }
            if (s.save == Save::F7) {
                // The build ran on what the editor shows, and the check after it asks nothing.
                EXPECT_TRUE(BuildPane().contains("demo.ld - 0 error(s)")) << BuildPane().toStdString();
            }
            EXPECT_EQ(ui.boxes.size(), 1u);
            CloseAll();
        }
    }
}

// The focus coming back while a save's box is open runs the document check
// inside the box's loop: it leaves the documents alone (none is closed and
// opened again under the walk of Save All, none is asked about while its own
// save asks), so every save still happens as answered. A file written again
// while its box was open is asked about again.
TEST_F(OutsideChangeTest, TheDocumentCheckWaitsWhileASaveAsks) {
    const std::string other = folder + "other.s";
    Spill(other, "; other\n");
    Spill(source, original);
    OpenAndEdit("; ours");
    ASSERT_TRUE(window->Documents().Open(other));
    View()->setFocus();
    QTest::keyClicks(View(), "x");
    for (const std::string& path : {source, other}) {
        Spill(path, "; theirs\n");
        SetMtime(path, {1, 0});
    }
    ui.boxes.clear();
    ui.answers = {MsgAnswer::WriteOver, MsgAnswer::WriteOver, MsgAnswer::WriteOver};
    int checks = 0;
    ui.onBox = [&](const std::string&) {
        // Written once more while its box is open, then the focus comes back.
        if (checks++ == 0) Spill(source, "; theirs again\n");
        window->Frame().CheckDocumentsOnDisk();
    };
    Command(res::ID_FILE_SAVE_ALL);
    ui.onBox = nullptr;
    EXPECT_EQ(checks, 3);
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].text, ui.boxes[1].text);
    for (const auto& box : ui.boxes) EXPECT_EQ(box.buttons, nwb::MsgButtons::ReloadWriteOverSaveAsCancel);
    EXPECT_EQ(window->Documents().Count(), 2);
    EXPECT_EQ(Slurp(source), "; ours\n" + original);
    EXPECT_EQ(Slurp(other), "x; other\n");
    EXPECT_FALSE(window->Documents().IsModified(0));
    EXPECT_FALSE(window->Documents().IsModified(1));
    CloseAll();

    // Ctrl+S of one document: the check in its box leaves that document to its save.
    Spill(source, original);
    OpenAndEdit("; ours");
    Spill(source, "; theirs\n");
    SetMtime(source, {1, 0});
    ui.boxes.clear();
    ui.answers = {MsgAnswer::WriteOver, MsgAnswer::WriteOver};
    ui.onBox = [&](const std::string&) {
        if (ui.boxes.size() == 1) Spill(source, "; theirs again\n");
        window->Frame().CheckDocumentsOnDisk();
    };
    CtrlS();
    ui.onBox = nullptr;
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].buttons, nwb::MsgButtons::ReloadWriteOverSaveAsCancel);
    EXPECT_EQ(Slurp(source), "; ours\n" + original);
    EXPECT_EQ(window->Documents().Count(), 1);
    CloseAll();
}

TEST_F(OutsideChangeTest, F7AfterARefusedSaveStopsAndSaysWhichFileWasNotSaved) {
    // The edit does not assemble: were the build to run on the file on disk it would end without an error.
    enum class Refusal { ReadOnlyCancelled, OutsideChangeCancelled };
    struct Run {
        const char* name;
        unsigned command;
    } runs[] = {{"F7", res::ID_BUILD_BUILD}, {"Rebuild All", res::ID_BUILD_REBUILD_ALL}, {"Compile", res::ID_BUILD_COMPILE}};
    for (const Run& run : runs) {
        for (const Refusal refusal : {Refusal::ReadOnlyCancelled, Refusal::OutsideChangeCancelled}) {
            SCOPED_TRACE(std::string(run.name) + (refusal == Refusal::ReadOnlyCancelled ? ", read-only" : ", changed outside"));
            Spill(source, original);
            fs::remove(folder + "demo.ld");
            fs::remove(folder + "counter.o");
            OpenAndEdit("        bogus   a");
            std::string onDisk = original;
            if (refusal == Refusal::ReadOnlyCancelled) {
                // The editor takes a file without write bits as read-only whoever runs it.
                fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            } else {
                onDisk = "; theirs\n" + original;
                Spill(source, onDisk);
                SetMtime(source, {1, 0});
            }
            ui.boxes.clear();
            ui.answers = {MsgAnswer::Cancel};
            View()->setFocus();
            Command(run.command);
            WaitForBuild();
            ASSERT_EQ(ui.boxes.size(), 1u);
            const QString pane = BuildPane();
            std::string said = res::LoadString(res::IDS_BUILD_STOPPED_NOT_SAVED);
            said.replace(said.find("%s"), 2, source);
            EXPECT_TRUE(pane.contains(QString::fromStdString(said))) << pane.toStdString();
            EXPECT_TRUE(pane.contains(QString::fromStdString(res::LoadString(res::IDS_TOOL_CANCELLED))));
            EXPECT_FALSE(pane.contains("error(s)")) << pane.toStdString();
            EXPECT_FALSE(fs::exists(folder + "demo.ld"));
            EXPECT_FALSE(fs::exists(folder + "counter.o"));
            EXPECT_TRUE(Doc().IsModified());
            EXPECT_EQ(window->Documents().ActiveFrame()->windowTitle(), "counter.s *");
            EXPECT_EQ(Slurp(source), onDisk);
            if (run.command == res::ID_BUILD_BUILD && refusal == Refusal::ReadOnlyCancelled)
                SaveScreenshot(window.get(), "build_stopped_not_saved");
            fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
            CloseAll();
        }
    }
}

// F7 on a full disk: the source's save fails and its box says why; the build
// stops with a line that the file could not be written and why, and no line
// says the user cancelled, which the user did not.
TEST_F(OutsideChangeTest, F7OnAFullDiskSaysTheWriteFailedNotThatTheUserCancelled) {
    Spill(source, original);
    fs::remove(folder + "demo.ld");
    fs::remove(folder + "counter.o");
    OpenAndEdit("        bogus   a");
    FakeFileSystemCalls disk;
    disk.fill();
    {
        const platform::ScopedFileSystemCalls full(disk);
        ui.boxes.clear();
        View()->setFocus();
        Command(res::ID_BUILD_BUILD);
        WaitForBuild();
    }
    const std::string reason = std::strerror(ENOSPC);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(reason), std::string::npos) << ui.boxes[0].text;
    const QString pane = BuildPane();
    std::string said = res::LoadString(res::IDS_BUILD_STOPPED_NOT_WRITTEN);
    said.replace(said.find("%s"), 2, source);
    said.replace(said.find("%s"), 2, reason);
    EXPECT_TRUE(pane.contains(QString::fromStdString(said))) << pane.toStdString();
    EXPECT_FALSE(pane.contains(QString::fromStdString(res::LoadString(res::IDS_TOOL_CANCELLED)))) << pane.toStdString();
    EXPECT_FALSE(pane.contains("error(s)")) << pane.toStdString();
    EXPECT_FALSE(fs::exists(folder + "counter.o"));
    EXPECT_EQ(Slurp(source), original);
    EXPECT_TRUE(Doc().IsModified());
    CloseAll();
}

// Go brings the project up to date first: a refused save stops it there, before
// a build, a connection or a run of the program built from the old file.
TEST_F(OutsideChangeTest, GoAfterARefusedSaveNeitherBuildsNorRuns) {
    Spill(source, original);
    OpenAndEdit("        bogus   a");
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ui.boxes.clear();
    ui.answers = {MsgAnswer::Cancel};
    Command(res::ID_DEBUG_GO_F5);
    WaitForBuild();
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(ui.boxes.size(), 1u) << ui.boxes.back().text;
    EXPECT_EQ(ui.boxes[0].text, source + nwb::kReadOnlySaveText);
    EXPECT_FALSE(window->Frame().IsConnected());
    EXPECT_FALSE(fs::exists(folder + "demo.ld"));
    EXPECT_TRUE(Doc().IsModified());
    CloseAll();
}

TEST_F(OutsideChangeTest, TheReloadQuestionSaysWhenUnsavedEditsGoAndATimeSetBackIsAChange) {
    struct Case {
        const char* name;
        bool edited;
        long shift;  // seconds the other program's time lies after the read one
    } cases[] = {
        {"no edits, a later time", false, 10},
        {"no edits, an earlier time", false, -3600},
        {"unsaved edits, a later time", true, 10},
        {"unsaved edits, an earlier time", true, -3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spill(source, original);
        SetMtime(source, {1700000000, 0});
        if (c.edited) {
            OpenAndEdit("; ours");
        } else {
            ASSERT_TRUE(window->Documents().Open(source));
        }
        const std::string theirs = "; theirs\n" + original;
        Spill(source, theirs);
        SetMtime(source, {1700000000 + c.shift, 0});
        ui.boxes.clear();
        ui.answers = {MsgAnswer::No};
        window->Frame().CheckDocumentsOnDisk();
        Settle();
        ASSERT_EQ(ui.boxes.size(), 1u);
        const unsigned question = c.edited ? res::IDS_FILE_CHANGED_OUTSIDE_UNSAVED : res::IDS_FILE_CHANGED_OUTSIDE;
        EXPECT_EQ(ui.boxes[0].text, source + "\n\n" + res::LoadString(question));
        // Asked once per change.
        window->Frame().CheckDocumentsOnDisk();
        EXPECT_EQ(ui.boxes.size(), 1u);
        // Yes at the next change drops the edits and shows the file.
        Spill(source, original);
        SetMtime(source, {1700000000 + c.shift - 1, 0});
        ui.answers = {MsgAnswer::Yes};
        window->Frame().CheckDocumentsOnDisk();
        Settle();
        ASSERT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(ui.boxes[1].text, source + "\n\n" + res::LoadString(question));
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_EQ(View()->document()->toPlainText().toStdString(), original);
        CloseAll();
    }
}

// A source that begins with a byte order mark, edited by keys in the real
// view, saved, the edit undone and saved again: the file holds the mark
// after the first save and every byte of the original after the second.
TEST_F(OutsideChangeTest, AByteOrderMarkSurvivesASaveAndUndoBringsBackEveryByte) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string bytes;
        int line;
        std::string edited;
    } cases[] = {
        {"mark, LF", bom + "; first\n\tnop\n", 1, bom + "; first\nx\tnop\n"},
        {"mark, CRLF", bom + "; first\r\n\tnop\r\n\tnop\r\n", 2, bom + "; first\r\n\tnop\r\nx\tnop\r\n"},
        {"mark, an edit at the end of its own line", bom + "; first\n\tnop\n", 0, bom + "; firstx\n\tnop\n"},
    };
    const std::string file = folder + "marked.s";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spill(file, c.bytes);
        ASSERT_TRUE(window->Documents().Open(file));
        View()->setFocus();
        View()->GoToLine0(c.line);
        QTest::keyClick(View(), c.line == 0 ? Qt::Key_End : Qt::Key_Home);
        QTest::keyClicks(View(), "x");
        ASSERT_TRUE(Doc().IsModified());
        CtrlS();
        EXPECT_EQ(Slurp(file), c.edited);
        QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
        Settle();
        CtrlS();
        EXPECT_EQ(Slurp(file), c.bytes);
        CloseAll();
    }
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
