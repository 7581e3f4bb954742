// What names one regular file's contents on disk for the build: its size, its
// modification and change times to the nanosecond and its file number. A file
// rewritten and given its old size and time back differs in its change time;
// one renamed over it, in its file number. The include scan keeps a file's
// scan while its stamp holds, and a build record names its inputs by stamp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace nwb {

struct FileStamp {
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::int64_t changeSeconds = 0;
    std::int64_t changeNanoseconds = 0;
    std::int64_t fileNumber = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; none when there is none at `path`.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace nwb
