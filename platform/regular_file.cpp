/*
 * Opens a path and gives out its contents only once the open descriptor proves to be a regular
 * file, either whole in a string or through an input stream. Both readers share one open function,
 * which reports why it refused. Each also counts the bytes it really gets against the caller's
 * bound, so a growing file is still stopped.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenRegularFile(const std::string& path, InputError* why, OpenMode mode) {
    // The code is passed by value and stored last because close may change errno.
    auto fail = [&](InputError e, int fd, int code) {
        if (fd >= 0) ::close(fd);
        if (why) *why = e;
        errno = code;
        return -1;
    };
    // Without O_NONBLOCK, opening a FIFO would wait here for a writer before fstat could turn it
    // away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(InputError::Open, -1, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(InputError::Open, fd, errno);
    if (S_ISDIR(st.st_mode)) return fail(InputError::Open, fd, EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(InputError::NotRegular, fd, ENXIO);
    // Regular files never block; reads from here on are ordinary ones.
    if (mode == OpenMode::Blocking) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(InputError::Open, fd, errno);
    }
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

RegularFileStream::RegularFileStream(const std::string& path, std::uint64_t maxBytes) : std::istream(nullptr) {
    buffer_.fd = OpenRegularFile(path, &buffer_.error);
    buffer_.left = maxBytes;
    // The base starts without a buffer because buffer_ is not yet constructed. rdbuf also clears
    // the stream state, so failbit must be set after it.
    rdbuf(&buffer_);
    if (buffer_.fd < 0) setstate(std::ios::failbit);
}

RegularFileStream::~RegularFileStream() { close(); }

void RegularFileStream::close() {
    if (buffer_.fd >= 0) ::close(buffer_.fd);
    // The destructor calls this too, and -1 keeps it from closing the descriptor twice.
    buffer_.fd = -1;
}

RegularFileStream::Buffer::int_type RegularFileStream::Buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // After an error, later calls end here without another read or throw.
    if (fd < 0 || error != InputError::None) return traits_type::eof();
    ssize_t n;
    do n = ::read(fd, data, sizeof data);
    while (n < 0 && errno == EINTR);
    // With a bound of 10000, a first block of 8192 leaves 1808; a next block of 1809 bytes is
    // TooLarge and none of it reaches the reader.
    if (n < 0) error = InputError::Read;
    else if (static_cast<std::uint64_t>(n) > left) error = InputError::TooLarge;
    // The stream catches this and sets badbit, so readers see a failure, not an end.
    if (error != InputError::None) throw std::ios_base::failure("input file not read");
    if (n == 0) return traits_type::eof();
    left -= static_cast<std::uint64_t>(n);
    setg(data, data, data + n);
    return traits_type::to_int_type(*gptr());
}

}  // namespace platform
