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

TEST(NwbCommandLineSource, APartWrittenSourceIsNamedWithItsKeptCopyBeforeTheFirstKey) {
    qAddPreRoutine(&WatchBoxes);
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

}  // namespace command_line_source
