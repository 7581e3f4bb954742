// Random-access byte sources the readers take their input from: a file that
// stays on disk, or bytes already in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "coff/bytes.h"

namespace coff {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `count` bytes at `offset`; false when they are not all there.
    virtual bool readAt(std::uint64_t offset, void* out, std::size_t count) = 0;
};

class SpanSource : public ByteSource {
public:
    explicit SpanSource(ByteSpan bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, void* out, std::size_t count) override;

private:
    ByteSpan bytes_;
};

// Reads an open binary stream; the caller keeps ownership of it.
class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* stream);
    // False when the stream's end could not be found.
    bool ok() const { return ok_; }
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, void* out, std::size_t count) override;

private:
    std::FILE* stream_;
    std::uint64_t size_ = 0;
    bool ok_ = false;
};

}  // namespace coff
