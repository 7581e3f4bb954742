// Output files: temporary beside the real target, checked commit with roll-back.
#include "platform/outfile.h"

#include "platform/paths.h"
#include "platform/tempfile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kMaxLinkDepth = 40;

// Unlinks the reserved name and links the old file there instead.
bool makeBackup(const std::string& real, const std::string& name, std::string& backup) {
    const std::string pattern = folderOf(real) + name;
    std::FILE* f = tempCreate(pattern.c_str(), "wb", backup);
    if (f == nullptr) return false;
    std::fclose(f);
    ::unlink(backup.c_str());
    if (::link(real.c_str(), backup.c_str()) != 0) {
        tempRemove(nullptr, backup);
        backup.clear();
        return false;
    }
    return true;
}

// Holds every signal back while the outputs are put in place, so that a
// signal sees them either all old or all new.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// The file an output replaces or writes into; a link that is itself replaced counts as a file.
int statOutput(const std::string& real, bool replaceLink, struct stat* st) {
    return replaceLink ? ::lstat(real.c_str(), st) : ::stat(real.c_str(), st);
}

}  // namespace

std::string cannotCreateText(const std::string& path, const std::string& reason) {
    std::string folder = folderOf(path);
    if (folder.size() > 1) folder.pop_back();
    return "cannot create a file in " + (folder.empty() ? std::string(".") : folder) + ": " + reason;
}

std::string outputTarget(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof(buffer) - 1);
        if (n <= 0) return current;
        std::string target(buffer, static_cast<std::size_t>(n));
        current = target[0] == '/' ? target : folderOf(current) + target;
    }
    return current;
}

bool sameOutput(const std::string& a, const std::string& b) {
    const std::string ra = outputTarget(a), rb = outputTarget(b);
    struct stat sa, sb;
    if (::stat(ra.c_str(), &sa) == 0 && ::stat(rb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Not both there yet: the same name in the same folder.
    const std::size_t sla = ra.rfind('/'), slb = rb.rfind('/');
    const std::string na = sla == std::string::npos ? ra : ra.substr(sla + 1);
    const std::string nb = slb == std::string::npos ? rb : rb.substr(slb + 1);
    if (na != nb) return false;
    const std::string fa = folderOf(ra).empty() ? "." : folderOf(ra);
    const std::string fb = folderOf(rb).empty() ? "." : folderOf(rb);
    if (::stat(fa.c_str(), &sa) != 0 || ::stat(fb.c_str(), &sb) != 0) return fa == fb;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

OutputFile::~OutputFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temp_.empty() && !replaced_) tempRemove(nullptr, temp_);
    if (!backup_.empty()) tempRemove(nullptr, backup_);
}

OutputError OutputFile::open(const std::string& path, bool binary, const char* tempPattern, OutputLinks links,
                             OutputSpecial special) {
    path_ = path;
    pattern_ = tempPattern;
    replaceLink_ = links == OutputLinks::Replace;
    real_ = replaceLink_ ? path : outputTarget(path);
    error_ = 0;
    refusedSpecial_ = false;
    inFolder_ = false;
    const auto fail = [this](int code) {
        error_ = code;
        return OutputError::Open;
    };
    struct stat st;
    const bool exists = statOutput(real_, replaceLink_, &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Replaced by a new file; nothing of the link's target is looked at or kept.
        stream_ = tempCreate((folderOf(real_) + pattern_).c_str(), binary ? "wb" : "w", temp_);
        if (stream_ == nullptr) {
            temp_.clear();
            inFolder_ = true;
            return fail(errno);
        }
        return OutputError::None;
    }
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        if (special == OutputSpecial::Refuse) {
            refusedSpecial_ = true;
            return fail(0);
        }
        // A device, FIFO or socket is written into, never replaced.
        const int fd = ::open(real_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        stream_ = ::fdopen(fd, binary ? "wb" : "w");
        if (stream_ == nullptr) {
            const int code = errno;
            ::close(fd);
            return fail(code);
        }
        direct_ = true;
        return OutputError::None;
    }
    if (exists && ::access(real_.c_str(), W_OK) != 0) return fail(errno);
    const std::string pattern = folderOf(real_) + pattern_;
    stream_ = tempCreate(pattern.c_str(), binary ? "wb" : "w", temp_);
    if (stream_ == nullptr) {
        temp_.clear();
        inFolder_ = true;
        return fail(errno);
    }
    if (exists) {
        // Owner first: a change of owner may clear the set-id bits of the mode.
        const int fd = ::fileno(stream_);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(fd, st.st_mode & 07777);
    }
    return OutputError::None;
}

std::string OutputFile::reason() const {
    if (refusedSpecial_) return kNotRegularFileReason;
    return std::strerror(error_ != 0 ? error_ : EIO);
}

std::string OutputFile::failureText() const {
    return inFolder_ ? cannotCreateText(real_, reason()) : reason();
}

bool OutputFile::write(std::string_view text) {
    if (stream_ == nullptr) return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream_) == text.size()) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
}

