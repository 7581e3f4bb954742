#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenRegularFile(const std::string& path, InputError* why) {
    auto fail = [&](InputError e, int fd) {
        if (fd >= 0) ::close(fd);
        if (why) *why = e;
        return -1;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(InputError::Open, -1);
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(InputError::Open, fd);
    if (S_ISDIR(st.st_mode)) return fail(InputError::Open, fd);
    if (!S_ISREG(st.st_mode)) return fail(InputError::NotRegular, fd);
    // Regular files never block; reads from here on are ordinary ones.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(InputError::Open, fd);
    if (why) *why = InputError::None;
    return fd;
}

InputError ReadRegularFile(const std::string& path, std::string& text, std::uint64_t maxBytes) {
    text.clear();
    InputError why = InputError::None;
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) return why;
    struct stat st;
    if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return InputError::TooLarge;
    }
    if (st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            text.clear();
            return InputError::Read;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (text.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            text.clear();
            return InputError::TooLarge;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return InputError::None;
}

}  // namespace platform
