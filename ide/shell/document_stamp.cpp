/*
 * Reads a file's stamp through stat, which follows symbolic links, so a link is stamped as the
 * file it points to; any stat failure gives no stamp.
 */
#include "ide/shell/document_stamp.h"

#include <sys/stat.h>

namespace nwb {

std::optional<DocumentStamp> StampDocumentFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return DocumentStamp{static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                         static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::uint64_t>(st.st_dev),
                         static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace nwb
