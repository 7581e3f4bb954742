// The calls of the one writer (outfile.h, tempfile.h) that a file system may
// refuse or fail in its own way: nameless files, hard links, modes and owners
// (refused or ignored where a file system keeps none of them), and the writes
// and syncs a full disk fails. The writer makes them through here, so a test
// can stand such a file system under it.
#pragma once
#include <sys/types.h>

namespace platform {

class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    // A file without a name in `folder`, to be named by linkOpen.
    virtual int openNameless(const char* folder, int flags, mode_t mode) = 0;
    // Gives the file open on `fd` the name `path`.
    virtual int linkOpen(int fd, const char* path) = 0;
    virtual int link(const char* from, const char* to) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual ssize_t pwrite(int fd, const void* data, size_t size, off_t at) = 0;
    virtual int fsync(int fd) = 0;
};

// The calls in force: the system's own unless a test put others in their place.
FileSystemCalls& fileSystemCalls();

// Puts `calls` in force for this scope; the ones before come back at its end.
class ScopedFileSystemCalls {
public:
    explicit ScopedFileSystemCalls(FileSystemCalls& calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

private:
    FileSystemCalls* previous_;
};

}  // namespace platform
