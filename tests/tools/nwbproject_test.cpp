// The nwbproject driver: each command, its answers to questions and its exit codes.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/scratch_folder.h"
#include "common/shell_words.h"

namespace {

struct DriverRun {
    int status;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class NwbProjectTest : public ::testing::Test {
protected:
    NwbProjectTest() : scratch_("nwbprojcli") { dir_ = scratch_.path().string() + "/"; }

    // `args` is shell text (a path in it through ShellWord); `shell` runs first in the same shell (a
    // ulimit); `program` is the driver to start.
    DriverRun Driver(const std::string& args, const std::string& shell = "",
                     const std::string& program = NV_NWBPROJECT) {
        const std::string command = (shell.empty() ? "" : shell + "; ") + "exec " + ShellWord(program) + " " + args +
                                    " >" + ShellWord(dir_ + "out.txt") + " 2>" + ShellWord(dir_ + "err.txt");
        const int raw = std::system(command.c_str());
        if (WIFSIGNALED(raw)) ADD_FAILURE() << args << ": ended by " << strsignal(WTERMSIG(raw));
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ + "out.txt"), Slurp(dir_ + "err.txt")};
    }
    // The driver copied into `folder`, where it looks for its device database.
    std::string DriverIn(const std::string& folder) {
        std::filesystem::create_directories(dir_ + folder);
        const std::string copy = dir_ + folder + "/nwbproject";
        std::filesystem::copy_file(NV_NWBPROJECT, copy);
        return copy;
    }
    // Names of the files in the scratch folder (temporaries show up here).
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ + name); }

    ScratchFolder scratch_;
    std::string dir_;
};

