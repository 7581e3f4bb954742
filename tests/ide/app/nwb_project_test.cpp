#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "../shell/project_frame.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/app/nwb_run.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/splash_window.h"
#include "platform/paths.h"

namespace {

QStringList Sources(QTreeWidget* tree) {
    QStringList out;
    auto found = tree->findItems("Source Files", Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return out;
    for (int i = 0; i < found.front()->childCount(); ++i)
        out << QString::fromStdString(std::filesystem::path(found.front()->child(i)->text(0).toStdString()).filename());
    return out;
}

// Runs nwb with `arg` on its command line; `act` runs once the window shows,
// then File > Exit ends the program. A box left open ends the run as failed.
int RunWith(const std::string& arg, const std::function<void(nwb::qt::MainWindow&)>& act) {
    std::string a = arg;
    char name[] = "nwb";
    char* argv[] = {name, a.data(), nullptr};
    return nwb::RunNwb(2, argv, [&](nwb::qt::MainWindow& w) {
        QTimer::singleShot(300, &w, [&w, &act] {
            w.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
            // The splash takes the first key or click; its time ends it too.
            EXPECT_TRUE(QTest::qWaitFor([] { return nwb::qt::NrSplashWnd::Current() == nullptr; }, 3000));
            act(w);
            w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
        });
        QTimer::singleShot(20000, &w, [] {
            ADD_FAILURE() << "a dialog was left open";
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
            QApplication::exit(1);
        });
    });
}

// `nwb /p/demo` opens /p/demo.nws: the tree shows its sources; Delete in the
// tree removes the selected one; the saved project opens without it.
TEST(NwbProject, CommandLineOpensTheWorkspaceAndDeleteRemovesFiles) {
    ScratchFolder scratch("nwb-project-");
    ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string program = platform::folderOfCode(reinterpret_cast<const void*>(&nwb::RunNwb));
    const std::string projects = scratch.path().string() + "/p/";
    std::filesystem::create_directories(projects);
    shelltest::ScriptedUi ui;
    shelltest::WriteTestWorkspace(ui, program, projects, "demo", {"main.s", "util.s"});

    QStringList first, afterDelete, second;
    int status = RunWith(projects + "demo", [&](nwb::qt::MainWindow& w) {
        auto* tree = w.findChild<QTreeWidget*>("59394");
        first = Sources(tree);
        auto found = tree->findItems("main.s", Qt::MatchEndsWith | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty());
        QRect r = tree->visualItemRect(found.front());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + tree->iconSize().width() + 10, r.center().y()));
        QTest::keyClick(tree, Qt::Key_Delete);
        afterDelete = Sources(tree);
        SaveScreenshot(&w, "nwb_project_open");
        EXPECT_TRUE(w.Frame().ProjectCommands().SaveProject());
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, (QStringList{"main.s", "util.s"}));
    EXPECT_EQ(afterDelete, QStringList{"util.s"});

    status = RunWith(projects + "demo", [&](nwb::qt::MainWindow& w) { second = Sources(w.findChild<QTreeWidget*>("59394")); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(second, QStringList{"util.s"});
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
