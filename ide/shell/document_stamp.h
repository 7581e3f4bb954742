// What names one file on disk for an open document: its size, its
// modification time to the nanosecond and its identity (device and inode).
// A file written by another program differs in one of them even when it
// has the old size and time (a new file renamed over the old one), and a
// time set back (a copy that keeps its time, a restore) differs as much as
// a later one. Unlike the build's file stamp it leaves out the change time:
// a mode changed by another program (the file made read-only) is no new text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace nwb {

struct DocumentStamp {
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const DocumentStamp&) const = default;
};

// The stamp of the file at `path`; none when it cannot be examined.
std::optional<DocumentStamp> StampDocumentFile(const std::string& path);

}  // namespace nwb
