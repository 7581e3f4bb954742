// A file as the system knows it: the full path it is reached by once every
// link is resolved, its device and its number there. The keys of kept copies
// are made from it; a test puts its own in place to have a file come back on
// another device, as a stick plugged into another port, an image on another
// loop device or a file system mounted again in user space does.
#pragma once
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
    std::string path;  // absolute, every link resolved
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

class FileIdentities {
public:
    virtual ~FileIdentities() = default;
    // Nothing when there is no such file.
    virtual std::optional<FileIdentity> identify(const std::string& path) const = 0;
};

// The one in use: the system's, unless a test has put its own in place.
const FileIdentities& fileIdentities();

// A test's own; null puts the system's back.
void setFileIdentities(const FileIdentities* identities);

}  // namespace platform
