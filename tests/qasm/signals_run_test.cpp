// The console assembler ended by a signal at several points of a long run,
// and by the file-size limit: no work file or output temporary is left
// behind, and the outputs of an earlier run stay as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "filebytes.h"

namespace {

const std::vector<std::string> kOutputs = {"big.o", "big.lst"};

class SignalRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Long enough to be caught in pass 1, pass 2 and the writing.
        std::ofstream src("big.s");
        for (int i = 0; i < 8000; ++i) src << "l" << i << ":\tld a,(ix+" << (i % 100) << ")\n\t.byte " << (i % 256) << ",2,3\n";
        src.close();
        writeOldOutputs();
    }

    static void writeOldOutputs() {
        for (const std::string& name : kOutputs) std::ofstream(name) << "old " << name << "\n";
    }
    static bool oldOutputsIntact() {
        for (const std::string& name : kOutputs)
            if (readText(name) != "old " + name + "\n") return false;
        return true;
    }
    // Work files ("qasm...") and output temporaries ("nvo...").
    static std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            const std::string n = e.path().filename().string();
            if (n.rfind("qasm", 0) == 0 || n.rfind("nvo", 0) == 0) names.push_back(n);
        }
        return names;
    }

    // Starts the assembler; `fileLimit` (bytes, 0 none) limits the size of
    // every file it writes.
    static pid_t start(rlim_t fileLimit = 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (fileLimit) {
                const struct rlimit limit = {fileLimit, fileLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::freopen("/dev/null", "w", stdout);
            ::execl(QASM_BIN, "qasm", "-q", "-pOrvoN", "-l", "-o", "big.s", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    }
    static int wait(pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    ScratchFolder folder_{"nvsig"};
};

TEST_F(SignalRun, EverySignalAtSeveralPointsLeavesNothingAndKeepsOldOutputs) {
    // How long a whole run takes here spreads the points over it.
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(WEXITSTATUS(wait(start())), 0);
    const auto whole = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(leftovers().empty());
    writeOldOutputs();

    int killed = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGABRT}) {
        for (double at : {0.2, 0.8}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " at " + std::to_string(at));
            const pid_t child = start();
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole * at));
            ::kill(child, sig);
            const int status = wait(child);
            EXPECT_TRUE(leftovers().empty()) << leftovers().front();
            if (WIFSIGNALED(status)) {
                ++killed;
                EXPECT_EQ(WTERMSIG(status), sig);
                // All as before, or (the signal held back while they were
                // put in place) all new and complete.
                if (!oldOutputsIntact()) {
                    EXPECT_NE(readText("big.lst").find("0 Errors"), std::string::npos);
                    EXPECT_NE(readText("big.o"), "old big.o\n");
                }
            } else {
                // Done before the signal came: complete new outputs.
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_NE(readText("big.lst").find("0 Errors"), std::string::npos);
            }
            writeOldOutputs();
        }
    }
    EXPECT_GT(killed, 0);
}

TEST_F(SignalRun, FileSizeLimitEndsTheRunWithoutLeftovers) {
    // The work files outgrow the limit long before the outputs are written.
    const int status = wait(start(64 * 1024));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(oldOutputsIntact());
}

}  // namespace
