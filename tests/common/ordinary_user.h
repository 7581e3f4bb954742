// Runs a test's body as an ordinary user, to whom file modes apply: in this
// process when it is one already, else in a forked child that gives root up
// for "nobody" (root ignores modes, so read-only files and folders would
// show nothing). The body's result comes back as text; the test compares it.
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace testuser {

struct Run {
    enum Kind { Ran, NoUser, ChildFailed } kind;
    std::string text;  // Ran: the body's result; else why
};

// `needs` are the files and folders the body reads (the built tools, fixtures): a build
// tree the user cannot read gives NoUser, as no such user does.
inline Run RunAsOrdinaryUser(const std::function<std::string()>& body, const std::vector<std::string>& needs = {}) {
    if (::geteuid() != 0) return {Run::Ran, body()};
    const passwd* user = ::getpwnam("nobody");
    if (!user) return {Run::NoUser, "running as root and there is no user \"nobody\" to become"};
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    int fds[2];
    if (::pipe(fds) != 0) return {Run::NoUser, "running as root and no pipe to a child"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Marked by its first byte: 'R' a result follows, 'U' the user could not be taken.
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0)
            out = "U\"nobody\" cannot be taken on";
        for (const std::string& path : needs)
            if (out.empty() && ::access(path.c_str(), R_OK) != 0) out = "U\"nobody\" cannot read " + path;
        // The parent's current folder may be closed to the user.
        if (out.empty() && ::chdir("/") != 0) out = "U\"nobody\" cannot enter /";
        if (out.empty()) out = "R" + body();
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // No exit handlers: they belong to the parent (its temporary folders, its leak check).
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {Run::ChildFailed, "the child running as \"nobody\" ended without a result"};
    if (got[0] != 'R') return {Run::NoUser, "running as root and " + got.substr(1)};
    return {Run::Ran, got.substr(1)};
}

}  // namespace testuser
