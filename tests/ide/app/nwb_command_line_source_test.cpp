// A source given on nwb's command line, as a file manager opens one, after a
// save of it was killed half way through its in-place write: the box naming
// the part-written file and the copy of its old text comes before the user
// can type into it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/file_text.h"
#include "common/killed_save.h"
#include "common/scratch_folder.h"
#include "ide/app/nwb_run.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/source_documents.h"
#include "start_boxes.h"

// Named: the test programs are built as one unit with the other start-up tests.
namespace command_line_source {

namespace fs = std::filesystem;

// What the program showed in a box, and the state of things then.
struct BoxSeen {
    std::string text;
    bool copyThere = false;
    int documentsOpen = -1;
};

bool g_watching = false;
std::vector<BoxSeen>* g_seen = nullptr;
std::string g_copy;
nwb::qt::MainWindow* g_window = nullptr;

// Runs as the program's application object is made: every box is noted and answered.
void WatchBoxes() {
    if (!g_watching) return;
    AnswerStartBoxes([](QMessageBox* box) {
        g_seen->push_back({box->text().toStdString(), fs::exists(g_copy),
                           g_window ? g_window->Frame().Documents().Count() : -1});
    });
}

// Once for the test program: every application object made after it is watched.
void WatchEveryStart() {
    static bool added = false;
    if (!added) qAddPreRoutine(&WatchBoxes);
    added = true;
}

TEST(NwbCommandLineSource, APartWrittenSourceIsNamedWithItsKeptCopyBeforeTheFirstKey) {
    WatchEveryStart();
    ScratchFolder scratch("nwb-cmdline-");
    ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", scratch.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string folder = scratch.path().string() + "/src/";
    fs::create_directories(folder);
    const std::string source = folder + "main.s";
    const std::string old = std::string(5000, ';') + "\n";
    std::ofstream(source, std::ios::binary) << old;
    // A second name: the save writes the file in place, its old text kept beside it.
    fs::create_hard_link(source, folder + "alias.s");
    ASSERT_TRUE(KilledSave(source, std::string(8000, 'x')));
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".nvold") g_copy = e.path().string();
    ASSERT_FALSE(g_copy.empty());
    const std::string partWritten = ReadAll(source);
    ASSERT_NE(partWritten, old);

    std::vector<BoxSeen> seen;
    g_seen = &seen;
    g_watching = true;
    std::string typedAndSaved;
    bool copyAfterSave = true;
    char name[] = "nwb";
    std::string arg = source;
    char* argv[] = {name, arg.data(), nullptr};
    const int exitStatus = nwb::RunNwb(
        2, argv,
        [&](nwb::qt::MainWindow& w) {
            // The user's first key, then Ctrl+S, once the window is theirs.
            QTimer::singleShot(100, &w, [&w, &typedAndSaved, &copyAfterSave, &source] {
                nwb::qt::CNrREditView* view = w.Documents().ActiveView();
                if (view == nullptr) {
                    ADD_FAILURE() << "the source did not open";
                    w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
                    return;
                }
                w.activateWindow();
                (void)QTest::qWaitForWindowActive(&w);
                view->setFocus();
                QTest::keyClick(view, Qt::Key_Home);
                QTest::keyClicks(view, "A");
                w.Commands().UpdateAll();
                QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
                for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
                typedAndSaved = ReadAll(source);
                copyAfterSave = fs::exists(g_copy);
                w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
            });
            QTimer::singleShot(30000, &w, [] {
                ADD_FAILURE() << "a dialog was left open";
                QApplication::exit(1);
            });
        },
        [](nwb::qt::MainWindow& w) { g_window = &w; });
    g_watching = false;
    g_window = nullptr;
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(exitStatus, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, source + ": a save that did not end may have left it part written; its earlier content is kept in " +
                                g_copy + "; a save of the file may remove it.\n");
    EXPECT_TRUE(seen[0].copyThere);
    EXPECT_EQ(seen[0].documentsOpen, 0) << "the source was open before the box";
    // Told, the user's save goes through and, as said, takes the copy away.
    EXPECT_EQ(typedAndSaved, "A" + partWritten);
    EXPECT_FALSE(copyAfterSave);
    EXPECT_EQ(ReadAll(folder + "alias.s"), typedAndSaved);
}

// The program started with no file, closed again once its window is shown: the boxes it showed.
std::vector<BoxSeen> StartAndExit(const std::vector<std::string>& args) {
    std::vector<BoxSeen> seen;
    g_seen = &seen;
    g_watching = true;
    std::vector<std::string> words{"nwb"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int exitStatus = nwb::RunNwb(
        static_cast<int>(words.size()), argv.data(),
        [](nwb::qt::MainWindow& w) {
            QTimer::singleShot(100, &w, [&w] { w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger(); });
        },
        [](nwb::qt::MainWindow& w) { g_window = &w; });
    g_watching = false;
    g_window = nullptr;
    EXPECT_EQ(exitStatus, 0);
    return seen;
}

// A save killed in place, then the source's folder renamed before the next
// start, which opens the file by its other hard-link name, in another folder:
// the box names the copy of its old text (beside the file in the renamed
// folder) with the name the file was opened by, before its document opens,
// and nothing more is said. The file then deleted under both names, the next
// start names the copy with the file it was made for; the copy stays.
TEST(NwbCommandLineSource, ACopyIsNamedWithItsFileUnderAnyNameOrElseAtTheNextStart) {
    WatchEveryStart();
    ScratchFolder scratch("nwb-cmdline-");
    ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", (scratch.path() / "state").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string root = scratch.path().string() + "/";
    fs::create_directories(root + "firmware");
    fs::create_directories(root + "names");
    const std::string source = root + "firmware/main.s";
    const std::string alias = root + "names/alias.s";
    const std::string old = std::string(5000, ';') + "\n";
    std::ofstream(source, std::ios::binary) << old;
    fs::create_hard_link(source, alias);
    ASSERT_TRUE(KilledSave(source, std::string(8000, 'x')));
    fs::rename(root + "firmware", root + "firmware-v2");
    g_copy.clear();
    for (const auto& e : fs::directory_iterator(root + "firmware-v2"))
        if (e.path().extension() == ".nvold") g_copy = e.path().string();
    ASSERT_FALSE(g_copy.empty());

    const std::vector<BoxSeen> first = StartAndExit({alias});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, alias + ": a save that did not end may have left it part written; its earlier content is "
                                     "kept in " + g_copy + "; a save of the file may remove it.\n");
    EXPECT_EQ(first[0].documentsOpen, 0) << "the source was open before the box";

    fs::remove(root + "firmware-v2/main.s");
    fs::remove(alias);
    const std::vector<BoxSeen> second = StartAndExit({});
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, alias + ": a save that did not end may have left it part written; its earlier content "
                                      "is kept in " + g_copy + ". The file is no longer there: the copy stays until "
                                      "you remove it.\n");
    EXPECT_TRUE(fs::exists(g_copy));
}

}  // namespace command_line_source
