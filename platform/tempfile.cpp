// Temporary work files: exclusive creation from a pid-numbered template and a
// fixed registry that a signal handler can walk without allocating.
#include "platform/tempfile.h"

#include "platform/file_system_calls.h"
#include "platform/leftover_names.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kMaxTempFiles = 32;
constexpr std::size_t kMaxPath = PATH_MAX;

// Slot owner: 0 free, -1 being filled in, otherwise the pid that created the
// file. The pid keeps a forked child from removing its parent's files.
struct TempSlot {
    std::atomic<int> owner{0};
    char name[kMaxPath];  // as the caller knows it
    char path[kMaxPath];  // absolute, so a later change of folder does not matter
};

TempSlot g_slots[kMaxTempFiles];

static_assert(std::atomic<int>::is_always_lock_free,
              "the signal handler reads the slot owners");

TempSlot* reserveSlot() {
    for (TempSlot& slot : g_slots) {
        int expected = 0;
        if (slot.owner.compare_exchange_strong(expected, -1)) {
            return &slot;
        }
    }
    return nullptr;
}

bool fill(char* out, const std::string& folder, const std::string& name) {
    if (folder.size() + name.size() + 1 > kMaxPath) {
        return false;
    }
    std::memcpy(out, folder.data(), folder.size());
    std::memcpy(out + folder.size(), name.data(), name.size());
    out[folder.size() + name.size()] = '\0';
    return true;
}

std::string currentFolder() {
    char buffer[kMaxPath];
    if (::getcwd(buffer, sizeof(buffer)) == nullptr) {
        return {};
    }
    std::string folder(buffer);
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

}  // namespace

