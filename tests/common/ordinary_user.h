// File modes bind only an ordinary user: the superuser may write any file and
// any folder. A test of what an ordinary user meets runs its body through
// AsOrdinaryUser: as it is when the test is not run by the superuser, else in
// a forked child that has become "nobody" for good. The body answers a text
// (what it saw), which comes back to the test to be checked there; the files
// it needs must be the user's (GiveToOrdinaryUser). Nothing comes back when
// the privileges could not be dropped: the test then skips with a message.
#pragma once
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace ordinary_user {

// The child's status when it could not become the ordinary user.
inline constexpr int kCannotDrop = 3;

struct Ids {
    uid_t uid;
    gid_t gid;
};

// Whom the superuser becomes; nothing when that user is unknown.
inline std::optional<Ids> Target() {
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr || pw->pw_uid == 0) return std::nullopt;
    return Ids{pw->pw_uid, pw->pw_gid};
}

// Gives root up for the ordinary user, for good (only in a child process); false when that
// cannot be done.
inline bool Become() {
    const auto ids = Target();
    return ids && ::setgroups(0, nullptr) == 0 && ::setgid(ids->gid) == 0 && ::setuid(ids->uid) == 0 &&
           ::geteuid() != 0;
}

}  // namespace ordinary_user

// Makes a tree the ordinary user's, so that only its modes decide what the
// user may do there (nothing to do unless run by the superuser).
inline void GiveToOrdinaryUser(const std::filesystem::path& root) {
    if (::geteuid() != 0) return;
    const auto ids = ordinary_user::Target();
    if (!ids) return;
    (void)!::lchown(root.c_str(), ids->uid, ids->gid);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        (void)!::lchown(it->path().c_str(), ids->uid, ids->gid);
}

// The body's answer as an ordinary user saw it; nothing when no ordinary user
// could run it. A child that dies answers what it died of.
inline std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    const auto ids = ordinary_user::Target();
    if (!ids) return std::nullopt;
    // The user's own state folder (where the writer keeps copies of old texts), unless the test
    // named one: the superuser's home is closed to the user. Removed once the body is over.
    std::string ownState;
    if (std::getenv("XDG_STATE_HOME") == nullptr) {
        std::string pattern = (std::filesystem::temp_directory_path() / "nv-user-state-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr && ::chown(pattern.c_str(), ids->uid, ids->gid) == 0)
            ownState = pattern;
    }
    const struct StateRemover {
        const std::string& folder;
        ~StateRemover() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    } stateRemover{ownState};
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        if (!ownState.empty()) ::setenv("XDG_STATE_HOME", ownState.c_str(), 1);
        if (!ordinary_user::Become()) ::_exit(ordinary_user::kCannotDrop);
        const std::string answer = body();
        size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = ::write(pipeFds[1], answer.data() + sent, answer.size() - sent);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        // No exit handlers: they belong to the test program the parent still runs.
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) answer.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return answer;
    if (WIFEXITED(status) && WEXITSTATUS(status) == ordinary_user::kCannotDrop) return std::nullopt;
    return "the ordinary user's child ended with status " + std::to_string(status);
}

// A case-table row's body: as an ordinary user when the row needs one (the
// tree given to that user first), else as it is. Nothing, after a message
// naming the row, when no ordinary user could run it: the row is skipped.
inline std::optional<std::string> RunRow(bool asOrdinaryUser, const std::filesystem::path& tree, const char* row,
                                         const std::function<std::string()>& body) {
    if (!asOrdinaryUser) return body();
    GiveToOrdinaryUser(tree);
    std::optional<std::string> seen = AsOrdinaryUser(body);
    if (!seen) std::cout << "skipped, no ordinary user to run as: " << row << "\n";
    return seen;
}

namespace testuser {

struct Run {
    enum Kind { Ran, NoUser, ChildFailed } kind;
    std::string text;  // Ran: the body's result; else why
};

// As AsOrdinaryUser, for a body that needs files of the build (the built tools,
// fixtures): a tree the user cannot read gives NoUser, as no such user does.
// The body runs from "/", since the parent's current folder may be closed to the user.
inline Run RunAsOrdinaryUser(const std::function<std::string()>& body, const std::vector<std::string>& needs = {}) {
    if (::geteuid() != 0) return {Run::Ran, body()};
    // Marked by its first byte: 'R' a result follows, 'U' the user could not go on.
    const std::optional<std::string> seen = AsOrdinaryUser([&]() -> std::string {
        for (const std::string& path : needs)
            if (::access(path.c_str(), R_OK) != 0) return "U\"nobody\" cannot read " + path;
        if (::chdir("/") != 0) return "U\"nobody\" cannot enter /";
        return "R" + body();
    });
    if (!seen) return {Run::NoUser, "running as root and \"nobody\" cannot be taken on"};
    if (seen->empty() || ((*seen)[0] != 'R' && (*seen)[0] != 'U'))
        return {Run::ChildFailed, "the child running as \"nobody\" ended without a result"};
    if ((*seen)[0] == 'U') return {Run::NoUser, "running as root and " + seen->substr(1)};
    return {Run::Ran, seen->substr(1)};
}

}  // namespace testuser