TEST_F(NwbProjectTest, UsageErrors) {
    for (const char* args : {"", "new", "new p.nws", "frobnicate p.nws", "add p.nws", "open p.nws extra",
                             "new p.nws OrvoNB sim extra"}) {
        SCOPED_TRACE(args);
        const DriverRun r = Driver(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: nwbproject"), std::string::npos);
    }
}

TEST_F(NwbProjectTest, NewAddOpenSave) {
    DriverRun r = Driver("new p.nws OrvoNB");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("target: OrvoNB\nfamily: OrvoN\nemulator: OrvoN Simulator\nkind: APP\n"), std::string::npos)
        << r.out;
    ASSERT_TRUE(Exists("p.nws"));

    r = Driver("add p.nws " + ShellWord(NV_SAMPLES "/counter.s"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string counter = std::filesystem::path(NV_SAMPLES "/counter.s").lexically_normal().string();
    EXPECT_NE(r.out.find("  " + counter + " [build]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("out of date: 1 (compile yes, link yes)"), std::string::npos) << r.out;
    std::string stored = counter;
    for (char& c : stored)
        if (c == '/') c = '\\';
    EXPECT_NE(Slurp(dir_ + "p.nws").find("SOURCE = " + stored + "\n"), std::string::npos);

    r = Driver("add p.nws " + ShellWord(NV_SAMPLES "/counter.s"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("is already in the project"), std::string::npos);

    r = Driver("open p.nws");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_NE(r.out.find(counter), std::string::npos);

    const std::string before = Slurp(dir_ + "p.nws");
    EXPECT_EQ(Driver("save p.nws").status, 0);
    EXPECT_EQ(Slurp(dir_ + "p.nws"), before);
}

TEST_F(NwbProjectTest, AChipWithoutEmulatorOpensQuietly) {
    ASSERT_EQ(Driver("new d.nws DalenA").status, 0);
    const DriverRun r = Driver("open d.nws");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("emulator: Not Available\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST_F(NwbProjectTest, FailuresExitWithOne) {
    DriverRun r = Driver("new p.nws NoSuchChip");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Exists("p.nws"));
    r = Driver("open absent.nws");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Project could not be opened."), std::string::npos);
    // A missing folder: declined by default, created with --yes.
    r = Driver("new sub/p.nws OrvoNB");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("does not exist. Create it?"), std::string::npos);
    EXPECT_EQ(Driver("--yes new sub/p.nws OrvoNB").status, 0);
    EXPECT_TRUE(Exists("sub/p.nws"));
}

TEST_F(NwbProjectTest, OlderProjectIsConvertedOnlyWhenAnsweredYes) {
    std::ofstream(dir_ + "old.pmf") << "PROJECT = old.prj\nTARGET = OrvoNB\nPROJSRC = " << NV_SAMPLES
                                    << "/counter.s\n";
    DriverRun r = Driver("open old.pmf");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("An older project version has been detected."), std::string::npos);
    EXPECT_FALSE(Exists("old.nws"));
    r = Driver("--yes open old.pmf");
    EXPECT_EQ(r.status, 1);  // converted, not opened
    ASSERT_TRUE(Exists("old.nws"));
    r = Driver("open old.nws");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("counter.s"), std::string::npos);
}

TEST_F(NwbProjectTest, MovedProjectFollowsWithYes) {
    ASSERT_EQ(Driver("new p.nws OrvoNB").status, 0);
    ASSERT_EQ(Driver("save p.nws").status, 0);  // the full workspace names its folder
    std::filesystem::create_directory(dir_ + "moved");
    std::filesystem::copy_file(dir_ + "p.nws", dir_ + "moved/p.nws");
    DriverRun r = Driver("open moved/p.nws");  // No: opened where it is, nothing written
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Project has been moved"), std::string::npos);
    EXPECT_EQ(Slurp(dir_ + "moved/p.nws"), Slurp(dir_ + "p.nws"));
    r = Driver("--yes open moved/p.nws");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(Slurp(dir_ + "moved/p.nws").find("moved\\\n"), std::string::npos);
    r = Driver("open moved/p.nws");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

std::string ShippedDatabase() {
    return (std::filesystem::path(NV_NWBPROJECT).parent_path() / "norvanemcu.nvd").string();
}

void DropTable(const std::string& database, const std::string& table) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    const std::string sql = "DROP TABLE \"" + table + "\"";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A device database that cannot be read: `new` and `open` end with exit 1 and
// one error that names the database file; nothing aborts, no workspace is
// made or changed, and no "newer version" is claimed for today's workspace.
TEST_F(NwbProjectTest, BrokenDeviceDatabaseIsOneClearError) {
    ASSERT_EQ(Driver("new p.nws OrvoNB").status, 0);
    ASSERT_EQ(Driver("save p.nws").status, 0);
    const std::string before = Slurp(dir_ + "p.nws");
    struct Case {
        const char* name;
        std::function<void(const std::string& database)> make;
    };
    const std::string shipped = ShippedDatabase();
    const Case cases[] = {
        {"missing", [](const std::string&) {}},
        {"empty", [](const std::string& db) { std::ofstream(db, std::ios::binary); }},
        {"cut", [&](const std::string& db) {
             std::filesystem::copy_file(shipped, db);
             std::filesystem::resize_file(db, 8192);
         }},
        {"not SQLite", [](const std::string& db) { std::ofstream(db) << std::string(4096, 'n') << "\n"; }},
        {"without its version table", [&](const std::string& db) {
             std::filesystem::copy_file(shipped, db);
             DropTable(db, "NWB Project Info");
         }},
        {"without its stored queries", [&](const std::string& db) {
             std::filesystem::copy_file(shipped, db);
             DropTable(db, "Stored Queries");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = "prog" + std::to_string(n++);
        const std::string driver = DriverIn(folder);
        const std::string database = dir_ + folder + "/norvanemcu.nvd";
        c.make(database);
        for (const char* args : {"new q.nws OrvoNB", "open p.nws"}) {
            SCOPED_TRACE(std::string(c.name) + ": " + args);
            const DriverRun r = Driver(args, "", driver);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(database), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("newer version"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
            EXPECT_FALSE(Exists("q.nws"));
            EXPECT_EQ(Slurp(dir_ + "p.nws"), before);
        }
    }
}

// Under a file-size limit (ulimit -f) the driver is not ended by the signal:
// the write fails as on a full disk, the old workspace keeps its bytes and no
// temporary is left beside it.
TEST_F(NwbProjectTest, FileSizeLimitActsAsAFullDisk) {
    ASSERT_EQ(Driver("new p.nws OrvoNB").status, 0);
    ASSERT_EQ(Driver("save p.nws").status, 0);
    const std::string before = Slurp(dir_ + "p.nws");
    ASSERT_GT(before.size(), 1024u);  // more than the limit below lets a new file hold
    std::filesystem::remove(dir_ + "out.txt");
    std::filesystem::remove(dir_ + "err.txt");
    const std::vector<std::string> files = Files();
    struct Case {
        std::string args;
        const char* error;
    };
    const Case cases[] = {
        {"save p.nws", "p.nws: cannot be written"},
        {"add p.nws " + ShellWord(NV_SAMPLES "/counter.s"), "p.nws: cannot be written"},
        {"new q.nws OrvoNB", "Project could not be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The shell's own redirections are made before the limit applies.
        const DriverRun r = Driver(c.args, "ulimit -f 1");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(dir_ + "p.nws"), before);
        std::vector<std::string> now = Files();
        now.erase(std::remove_if(now.begin(), now.end(), [](const std::string& f) { return f == "out.txt" || f == "err.txt"; }),
                  now.end());
        EXPECT_EQ(now, files);
    }
}

// A source whose name the workspace's line format cannot hold is refused when
// added, with a message, and never written: a name built to look like a
// section of its own cannot change the chip or drop the other sources.
TEST_F(NwbProjectTest, NamesTheWorkspaceCannotHoldAreRefused) {
    ASSERT_EQ(Driver("new p.nws OrvoNB").status, 0);
    ASSERT_EQ(Driver("add p.nws " + ShellWord(NV_SAMPLES "/counter.s")).status, 0);
    const std::string before = Slurp(dir_ + "p.nws");
    const char* refused[] = {
        "line\nbreak.s",
        "x.s\n#end\n\n[MCU TARGET]\n#begin\nNAME = DalenA\n#end\n\n[FILES]\n#begin\nSOURCE = y.s",
        "carriage\rreturn.s",
        " leading.s",
        "trailing.s ",
        " folder/a.s",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(::testing::PrintToString(std::string(name)));
        const std::string path = dir_ + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "; a source\n";
        // Quoted for the shell, which passes the line breaks on unchanged.
        const DriverRun r = Driver("add p.nws " + ShellWord(path));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot be added to the project"), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(dir_ + "p.nws"), before);
    }
    const DriverRun r = Driver("open p.nws");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("target: OrvoNB\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("counter.s"), std::string::npos) << r.out;
    // Blanks inside a name, and at the end of a folder's, are kept.
    for (const std::string name : {"with blank.s", "folder /a.s"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(std::filesystem::path(dir_ + name).parent_path());
        std::ofstream(dir_ + name) << "; a source\n";
        EXPECT_EQ(Driver("add p.nws " + ShellWord(dir_ + name)).status, 0);
        EXPECT_NE(Driver("open p.nws").out.find("  " + dir_ + name + " [build]\n"), std::string::npos);
    }
}

}  // namespace
