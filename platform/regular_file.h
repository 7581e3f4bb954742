// Input files that a program reads whole or line by line. Only a regular file
// is read: a FIFO would wait for a writer and a device may never end. The path
// is opened without blocking and checked on the open descriptor, so nothing put
// at the path after a check is read, and a read never takes more than a bound.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

enum class InputError {
    None,
    Open,        // missing, unreadable, or a folder
    NotRegular,  // a FIFO, device or socket
    TooLarge,    // longer than the caller's bound
    Read,        // reading failed
};

// A descriptor open for reading in blocking mode, or -1 with the reason in `why`.
int OpenRegularFile(const std::string& path, InputError* why = nullptr);

// Reads a whole regular file of at most `maxBytes` bytes into `text` (cleared first).
InputError ReadRegularFile(const std::string& path, std::string& text, std::uint64_t maxBytes);

}  // namespace platform
