// A call that may block for good or read without end, run where neither can
// hurt the test program: in a child process with an alarm and a memory bound.
// The call's answer (a text the test compares) comes back through a pipe; a
// call that blocked or ran out of memory answers nothing, so a regression is a
// reported failure, not a test that hangs until something else kills it.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace nvtest {

// Far more than any of these calls needs when it works.
inline constexpr unsigned kBoundedCallSeconds = 60;
inline constexpr rlim_t kBoundedCallExtraBytes = rlim_t{2} << 30;

inline std::optional<std::string> CallBounded(const std::function<std::string()>& call) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        // The address space the process has now (with any sanitizer's
        // reservations), plus room for the call.
        unsigned long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        if (pages) {
            const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
            rlimit limit{now + kBoundedCallExtraBytes, now + kBoundedCallExtraBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::alarm(kBoundedCallSeconds);
        const std::string answer = call();
        size_t at = 0;
        while (at < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + at, answer.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(2);
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace nvtest