bool OutputFile::flush() {
    if (stream_ == nullptr) return false;
    errno = 0;
    if (std::fflush(stream_) == 0) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
}

bool OutputFile::finish() {
    if (stream_ == nullptr) return true;
    // A write that failed earlier leaves its mark on the stream even when nothing is left to flush.
    const bool clean = !std::ferror(stream_);
    const bool flushed = std::fflush(stream_) == 0;
    // A flush that fails again after a failed write keeps the write's own code.
    if (!flushed && (clean || error_ == 0)) error_ = errno;
    const bool closed = std::fclose(stream_) == 0;
    if (!closed && error_ == 0) error_ = errno;
    stream_ = nullptr;
    return clean && flushed && closed;
}

OutputError commitOutputs(OutputFile* const* files, std::size_t count) {
    bool written = true;
    for (std::size_t i = 0; i < count; ++i)
        if (files[i] != nullptr && !files[i]->finish()) written = false;
    if (!written) return OutputError::Write;
    const SignalsHeld held;
    // Every target is checked before any is replaced.
    for (std::size_t i = 0; i < count; ++i) {
        OutputFile* f = files[i];
        if (f == nullptr || f->direct_ || f->replaced_) continue;
        struct stat st;
        if (statOutput(f->real_, f->replaceLink_, &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) continue;
        if (!S_ISREG(st.st_mode)) {
            f->error_ = S_ISDIR(st.st_mode) ? EISDIR : 0;
            f->refusedSpecial_ = !S_ISDIR(st.st_mode);
            return OutputError::Open;
        }
        if (::access(f->real_.c_str(), W_OK) != 0) {
            f->error_ = errno;
            return OutputError::Open;
        }
    }
    // Puts back every file this commit replaced so far.
    std::size_t done = 0;
    const auto rollBack = [&]() {
        for (std::size_t k = 0; k < done; ++k) {
            OutputFile* g = files[k];
            if (g == nullptr || !g->replaced_) continue;
            if (!g->backup_.empty() && std::rename(g->backup_.c_str(), g->real_.c_str()) == 0) {
                tempRemove(nullptr, g->backup_);  // forgets the name, now the old file again
                g->backup_.clear();
            } else if (g->backup_.empty()) {
                ::unlink(g->real_.c_str());
            }
            g->replaced_ = false;
            g->temp_.clear();
        }
    };
    try {
        for (std::size_t i = 0; i < count; ++i, done = i) {
            OutputFile* f = files[i];
            if (f == nullptr || f->direct_ || f->replaced_) continue;
            struct stat st;
            if (statOutput(f->real_, f->replaceLink_, &st) == 0) makeBackup(f->real_, f->pattern_, f->backup_);
            if (std::rename(f->temp_.c_str(), f->real_.c_str()) == 0) {
                f->replaced_ = true;
                continue;
            }
            f->error_ = errno;
            rollBack();
            return OutputError::Write;
        }
    } catch (...) {
        // A backup that could not be made for want of memory: all or nothing still.
        rollBack();
        throw;
    }
    for (std::size_t i = 0; i < count; ++i) {
        OutputFile* f = files[i];
        if (f == nullptr || !f->replaced_) continue;
        // The temporary's name is gone: this only forgets its registration.
        tempRemove(nullptr, f->temp_);
        f->temp_.clear();
        if (!f->backup_.empty()) {
            tempRemove(nullptr, f->backup_);
            f->backup_.clear();
        }
    }
    return OutputError::None;
}

}  // namespace platform
