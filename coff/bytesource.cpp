// Bounded reads from memory and from files.
#include "coff/bytesource.h"

#include <climits>
#include <cstring>

namespace coff {

bool SpanSource::readAt(std::uint64_t offset, void* out, std::size_t count) {
    // The offset is tested first so that the subtraction cannot wrap. With 10 bytes, offset 8 and
    // count 3 fail because only 2 remain.
    if (offset > bytes_.size() || count > bytes_.size() - offset) {
        return false;
    }
    if (count != 0) {
        std::memcpy(out, bytes_.data() + offset, count);
    }
    return true;
}

FileSource::FileSource(std::FILE* stream) : stream_(stream) {
    // If either call fails, the size stays 0 and readAt refuses every non-empty read.
    if (std::fseek(stream_, 0, SEEK_END) != 0) {
        return;
    }
    long end = std::ftell(stream_);
    if (end < 0) {
        return;
    }
    size_ = static_cast<std::uint64_t>(end);
    ok_ = true;
}

bool FileSource::readAt(std::uint64_t offset, void* out, std::size_t count) {
    // The last test keeps the cast to long, which fseek requires, from changing the offset.
    if (offset > size_ || count > size_ - offset || offset > static_cast<std::uint64_t>(LONG_MAX)) {
        return false;
    }
    if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(out, 1, count, stream_) == count;
}

}  // namespace coff
