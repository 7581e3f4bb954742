// Input files that a program reads whole or line by line. Only a regular file
// is read: a FIFO would wait for a writer and a device may never end. The path
// is opened without blocking and checked on the open descriptor, so nothing put
// at the path after a check is read, and a read never takes more than a bound.
#pragma once
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace platform {

enum class InputError {
    None,
    Open,        // missing, unreadable, or a folder
    NotRegular,  // a FIFO, device or socket
    TooLarge,    // longer than the caller's bound
    Read,        // reading failed
};

// How the descriptor is answered. A regular file reads the same either way;
// a caller that only read()s may keep the flag and save two calls per file.
enum class OpenMode { Blocking, KeepNonBlocking };

// A descriptor open for reading, or -1 with the reason in `why` and in errno:
// the open's own code, EISDIR for a folder, and ENXIO (the code the system
// gives a socket) for any other file that is not regular.
int OpenRegularFile(const std::string& path, InputError* why = nullptr, OpenMode mode = OpenMode::Blocking);

// Reads a whole regular file of at most `maxBytes` bytes into `text` (cleared first).
InputError ReadRegularFile(const std::string& path, std::string& text, std::uint64_t maxBytes);

// A regular file as an input stream for readers that take one. Reading more
// than `maxBytes` bytes, or a failed read, sets badbit; error() says which.
class RegularFileStream : public std::istream {
public:
    RegularFileStream(const std::string& path, std::uint64_t maxBytes);
    ~RegularFileStream() override;
    RegularFileStream(const RegularFileStream&) = delete;
    RegularFileStream& operator=(const RegularFileStream&) = delete;

    bool is_open() const { return buffer_.fd >= 0; }
    void close();
    InputError error() const { return buffer_.error; }

private:
    struct Buffer : std::streambuf {
        int fd = -1;
        std::uint64_t left = 0;  // bytes the bound still allows
        InputError error = InputError::None;
        char data[8192];
        int_type underflow() override;
    };
    Buffer buffer_;
};

}  // namespace platform
