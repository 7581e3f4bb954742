// The system's own file-system calls, and the switch a test turns.
#include "platform/file_system_calls.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

class PosixFileSystemCalls final : public FileSystemCalls {
public:
    int openNameless(const char* folder, int flags, mode_t mode) override {
        // O_TMPFILE needs write access, so `flags` must include O_WRONLY or O_RDWR.
        return ::open(folder, O_TMPFILE | flags, mode);
    }
    int linkOpen(int fd, const char* path) override {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        // The /proc entry is a symbolic link to the open file; without AT_SYMLINK_FOLLOW the call
        // would try to link that entry itself.
        return ::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
    }
    int link(const char* from, const char* to) override { return ::link(from, to); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
    ssize_t pwrite(int fd, const void* data, size_t size, off_t at) override { return ::pwrite(fd, data, size, at); }
    int fsync(int fd) override { return ::fsync(fd); }
};

PosixFileSystemCalls g_posix;
// Atomic, so a thread that picks up a replacement also sees it fully constructed.
std::atomic<FileSystemCalls*> g_calls{&g_posix};

}  // namespace

FileSystemCalls& fileSystemCalls() { return *g_calls.load(std::memory_order_acquire); }

// `calls` is borrowed and must outlive the scope. Scopes have to end in reverse order, as each
// puts back the pointer it found.
ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls& calls)
    : previous_(g_calls.exchange(&calls, std::memory_order_acq_rel)) {}

ScopedFileSystemCalls::~ScopedFileSystemCalls() { g_calls.store(previous_, std::memory_order_release); }

}  // namespace platform
