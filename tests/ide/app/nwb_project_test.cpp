#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// A run of the program offscreen with a settings folder of its own and a
// folder "p/" for its projects; the settings folder is forgotten at the end.
struct NwbRig {
    explicit NwbRig(const char* prefix) : scratch(prefix) {
        ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::filesystem::create_directories(projects);
    }
    ~NwbRig() { ::unsetenv("XDG_CONFIG_HOME"); }
    ScratchFolder scratch;
    const std::string program = platform::folderOfCode(reinterpret_cast<const void*>(&nwb::RunNwb));
    const std::string projects = scratch.path().string() + "/p/";
};

// `nwb /p/demo` opens /p/demo.nws: the tree shows its sources; Delete in the
// tree removes the selected one; the saved project opens without it.
TEST(NwbProject, CommandLineOpensTheWorkspaceAndDeleteRemovesFiles) {
    const NwbRig rig("nwb-project-");
    const std::string& program = rig.program;
    const std::string& projects = rig.projects;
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
}

// Runs nwb with `arg` on its command line, every box closed and every other dialog answered
// with Enter as a user does (their texts or titles kept in `seen`, once per answer), from the first paint on, the command line's open
// included; `act` runs once the window shows, then File > Exit must end the program.
int RunClosingBoxes(const std::string& arg, std::vector<std::string>& seen,
                    const std::function<void(nwb::qt::MainWindow&)>& act) {
    std::string a = arg;
    char name[] = "nwb";
    char* argv[] = {name, a.data(), nullptr};
    QTimer* closer = nullptr;
    const int status = nwb::RunNwb(
        2, argv,
        [&](nwb::qt::MainWindow& w) {
            QTimer::singleShot(300, &w, [&w, &act] {
                w.activateWindow();
                EXPECT_TRUE(QTest::qWaitFor([] { return nwb::qt::NrSplashWnd::Current() == nullptr; }, 3000));
                act(w);
                w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger();
            });
            QTimer::singleShot(30000, &w, [] {
                ADD_FAILURE() << "the program did not end";
                QApplication::exit(1);
            });
        },
        [&](nwb::qt::MainWindow& w) {
            closer = new QTimer(&w);
            QObject::connect(closer, &QTimer::timeout, [&seen] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // A user answers a dialog once it stands active in front (and the splash, which
                // takes the first key, has gone).
                if (!d || !d->isVisible() || !d->isActiveWindow() || nwb::qt::NrSplashWnd::Current()) return;
                if (auto* b = qobject_cast<QMessageBox*>(d)) {
                    seen.push_back(b->text().toStdString());
                    return b->reject();
                }
                // Any other dialog is answered with Enter, as its OK; one still standing after
                // a few answers is closed here (and counted each time it was answered).
                seen.push_back(d->windowTitle().toStdString());
                static int again = 0;
                if (++again > 4) {
                    again = 0;
                    return d->reject();
                }
                QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
                if (!d->isVisible()) again = 0;
            });
            closer->start(20);
        });
    return status;
}

// A source that is a folder (a workspace written before the project wizard refused one): the
// command line's open lists it once; the window deactivated and activated again and a build list
// it no more (the build says it in its pane); File > Exit ends the program.
TEST(NwbProject, AnUnreadableSourceIsListedOnceAndExitEnds) {
    const NwbRig rig("nwb-unreadable-");
    shelltest::ScriptedUi ui;
    const std::string path =
        shelltest::WriteTestWorkspace(ui, rig.program, rig.projects, "demo", {"main.s", "orvon_startup.s"});
    std::filesystem::remove(rig.projects + "orvon_startup.s");
    std::filesystem::create_directory(rig.projects + "orvon_startup.s");
    std::vector<std::string> seen;
    size_t afterOpen = 0, afterActivation = 0;
    const int status = RunClosingBoxes(path, seen, [&](nwb::qt::MainWindow& w) {
        afterOpen = seen.size();
        for (int round = 0; round < 3; ++round) {
            QApplication::setActiveWindow(nullptr);
            QTest::qWait(50);
            w.activateWindow();
            QApplication::setActiveWindow(&w);
            QTest::qWait(50);
        }
        afterActivation = seen.size();
        w.Commands().UpdateAll();
        w.Commands().Action(nwb::res::ID_BUILD_BUILD)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.Frame().IsBuildRunning(); }, 20000));
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(afterOpen, 1u);
    EXPECT_EQ(afterActivation, 1u);
    for (const std::string& text : seen) EXPECT_EQ(text, "File Reading Errors");
    EXPECT_LE(seen.size(), 2u);
}

// A project whose folder name is not valid UTF-8 opens from the command line by its bytes.
TEST(NwbProject, CommandLineKeepsAFolderNameThatIsNotUtf8) {
    const NwbRig rig("nwb-not-utf8-");
    const std::string folder = rig.projects + "proj\xff/";
    std::filesystem::create_directories(folder);
    shelltest::ScriptedUi ui;
    const std::string path = shelltest::WriteTestWorkspace(ui, rig.program, folder, "Demo", {"main.s"});
    std::vector<std::string> seen;
    bool open = false;
    std::string opened;
    const int status = RunClosingBoxes(path, seen, [&](nwb::qt::MainWindow& w) {
        open = w.Frame().IsProjectOpen();
        opened = w.Frame().GetProject().GetWorkspacePath();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_TRUE(open);
    EXPECT_EQ(opened, path);
}

// Save Project under a file-size limit (ulimit -f) too small for the
// workspace: as on a full disk, a box says it cannot be written, the old file
// keeps its bytes, no temporary is left, and the IDE goes on.
TEST(NwbProject, SaveProjectPastTheFileSizeLimitKeepsTheIde) {
    const NwbRig rig("nwb-fsize-");
    const std::string& program = rig.program;
    const std::string& projects = rig.projects;
    shelltest::ScriptedUi ui;
    const std::string path = shelltest::WriteTestWorkspace(ui, program, projects, "big", {"main.s", "util.s"});
    auto read = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = read();
    ASSERT_GT(before.size(), 1024u);

    QString box;
    bool saved = true;
    const int status = RunWith(projects + "big", [&](nwb::qt::MainWindow& w) {
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&box] {
            if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box = b->text();
                QTest::keyClick(b, Qt::Key_Escape);
            }
        });
        answer.start(50);
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        saved = w.Frame().ProjectCommands().SaveProject();
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.Frame().IsProjectOpen());
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(saved);
    EXPECT_EQ(box.toStdString(), path + ": cannot be written: File too large");
    EXPECT_EQ(read(), before);
    for (const auto& e : std::filesystem::directory_iterator(projects))
        EXPECT_EQ(e.path().filename().string().rfind("nws", 0), std::string::npos) << e.path();
}

}  // namespace
