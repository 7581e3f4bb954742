// A file system under the writer with the ways of a FAT disk: no hard links,
// no nameless files, modes accepted and ignored or refused, owners refused;
// and, when asked, a full disk, where every write and sync fails. What it does
// not refuse goes to the calls in force before it.
#pragma once
#include <cerrno>

#include "platform/file_system_calls.h"

class FakeFileSystemCalls final : public platform::FileSystemCalls {
public:
    enum class Modes { Ignored, Refused };
    explicit FakeFileSystemCalls(Modes modes = Modes::Ignored) : modes_(modes) {}

    // From now on every write and sync fails as on a full disk.
    void fill() { full_ = true; }

    int openNameless(const char*, int, mode_t) override { return refuse(EOPNOTSUPP); }
    int linkOpen(int, const char*) override { return refuse(EPERM); }
    int link(const char*, const char*) override { return refuse(EPERM); }
    int fchmod(int, mode_t) override { return modes_ == Modes::Ignored ? 0 : refuse(ENOSYS); }
    int fchown(int, uid_t, gid_t) override { return refuse(EPERM); }
    ssize_t pwrite(int fd, const void* data, size_t size, off_t at) override {
        return full_ ? refuse(ENOSPC) : real_.pwrite(fd, data, size, at);
    }
    int fsync(int fd) override { return full_ ? refuse(ENOSPC) : real_.fsync(fd); }

private:
    static int refuse(int code) {
        errno = code;
        return -1;
    }
    platform::FileSystemCalls& real_ = platform::fileSystemCalls();
    Modes modes_;
    bool full_ = false;
};
