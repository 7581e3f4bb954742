// Message boxes shown while nwb starts (a workspace on the command line that
// cannot be opened as it is, a device database that cannot be read): the
// splash, which deletes itself when it closes, never owns one; the box stays
// up until it is answered and nwb goes on to its main window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSplashScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "../shell/project_frame.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/app/nwb_run.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/splash_window.h"
#include "platform/paths.h"
#include "start_boxes.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A workspace of the shipped database with one source, in `folder`.
std::string TodaysWorkspace(const std::string& folder, const std::string& name) {
    shelltest::ScriptedUi ui;
    const std::string program = platform::folderOfCode(reinterpret_cast<const void*>(&nwb::RunNwb));
    fs::create_directories(folder);
    return shelltest::WriteTestWorkspace(ui, program, folder, name, {"main.s"});
}

// How a case spoils what nwb reads at start-up.
struct StartCase {
    const char* name;
    // Makes the workspace for the command line in `projects`; answers its path.
    std::function<std::string(const std::string& projects)> workspace;
    // Spoils the database copy beside the program; null leaves the shipped one.
    std::function<void(const std::string& database)> database;
    // A file-size limit (ulimit -f, in bytes) for the run; none when negative.
    long fileSizeLimit = -1;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

void DropTable(const std::string& database, const char* table) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, (std::string("DROP TABLE \"") + table + "\"").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

std::vector<StartCase> WorkspaceCases() {
    return {
        {"missing workspace", [](const std::string& p) { return p + "absent.nws"; }, nullptr},
        {"empty workspace",
         [](const std::string& p) {
             std::ofstream(p + "empty.nws");
             return p + "empty.nws";
         },
         nullptr},
        {"workspace of a newer format",
         [](const std::string& p) {
             const std::string path = TodaysWorkspace(p, "newer");
             const std::string text = Slurp(path);
             std::ofstream(path, std::ios::binary) << Replaced(text, "VERSION = 400", "VERSION = 401");
             return path;
         },
         nullptr},
        {"moved workspace",
         [](const std::string& p) {
             const std::string path = TodaysWorkspace(p + "was/", "moved");
             fs::create_directories(p + "now");
             fs::copy_file(path, p + "now/moved.nws");
             return p + "now/moved.nws";
         },
         nullptr},
    };
}

std::vector<StartCase> DatabaseCases() {
    const std::string shipped = NV_SHIPPED_DEVICEDB;
    auto today = [](const std::string& p) { return TodaysWorkspace(p, "today"); };
    return {
        {"missing database", today, [](const std::string&) {}},
        {"empty database", today, [](const std::string& db) { std::ofstream(db, std::ios::binary); }},
        {"cut database", today,
         [shipped](const std::string& db) {
             fs::copy_file(shipped, db);
             fs::resize_file(db, 8192);
         }},
        {"database that is no SQLite file", today,
         [](const std::string& db) { std::ofstream(db) << std::string(4096, 'n') << "\n"; }},
        {"database without its version table", today,
         [shipped](const std::string& db) {
             fs::copy_file(shipped, db);
             DropTable(db, "NWB Project Info");
         }},
    };
}

// The real program, started offscreen from a folder of its own (where it finds
// its database), with a case's workspace on its command line. It must still
// run, its box waiting, well after the splash's time; then it is ended.
// Under a file-size limit that lets it write nothing, its profile writes fail
// as on a full disk, leaving no temporary, and it runs on as well.
TEST(NwbStartBox, TheProgramOutlivesItsSplashWithTheBoxUp) {
    std::vector<StartCase> cases = WorkspaceCases();
    for (StartCase& c : DatabaseCases()) cases.push_back(c);
    cases.push_back({"no byte may be written", [](const std::string& p) { return TodaysWorkspace(p, "today"); },
                     nullptr, 0});
    ScratchFolder scratch("nwb-startbox-");
    int n = 0;
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = scratch.path().string() + "/" + std::to_string(n++) + "/";
        const std::string program = root + "prog/";
        fs::create_directories(program);
        std::error_code ec;
        fs::create_hard_link(NV_NWB, program + "nwb", ec);
        if (ec) fs::copy_file(NV_NWB, program + "nwb");
        if (c.database)
            c.database(program + "norvanemcu.nvd");
        else
            fs::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
        const std::string workspace = c.workspace(root + "p/");
        const std::string log = root + "nwb.log";

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (!std::freopen(log.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(126);
            if (c.fileSizeLimit >= 0) {
                struct rlimit limit {};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = static_cast<rlim_t>(c.fileSizeLimit);
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
            }
            const std::string nwb = program + "nwb";
            ::execl(nwb.c_str(), nwb.c_str(), workspace.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Twice the splash's time and more: it has closed while the box waits.
        int status = 0;
        pid_t ended = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * nwb::qt::NrSplashWnd::kShowMs);
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ended == 0) {
            ::kill(child, SIGTERM);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
        } else {
            ADD_FAILURE() << "nwb ended by itself: "
                          << (WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                                  : "exit " + std::to_string(WEXITSTATUS(status)));
        }
        const std::string errors = Slurp(log);
        EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("free()"), std::string::npos) << errors;
        for (const auto& e : fs::recursive_directory_iterator(root + "norvane", ec))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// In-process, with each box answered by Escape once the splash is gone: nwb
// reaches its main window and ends normally; no box ever belonged to the splash.
struct BoxSeen {
    QString text;
    bool ownedBySplash = false;
};
bool g_answering = false;
std::vector<BoxSeen>* g_seen = nullptr;

void AnswerBoxesAfterTheSplash() {
    if (!g_answering) return;
    AnswerStartBoxes([](QMessageBox* box) {
        BoxSeen seen{box->text()};
        for (QWidget* w = box->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QSplashScreen*>(w)) seen.ownedBySplash = true;
        g_seen->push_back(seen);
        if (g_seen->size() == 1) SaveScreenshot(box, "nwb_start_box");
    });
}

TEST(NwbStartBox, AnsweredBoxesLetTheStartGoOn) {
    qAddPreRoutine(&AnswerBoxesAfterTheSplash);
    for (const StartCase& c : WorkspaceCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch("nwb-startans-");
        ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::string workspace = c.workspace(scratch.path().string() + "/p/");
        std::vector<BoxSeen> seen;
        g_seen = &seen;
        g_answering = true;
        char name[] = "nwb";
        char* argv[] = {name, workspace.data(), nullptr};
        bool shown = false;
        const int status = nwb::RunNwb(2, argv, [&](nwb::qt::MainWindow& w) {
            shown = true;
            QTimer::singleShot(100, &w, [&w] { w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger(); });
            QTimer::singleShot(20000, &w, [] {
                ADD_FAILURE() << "a dialog was left open";
                QApplication::exit(1);
            });
        });
        g_answering = false;
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(shown);
        ASSERT_FALSE(seen.empty());
        for (const BoxSeen& b : seen) EXPECT_FALSE(b.ownedBySplash) << b.text.toStdString();
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