namespace {

// Makes the file at `path` (relative to the current folder or absolute): a descriptor, or -1 with errno set.
using MakeAt = int (*)(const char* path, int with);

int openNew(const char* path, int) { return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

// Gives the nameless file `with` the name `path`: it appears already as it is (mode, lock).
int linkUnnamed(const char* path, int with) { return fileSystemCalls().linkOpen(with, path) == 0 ? with : -1; }

// The name an unfinished file at `path` takes once whole: its mark, the first after the folder, left out.
std::string wholeName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t mark = path.find(kUnfinishedMark, slash == std::string::npos ? 0 : slash + 1);
    return mark == std::string::npos ? path : path.substr(0, mark) + path.substr(mark + 1);
}

// A new file under a name marked unfinished, whose whole name is free too: it is to take that one.
int openNewUnfinished(const char* path, int with) {
    struct stat st;
    if (::lstat(wholeName(path).c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return openNew(path, with);
}

// The numbered name's search and registration, whatever makes the file under it.
std::FILE* createNumbered(const char* pattern, const char* mode, std::string& name, std::string_view suffix,
                          MakeAt make, int with) {
    std::string base(pattern);
    std::size_t digits = 0;
    while (digits < base.size() && base[base.size() - 1 - digits] == 'X') {
        ++digits;
    }
    // Beyond nine X's the leading ones stay '0'; a billion tries are plenty.
    std::size_t stepped = digits < 9 ? digits : 9;
    std::uint64_t modulus = 1;
    for (std::size_t i = 0; i < stepped; ++i) {
        modulus *= 10;
    }
    std::uint64_t number = static_cast<std::uint64_t>(::getpid()) % modulus;

    // Every allocation before the slot is taken: one that fails must not
    // leave the slot taken for the rest of the process.
    std::string folder;
    if (base.empty() || base[0] != '/') {
        folder = currentFolder();
    }
    name.reserve(base.size() + suffix.size());

    TempSlot* slot = reserveSlot();
    if (slot == nullptr) {
        name = base;
        errno = EMFILE;
        return nullptr;
    }

    for (std::uint64_t tries = 0; tries < modulus; ++tries) {
        std::uint64_t n = number;
        for (std::size_t i = 0; i < digits; ++i) {
            base[base.size() - 1 - i] = static_cast<char>('0' + n % 10);
            n /= 10;
        }
        name = base;
        name.append(suffix);
        if (!fill(slot->name, std::string(), name) || !fill(slot->path, folder, name)) {
            slot->owner.store(0);
            errno = ENAMETOOLONG;
            return nullptr;
        }
        // No signal between creating the file and registering it: its
        // handler would leave the new file behind.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        int fd = make(name.c_str(), with);
        if (fd >= 0) slot->owner.store(static_cast<int>(::getpid()), std::memory_order_release);
        const int openErrno = errno;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        errno = openErrno;
        if (fd < 0) {
            if (errno == EEXIST) {
                number = (number + 1) % modulus;
                continue;
            }
            int saved = errno;
            slot->owner.store(0);
            errno = saved;
            return nullptr;
        }
        std::FILE* stream = ::fdopen(fd, mode);
        if (stream == nullptr) {
            int saved = errno;
            slot->owner.store(0);
            if (fd != with) ::close(fd);
            ::unlink(slot->path);
            errno = saved;
            return nullptr;
        }
        return stream;
    }
    slot->owner.store(0);
    errno = EEXIST;
    return nullptr;
}

}  // namespace

std::FILE* tempCreate(const char* pattern, const char* mode, std::string& name, std::string_view suffix) {
    return createNumbered(pattern, mode, name, suffix, &openNew, -1);
}

std::FILE* tempCreateHeld(const char* pattern, const char* mode, std::string& name, std::string& whole,
                          std::string_view suffix, mode_t* made) {
    FileSystemCalls& fs = fileSystemCalls();
    whole.clear();
    const std::string base(pattern);
    const std::size_t slash = base.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : base.substr(0, slash + 1);
    // Made without a name, marked, then named: no other process ever sees it unmarked.
    const int fd = fs.openNameless(folder.c_str(), O_RDWR | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0) {
        if (made != nullptr && ::fstat(fd, &st) == 0) *made = st.st_mode & 07777;
        // The mark must hold: a file system that keeps no modes accepts it and ignores it.
        if (::flock(fd, LOCK_SH) == 0 && fs.fchmod(fd, 0) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == 0) {
            std::FILE* f = createNumbered(pattern, mode, name, suffix, &linkUnnamed, fd);
            if (f != nullptr) return f;
        }
        ::close(fd);
    }
    // Its name says it is unfinished until it is whole: a mark every file system keeps.
    std::string marked(1, kUnfinishedMark);
    marked.append(suffix);
    std::FILE* f = createNumbered(pattern, mode, name, marked, &openNewUnfinished, -1);
    if (f == nullptr) return nullptr;
    whole = wholeName(name);
    if (made != nullptr && ::fstat(::fileno(f), &st) == 0) *made = st.st_mode & 07777;
    (void)::flock(::fileno(f), LOCK_SH);
    // Where modes are kept it is private meanwhile all the same.
    (void)fs.fchmod(::fileno(f), 0);
    return f;
}

bool tempRename(const std::string& from, const std::string& to) {
    const int self = static_cast<int>(::getpid());
    // No signal between the rename and the registration's change: its handler would miss the file.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
    const int code = errno;
    if (renamed) {
        for (TempSlot& slot : g_slots) {
            if (slot.owner.load(std::memory_order_acquire) != self || std::strcmp(slot.name, from.c_str()) != 0)
                continue;
            const std::size_t pathSize = std::strlen(slot.path);
            const std::string folder(slot.path, pathSize >= from.size() ? pathSize - from.size() : 0);
            slot.owner.store(-1);
            if (!fill(slot.name, std::string(), to) || !fill(slot.path, folder, to)) {
                slot.owner.store(0);  // too long to hold: the file stays, as a whole one would
                break;
            }
            slot.owner.store(self, std::memory_order_release);
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = code;
    return renamed;
}

std::FILE* tempLink(int fd, const char* pattern, std::string& name, std::string_view suffix) {
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    return createNumbered(pattern, access == O_RDONLY ? "rb" : "wb", name, suffix, &linkUnnamed, fd);
}

void tempRemove(std::FILE* stream, const std::string& name) {
    if (stream != nullptr) {
        std::fclose(stream);
    }
    int self = static_cast<int>(::getpid());
    for (TempSlot& slot : g_slots) {
        if (slot.owner.load(std::memory_order_acquire) == self &&
            std::strcmp(slot.name, name.c_str()) == 0) {
            ::unlink(slot.path);
            slot.owner.store(0);
            return;
        }
    }
}

void tempForget(const std::string& name) {
    const int self = static_cast<int>(::getpid());
    for (TempSlot& slot : g_slots) {
        if (slot.owner.load(std::memory_order_acquire) == self && std::strcmp(slot.name, name.c_str()) == 0) {
            slot.owner.store(0);
            return;
        }
    }
}

void tempRemoveAllFromSignal() {
    int savedErrno = errno;
    int self = static_cast<int>(::getpid());
    for (TempSlot& slot : g_slots) {
        if (slot.owner.load(std::memory_order_acquire) == self) {
            ::unlink(slot.path);
            slot.owner.store(0);
        }
    }
    errno = savedErrno;
}

}  // namespace platform
