/*
 * Takes a file's size, times and number from a single stat call, so they come from one look at it.
 */
#include "ide/project/file_stamp.h"

#include <sys/stat.h>

namespace nwb {

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    // A folder, device or pipe gives no stamp; stat follows links.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::int64_t>(st.st_size),       static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
                     static_cast<std::int64_t>(st.st_ctim.tv_nsec), static_cast<std::int64_t>(st.st_ino)};
}

}  // namespace nwb
