// Output files: temporary beside the real target or a write in place over a
// kept copy, and the checked commit with roll-back. A disk without hard links,
// nameless files or modes keeps the same promises: a replaced file's second
// name is a copy of it, an unfinished file says so by its name; a file that
// could be put back neither way is not replaced, and the run fails.
#include "platform/outfile.h"

#include "platform/file_identity.h"
#include "platform/file_system_calls.h"
#include "platform/folder_reader.h"
#include "platform/kept_copy_record.h"
#include "platform/leftover_names.h"
#include "platform/paths.h"
#include "platform/tempfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kMaxLinkDepth = 40;
// A kept copy may hold private text: its owner's alone.
constexpr mode_t kKeptCopyMode = 0600;
// Tries at the user's kept-copy folder, which another write may remove once empty.
constexpr int kKeptFolderAttempts = 3;

// A test hook's count; 0 when it is not set.
long long hookCount(const char* variable) {
    const char* text = std::getenv(variable);
    return text != nullptr ? std::atoll(text) : 0;
}

void closeHold(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool readAll(int fd, std::string& out) {
    out.clear();
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Writes `size` bytes at the start of the file; with `killAt` set, the process
// dies once that many bytes are written (the test hook).
bool writeAllAt(int fd, const char* data, std::size_t size, long long killAt) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t piece = size - done;
        if (killAt > 0 && static_cast<long long>(done + piece) >= killAt)
            piece = static_cast<std::size_t>(killAt) > done ? static_cast<std::size_t>(killAt) - done : 0;
        const ssize_t n =
            piece == 0 ? 0 : fileSystemCalls().pwrite(fd, data + done, piece, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
        if (killAt > 0 && static_cast<long long>(done) >= killAt) {
            (void)fileSystemCalls().fsync(fd);
            ::raise(SIGKILL);
        }
    }
    return true;
}

// The file takes `content` whole, no longer than it, on disk.
bool rewriteInPlace(int fd, const char* content, std::size_t size, long long killAt) {
    return writeAllAt(fd, content, size, killAt) && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
           fileSystemCalls().fsync(fd) == 0;
}

void syncFolderOf(const std::string& path) {
    const std::string folder = folderOf(path);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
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

bool writtenInPlace(const struct stat& st) { return st.st_nlink > 1 || st.st_uid != ::geteuid(); }

bool keptByTheWriter(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    return S_ISREG(st.st_mode) && (::access(path.c_str(), W_OK) != 0 || writtenInPlace(st));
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
    std::free(content_);
    if (!temp_.empty() && !replaced_) tempRemove(nullptr, temp_);
    dropBackup();
    dropCopy();
    closeHold(tempHold_);
}

void OutputFile::step() {
    ++steps_;
    if (killStep_ > 0 && steps_ == killStep_) ::raise(SIGKILL);
    if (stopStep_ > 0 && steps_ == stopStep_) ::raise(SIGSTOP);
}

// The file's second name, for a put back until the commit ends. It is held (a
// shared lock on the file) before the name appears, so another process's sweep
// leaves it while this commit lasts.
bool OutputFile::makeBackup() {
    const std::string pattern = folderOf(real_) + pattern_;
    const std::string suffix = leftoverSuffix(real_, pattern_.size(), LeftoverKind::Replaced);
    // A link replaced as it is has no file to hold: it gets the plain second name below.
    const int flags = O_CLOEXEC | O_NONBLOCK | (replaceLink_ ? O_NOFOLLOW : 0);
    int fd = ::open(real_.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno != ELOOP) fd = ::open(real_.c_str(), O_WRONLY | flags);
    if (fd >= 0 && ::flock(fd, LOCK_SH) == 0) {
        if (std::FILE* f = tempLink(fd, pattern.c_str(), backup_, suffix)) {
            backupHold_ = f;
            step();
            return true;
        }
    }
    if (fd >= 0) ::close(fd);
    // Without a way to name an open file: a name reserved, then the file linked there.
    if (std::FILE* f = tempCreate(pattern.c_str(), "wb", backup_, suffix)) {
        std::fclose(f);
        ::unlink(backup_.c_str());
        if (fileSystemCalls().link(real_.c_str(), backup_.c_str()) == 0) {
            step();
            return true;
        }
        tempRemove(nullptr, backup_);
    }
    backup_.clear();
    // A file system without hard links: the second name holds a copy, whole before the file is replaced.
    return copyBackup();
}

bool OutputFile::copyBackup() {
    FileSystemCalls& fs = fileSystemCalls();
    struct stat st;
    // A link replaced as it is has no content to copy: no put back can be promised for it.
    if (statOutput(real_, replaceLink_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = errno != 0 ? errno : EPERM;
        return false;
    }
    std::string old;
    const int from = ::open(real_.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0 || !readAll(from, old)) {
        error_ = errno;
        if (from >= 0) ::close(from);
        return false;
    }
    ::close(from);
    std::string whole;
    std::FILE* f = tempCreateHeld((folderOf(real_) + pattern_).c_str(), "wb", backup_, whole,
                                  leftoverSuffix(real_, pattern_.size() + 1, LeftoverKind::Replaced));
    if (f == nullptr) {
        error_ = errno;
        backup_.clear();
        return false;
    }
    const int fd = ::fileno(f);
    errno = 0;
    bool ok = writeAllAt(fd, old.data(), old.size(), 0) && fs.fsync(fd) == 0;
    if (ok) {
        // What the file system keeps of the old file's owner and mode comes back with a put back.
        if (fs.fchown(fd, st.st_uid, st.st_gid) != 0) (void)!fs.fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        (void)fs.fchmod(fd, st.st_mode & 07777);
        if (!whole.empty()) {
            ok = tempRename(backup_, whole);
            if (ok) backup_ = whole;
        }
    }
    if (!ok) {
        error_ = errno != 0 ? errno : EIO;
        tempRemove(f, backup_);
        backup_.clear();
        return false;
    }
    backupHold_ = f;
    step();
    return true;
}

void OutputFile::dropBackup() {
    if (!backup_.empty()) tempRemove(nullptr, backup_);
    backup_.clear();
    if (backupHold_ != nullptr) std::fclose(backupHold_);
    backupHold_ = nullptr;
}

// The temporary beside the target, mode 0 till finish() has it whole; it takes
// the old file's owner, group and mode, or a new file's.
std::FILE* OutputFile::makeTemp(bool binary, const struct stat* old) {
    newMode_ = 0644;
    // One more for the mark of a name still being written.
    std::FILE* f = tempCreateHeld((folderOf(real_) + pattern_).c_str(), binary ? "wb" : "w", temp_, tempWhole_,
                                  leftoverSuffix(real_, pattern_.size() + 1, LeftoverKind::NewContent), &newMode_);
    if (f == nullptr) {
        temp_.clear();
        return nullptr;
    }
    const int fd = ::fileno(f);
    // The lock lasts till the commit is over, past the stream's close.
    tempHold_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (old != nullptr) {
        // Owner first: a change of owner may clear the set-id bits of the mode.
        FileSystemCalls& fs = fileSystemCalls();
        if (fs.fchown(fd, old->st_uid, old->st_gid) != 0) (void)!fs.fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        newMode_ = old->st_mode & 07777;
    }
    return f;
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
    copyFolder_.clear();
    killAt_ = hookCount(kKillAtByteVariable);
    killStep_ = hookCount(kKillAtStepVariable);
    stopStep_ = hookCount(kStopAtStepVariable);
    steps_ = 0;
    written_ = 0;
    const auto fail = [this](int code) {
        error_ = code;
        return OutputError::Open;
    };
    struct stat st;
    const bool exists = statOutput(real_, replaceLink_, &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Replaced by a new file; nothing of the link's target is looked at or kept.
        stream_ = makeTemp(binary, nullptr);
        if (stream_ == nullptr) {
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
    const bool shared = exists && writtenInPlace(st);
    if (!shared) {
        stream_ = makeTemp(binary, exists ? &st : nullptr);
        if (stream_ != nullptr) return OutputError::None;
        if (!exists) {
            inFolder_ = true;
            return fail(errno);
        }
        // The folder takes no new file, but the file itself may be written.
    }
    stream_ = ::open_memstream(&content_, &contentSize_);
    if (stream_ == nullptr) return fail(errno);
    inPlace_ = true;
    return OutputError::None;
}

std::string OutputFile::reason() const {
    if (refusedSpecial_) return kNotRegularFileReason;
    return std::strerror(error_ != 0 ? error_ : EIO);
}

std::string OutputFile::failureText() const {
    if (!copyFolder_.empty()) return cannotCreateText(copyFolder_, reason());
    return inFolder_ ? cannotCreateText(real_, reason()) : reason();
}

bool OutputFile::write(std::string_view text) {
    if (stream_ == nullptr) return false;
    if (killAt_ > 0 && !inPlace_ && written_ + static_cast<long long>(text.size()) >= killAt_) {
        // The test hook: this much of the content on disk, then the process dies.
        const std::size_t head = killAt_ > written_ ? static_cast<std::size_t>(killAt_ - written_) : 0;
        std::fwrite(text.data(), 1, head, stream_);
        std::fflush(stream_);
        ::fsync(::fileno(stream_));
        ::raise(SIGKILL);
    }
    written_ += static_cast<long long>(text.size());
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
    // On disk before the old file is given up; only then is it marked whole.
    bool synced = true;
    if (!temp_.empty() && clean && flushed) {
        const int fd = ::fileno(stream_);
        synced = fileSystemCalls().fsync(fd) == 0;
        if (!synced && error_ == 0) error_ = errno;
        if (synced) (void)fileSystemCalls().fchmod(fd, newMode_);
        // Named whole where the name is the mark.
        if (synced && !tempWhole_.empty()) {
            synced = tempRename(temp_, tempWhole_);
            if (synced) temp_ = tempWhole_;
            if (!synced && error_ == 0) error_ = errno;
            tempWhole_.clear();
        }
    }
    const bool closed = std::fclose(stream_) == 0;
    if (!closed && error_ == 0) error_ = errno;
    stream_ = nullptr;
    return clean && flushed && synced && closed;
}

// The old content goes to a file of its own first, in the target's folder or
// else the user's kept-copy folder: a write killed half way leaves it there.
bool OutputFile::keepCopy() {
    // The copy carries its file's identity: only that file's open ever judges it.
    copyKey_ = fileKey(real_);
    const std::string suffix =
        leftoverSuffix(real_, std::strlen(kKeptCopyPattern) + 1, LeftoverKind::KeptCopy, copyKey_);
    std::string whole;
    std::FILE* f = tempCreateHeld((folderOf(real_) + kKeptCopyPattern).c_str(), "wb", keptCopy_, whole, suffix);
    // The user's kept-copy folder goes once it is empty again: another write may take it
    // away between its making here and the copy's, and then makes it again.
    for (int attempt = 0; f == nullptr && attempt < kKeptFolderAttempts; ++attempt) {
        std::string away;
        if (!keptCopyFolder(true, &away).empty()) {
            f = tempCreateHeld((away + kKeptCopyPattern).c_str(), "wb", keptCopy_, whole, suffix);
            copyAway_ = f != nullptr;
            if (f == nullptr && errno == ENOENT) continue;
        } else {
            keptCopy_ = away + kKeptCopyPattern;  // the folder a message names
        }
        break;
    }
    if (f == nullptr) {
        // The last place tried is the one a message names.
        error_ = errno;
        copyFolder_ = keptCopy_;
        keptCopy_.clear();
        return false;
    }
    step();
    const int fd = ::fileno(f);
    copyHold_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    errno = 0;
    bool ok = std::fwrite(old_.data(), 1, old_.size(), f) == old_.size() && std::fflush(f) == 0 &&
              fileSystemCalls().fsync(fd) == 0;
    if (ok) (void)fileSystemCalls().fchmod(fd, kKeptCopyMode);
    if (ok && !whole.empty()) {
        ok = tempRename(keptCopy_, whole);
        if (ok) keptCopy_ = whole;
    }
    if (!ok) error_ = errno != 0 ? errno : EIO;
    if (std::fclose(f) != 0 && ok) {
        error_ = errno;
        ok = false;
    }
    // What ties the copy to its file however the file is reached next. Without it the copy
    // is still found by its name beside the file, or by its key at the same path.
    if (ok) copyRecord_ = writeKeptCopyRecord(keptCopy_, real_, std::string_view(content_, contentSize_));
    if (!ok) dropCopy();
    if (ok) step();
    return ok;
}

void OutputFile::dropCopy() {
    if (!keptCopy_.empty()) tempRemove(nullptr, keptCopy_);
    if (!copyRecord_.empty()) ::unlink(copyRecord_.c_str());
    // Kept while not empty.
    if (!keptCopy_.empty() && copyAway_) (void)::rmdir(folderOf(keptCopy_).c_str());
    if (!copyRecord_.empty()) (void)::rmdir(folderOf(copyRecord_).c_str());
    copyRecord_.clear();
    keptCopy_.clear();
    copyAway_ = false;
    closeHold(copyHold_);
}

// Once the file is whole again, saved as asked, the copies that killed writes of
// it left (beside it or in the kept-copy folder) hold nothing its user still
// needs. They are found before the commit, where running out of memory still
// fails the run whole, and removed after it (dropEarlier), which allocates nothing.
void OutputFile::findEarlierCopies() {
    const std::string beside = folderOf(real_).empty() ? std::string("./") : folderOf(real_);
    const std::string name = real_.substr(folderOf(real_).size());
    const HeldFiles held;
    const FileKeys keys = fileKeys(real_);
    const std::vector<KeptCopyRecord> records = readKeptCopyRecords();
    std::vector<std::string> copies;
    for (const std::string& folder : {beside, keptCopyFolder(false), earlierKeptCopyFolder()}) {
        if (folder.empty()) continue;
        struct stat folderSt;
        const FolderReader dir = ::stat(folder.c_str(), &folderSt) == 0 ? openFolderReader(folder) : FolderReader(nullptr, &::closedir);
        DIR* d = dir.get();
        if (d == nullptr) continue;
        // The same copies the file's open names (leftover_names.h).
        const bool isBeside = folder == beside;
        while (const dirent* e = ::readdir(d)) {
            const std::optional<LeftoverName> parsed = parseLeftover(e->d_name);
            if (!parsed || !keptCopyOf(*parsed, isBeside, name, keys)) continue;
            const std::string path = folder + e->d_name;
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                (isBeside ? leftoverCounts(st, folderSt) : st.st_uid == ::geteuid()) && !held.held(path, st))
                copies.push_back(path);
        }
        if (folder != beside) earlierFolders_.push_back(folder);  // a kept-copy folder, removed once empty
    }
    // ... and those their records tie to it under another path or name.
    std::vector<const KeptCopyRecord*> found;
    for (const std::string& copy : copies) found.push_back(recordOfCopy(records, copy));
    const std::optional<FileIdentity> realId = records.empty() ? std::nullopt : fileIdentities().identify(real_);
    for (const KeptCopyRecord& r : records) {
        if (std::find(found.begin(), found.end(), &r) != found.end()) continue;
        // Most records are other files': none is looked for on disk or read.
        if (!realId || !keptCopyMayTie(r, *realId)) continue;
        const std::optional<std::string> copy = locateKeptCopy(r);
        struct stat st;
        if (!copy || ::lstat(copy->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || held.held(*copy, st)) continue;
        if (st.st_uid != ::geteuid()) continue;
        if (keptCopyTie(r, real_, *copy) == KeptCopyTie::None) continue;
        copies.push_back(*copy);
        found.push_back(&r);
    }
    earlier_ = copies;
    for (const KeptCopyRecord* r : found)
        if (r != nullptr) earlier_.push_back(r->record);
}

// ... and so does the new content killed writes of it never put in place: the
// user was told of it at the file's open, and the file now holds what was asked.
void OutputFile::findEarlierContent() {
    const std::string beside = folderOf(real_).empty() ? std::string("./") : folderOf(real_);
    const std::string name = real_.substr(folderOf(real_).size());
    struct stat folderSt;
    const FolderReader dir = ::stat(beside.c_str(), &folderSt) == 0 ? openFolderReader(beside) : FolderReader(nullptr, &::closedir);
    DIR* d = dir.get();
    if (d == nullptr) return;
    const HeldFiles held;
    while (const dirent* e = ::readdir(d)) {
        const std::optional<LeftoverName> parsed = parseLeftover(e->d_name);
        if (!parsed || parsed->kind != LeftoverKind::NewContent || parsed->file != name) continue;
        // This write's own temporary is not yet in place when this runs.
        const std::string leaf = e->d_name;
        const auto leafOf = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
        if ((!temp_.empty() && leafOf(temp_) == leaf) || (!tempWhole_.empty() && leafOf(tempWhole_) == leaf)) continue;
        const std::string path = beside + e->d_name;
        struct stat st;
        // The same leftovers the file's open names (leftover_names.h).
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && leftoverCounts(st, folderSt) && !held.held(path, st))
            earlier_.push_back(path);
    }
}

void OutputFile::dropEarlier() noexcept {
    for (const std::string& path : earlier_) ::unlink(path.c_str());
    for (const std::string& folder : earlierFolders_) (void)::rmdir(folder.c_str());
    earlier_.clear();
    earlierFolders_.clear();
}

bool OutputFile::writeInPlace() {
    const int fd = ::open(real_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    if (!readAll(fd, old_)) {
        error_ = errno;
        ::close(fd);
        return false;
    }
    if (!keepCopy()) {
        ::close(fd);
        return false;
    }
    if (rewriteInPlace(fd, content_, contentSize_, killAt_)) {
        ::close(fd);
        step();
        return true;
    }
    error_ = errno != 0 ? errno : EIO;
    // The old content goes back where it was: its blocks are still the file's.
    putBackThrough(fd);
    ::close(fd);
    return false;
}

bool OutputFile::putBack() {
    const int fd = ::open(real_.c_str(), O_RDWR | O_CLOEXEC);
    const bool restored = putBackThrough(fd);
    if (fd >= 0) ::close(fd);
    return restored;
}

bool OutputFile::putBackThrough(int fd) {
    const bool restored = fd >= 0 && rewriteInPlace(fd, old_.data(), old_.size(), 0);
    if (restored) {
        dropCopy();
    } else {
        tempForget(keptCopy_);  // the copy is all that is left of the old content, named by its record
        keptCopy_.clear();
        copyRecord_.clear();
        closeHold(copyHold_);
    }
    return restored;
}

OutputError commitOutputs(OutputFile* const* files, std::size_t count) {
    bool written = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (files[i] == nullptr) continue;
        if (!files[i]->finish()) written = false;
        files[i]->step();
    }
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
            if (g->inPlace_) {
                g->putBack();
                g->replaced_ = false;
                continue;
            }
            if (!g->backup_.empty() && std::rename(g->backup_.c_str(), g->real_.c_str()) == 0) {
                tempForget(g->backup_);  // the name is the old file's again
                g->backup_.clear();
                g->dropBackup();
            } else if (!g->existed_) {
                ::unlink(g->real_.c_str());
            }
            g->replaced_ = false;
            g->temp_.clear();
        }
    };
    try {
        for (std::size_t i = 0; i < count; ++i) {
            OutputFile* f = files[i];
            if (f == nullptr || f->direct_ || f->replaced_) continue;
            f->earlier_.clear();
            f->earlierFolders_.clear();
            f->findEarlierCopies();
            f->findEarlierContent();
        }
        for (std::size_t i = 0; i < count; ++i, done = i) {
            OutputFile* f = files[i];
            if (f == nullptr || f->direct_ || f->replaced_) continue;
            if (f->inPlace_) {
                if (!f->writeInPlace()) {
                    rollBack();
                    return OutputError::Write;
                }
                f->replaced_ = true;
                continue;
            }
            struct stat st;
            f->existed_ = statOutput(f->real_, f->replaceLink_, &st) == 0;
            // The file is given up only once it can be put back.
            if (f->existed_ && !f->makeBackup()) {
                rollBack();
                return OutputError::Write;
            }
            if (std::rename(f->temp_.c_str(), f->real_.c_str()) == 0) {
                f->replaced_ = true;
                f->step();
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
        if (f->inPlace_) {
            f->dropCopy();
            f->old_.clear();
            f->step();
            continue;
        }
        syncFolderOf(f->real_);
        f->step();
        // The temporary's name is gone: this only forgets its registration.
        tempRemove(nullptr, f->temp_);
        f->temp_.clear();
        f->dropBackup();
        closeHold(f->tempHold_);
        f->step();
    }
    for (std::size_t i = 0; i < count; ++i)
        if (files[i] != nullptr && files[i]->replaced_) files[i]->dropEarlier();
    return OutputError::None;
}

}  // namespace platform
