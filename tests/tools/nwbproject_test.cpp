// The nwbproject driver: each command, its answers to questions and its exit codes.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"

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

    DriverRun Driver(const std::string& args) {
        const std::string command =
            std::string(NV_NWBPROJECT) + " " + args + " >" + dir_ + "out.txt 2>" + dir_ + "err.txt";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ + "out.txt"), Slurp(dir_ + "err.txt")};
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

    r = Driver(std::string("add p.nws ") + NV_SAMPLES + "/counter.s");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string counter = std::filesystem::path(NV_SAMPLES "/counter.s").lexically_normal().string();
    EXPECT_NE(r.out.find("  " + counter + " [build]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("out of date: 1 (compile yes, link yes)"), std::string::npos) << r.out;
    std::string stored = counter;
    for (char& c : stored)
        if (c == '/') c = '\\';
    EXPECT_NE(Slurp(dir_ + "p.nws").find("SOURCE = " + stored + "\n"), std::string::npos);

    r = Driver(std::string("add p.nws ") + NV_SAMPLES + "/counter.s");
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

}  // namespace
