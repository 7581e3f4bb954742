/*
 * Forks children that run into signals and checks from the parent how each ended and which files
 * remain in the scratch folder. A CleanupSignalScope is opened in the process that takes the
 * signal, and temp files come from tempCreate. The children report through a pipe, exit codes and
 * the wait status, and leave by _exit so that the test runner's teardown runs only in the parent.
 * The handler test needs no child, as its own handler takes the signals.
 */
#include "platform/signals.h"

#include "platform/tempfile.h"
#include "scratchfixture.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using SignalScopeTest = ScratchFolderTest;

// In the child: make a temp file, report its absolute path, leave the folder
// (the handler must not depend on it) and die by `sig`.
[[noreturn]] void childDies(int writeFd, int sig) {
    platform::CleanupSignalScope scope;
    std::string name;
    std::FILE* f = platform::tempCreate("sigXXXX", "wb", name);
    // The exit codes 2 to 5 tell the parent's failure message which step went wrong.
    if (f == nullptr) _exit(2);
    std::fputs("work", f);
    std::fflush(f);
    // The name is relative, so the full path has to be built before the chdir below.
    std::string full = std::filesystem::current_path().string() + "/" + name;
    if (::write(writeFd, full.data(), full.size()) != static_cast<ssize_t>(full.size())) _exit(3);
    ::close(writeFd);
    if (::chdir("/") != 0) _exit(4);
    // abort() ends the process even when a SIGABRT handler returns, which a plain raise would not
    // do.
    if (sig == SIGABRT) {
        std::abort();
    }
    ::raise(sig);
    _exit(5);
}

TEST_F(SignalScopeTest, SignalRemovesTempFilesAndEndsTheProcess) {
    for (int sig : {SIGINT, SIGABRT, SIGTERM, SIGHUP, SIGXFSZ}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            childDies(fds[1], sig);
        }
        ::close(fds[1]);
        // With the parent's write end closed, read returns 0 once the child's copy is gone too, so
        // the loop ends even if the child died before writing.
        std::string path;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) path.append(buffer, n);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        // stat fails on an empty name, so without this check the next one would pass and prove
        // nothing.
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(exists(path)) << path;
    }
}

// A process that ignores the file-size signal (the IDE) keeps it ignored while
// a tool library runs inside it: the write past the limit fails, nobody dies.
TEST_F(SignalScopeTest, IgnoredFileSizeSignalStaysIgnored) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring comes before the scope, which has to find the signal ignored and leave it so.
        platform::IgnoreFileSizeSignal();
        platform::CleanupSignalScope scope;
        struct rlimit small {};
        // The hard limit cannot be raised again without privilege, so it is lowered only in the
        // child.
        small.rlim_cur = small.rlim_max = 16;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
        std::FILE* f = std::fopen("big", "wb");
        if (f == nullptr) _exit(3);
        const std::string text(4096, 'x');
        // fwrite may do no more than fill the buffer; the flush forces the 4096 bytes against the
        // limit of 16.
        const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
        // Saved at once, because fclose may change errno.
        const int error = errno;
        std::fclose(f);
        ::raise(SIGXFSZ);
        _exit(!written && error == EFBIG ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SignalScopeTest, ForkedChildLeavesItsParentsFiles) {
    // Made before the fork, so the child starts with a copy of all the parent knows about this
    // file.
    std::string name;
    std::FILE* f = platform::tempCreate("parentXXXX", "wb", name);
    ASSERT_NE(f, nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::CleanupSignalScope scope;
        ::raise(SIGINT);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(exists(name));
    platform::tempRemove(f, name);
}

// A signal handler writes this while ordinary code reads it, hence volatile sig_atomic_t.
volatile sig_atomic_t g_hostCalls = 0;
extern "C" void hostHandler(int) {
    g_hostCalls = g_hostCalls + 1;
}

TEST_F(SignalScopeTest, DestructorPutsBackTheHostsHandlers) {
    struct sigaction host {}, original[2], seen {};
    host.sa_handler = hostHandler;
    sigemptyset(&host.sa_mask);
    const int sigs[] = {SIGINT, SIGABRT};
    // The runner's own handlers are kept in original and put back at the end, so later tests do
    // not meet hostHandler.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sigaction(sigs[i], &host, &original[i]), 0);
    }
    {
        platform::CleanupSignalScope outer;
        {
            platform::CleanupSignalScope inner;
            for (int sig : sigs) {
                sigaction(sig, nullptr, &seen);
                EXPECT_NE(seen.sa_handler, hostHandler);
                EXPECT_NE(seen.sa_handler, SIG_DFL);
            }
        }
        sigaction(SIGINT, nullptr, &seen);
        EXPECT_NE(seen.sa_handler, hostHandler);  // the outer scope's again
    }
    for (int sig : sigs) {
        sigaction(sig, nullptr, &seen);
        EXPECT_EQ(seen.sa_handler, hostHandler) << strsignal(sig);
    }
    // hostHandler returns, so each raise comes back and the count goes from 0 to 2. Under the
    // default action the first raise would end the test runner.
    g_hostCalls = 0;
    ::raise(SIGINT);
    ::raise(SIGABRT);
    EXPECT_EQ(g_hostCalls, 2);
    for (int i = 0; i < 2; ++i) {
        sigaction(sigs[i], &original[i], nullptr);
    }
}

}  // namespace
