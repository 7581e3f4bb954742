// The rewrite: layout, index and member copies into the temporary file, then
// one rename.
#include "qlib/libwrite.h"

#include <climits>
#include <cstdint>
#include <sys/stat.h>

#include "coff/archive.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "qlib/failure.h"
#include "qlib/libread.h"

namespace qlib {

namespace {

// A member is copied in pieces of at most this size, so memory use does not grow with the member.
// 150000 bytes go out as 65536, 65536 and 18928.
constexpr std::size_t kCopyChunk = 64 * 1024;

// Ends the run on a short write. A size of zero counts as done without touching the stream.
void writeChecked(std::FILE* stream, const void* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, stream) != size) {
        libFail("Error writing library file (%lu bytes)", static_cast<unsigned long>(size));
    }
}

void copyFromLibrary(std::FILE* library, const ArchiveMember& member, std::FILE* out) {
    // The offset is 64-bit but fseek takes a long, so the limit is tested first; otherwise the
    // cast could turn a large offset into a wrong position.
    if (member.dataOffset > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(library, static_cast<long>(member.dataOffset), SEEK_SET) != 0) {
        libFail("Error seeking to object file position %ld", static_cast<long>(member.dataOffset));
    }
    std::vector<std::uint8_t> buffer(kCopyChunk);
    std::uint64_t left = member.size;
    while (left > 0) {
        std::size_t piece = left < kCopyChunk ? static_cast<std::size_t>(left) : kCopyChunk;
        if (std::fread(buffer.data(), 1, piece, library) != piece) {
            libFail("File read error");
        }
        if (std::fwrite(buffer.data(), 1, piece, out) != piece) {
            libFail("File write error");
        }
        left -= piece;
    }
}

}  // namespace

// Fills headerOffset of every member in list order. The first loop must finish before the second
// starts, because the index stands ahead of all members and its size depends on the totals.
LibLayout libLayout(std::vector<ArchiveMember>& members) {
    LibLayout layout;
    for (const ArchiveMember& m : members) {
        layout.symbolCount += m.symbolCount();
        layout.nameBytes += m.nameBytes;
    }
    std::uint64_t offset = coff::archiveFirstHeaderOffset(layout.symbolCount, layout.nameBytes);
    for (ArchiveMember& m : members) {
        m.headerOffset = offset;
        offset = coff::archiveNextHeaderOffset(offset, m.size);
    }
    return layout;
}

void OutputArchive::open(const std::string& libraryPath) {
    // When the open fails, the target is looked up only to choose the message: an existing library
    // was refused, while a missing one means the temporary file could not be made.
    if (file_.open(libraryPath, true, "qlibIXXXX") != platform::OutputError::None) {
        struct stat st;
        if (::stat(platform::outputTarget(libraryPath).c_str(), &st) == 0) {
            libFail("Error accessing output archive");
        }
        libFail("Cannot open intermediate file.");
    }
    stream_ = file_.stream();
}

void OutputArchive::write(std::vector<ArchiveMember>& members, std::FILE* library, const LibHost& host,
                          bool printSymbols) {
    LibLayout layout = libLayout(members);
    // Index offsets are 32-bit; a library past that cannot be indexed.
    if (!members.empty() && members.back().headerOffset > UINT32_MAX) {
        libFail("Error writing library file");
    }
    if (printSymbols) {
        for (const ArchiveMember& m : members) {
            for (const char* symbol : m.symbols) {
                host.output(formatMessage("Symbol defined: '%s'\n", symbol).c_str());
            }
        }
    }

    coff::Bytes head(coff::kArchiveMagic.begin(), coff::kArchiveMagic.end());
    writeChecked(stream_, head.data(), head.size());
    head.clear();
    coff::encodeIndexHeader(coff::archiveIndexSize(layout.symbolCount, layout.nameBytes), head);
    writeChecked(stream_, head.data(), head.size());

    coff::ArSymbolIndex index;
    index.entries.reserve(static_cast<std::size_t>(layout.symbolCount));
    // Each symbol gets an entry of its own, and the symbols of one member share that member's
    // header offset.
    for (const ArchiveMember& m : members) {
        for (const char* symbol : m.symbols) {
            index.entries.push_back({static_cast<std::uint32_t>(m.headerOffset), symbol});
        }
    }
    coff::Bytes indexBytes;
    index.encode(indexBytes);
    if (std::fwrite(indexBytes.data(), 1, indexBytes.size(), stream_) != indexBytes.size()) {
        libFail("Error writing library file");
    }

    static const std::uint8_t pad = 0;
    // Members must go out in the order libLayout saw them, since the index already written holds
    // the offsets computed from that order.
    for (const ArchiveMember& m : members) {
        libPollCancel(host);
        head.clear();
        coff::encode(coff::ArMemberHeader{m.name, m.date, m.size}, head);
        writeChecked(stream_, head.data(), head.size());
        if (m.bytes != nullptr) {
            if (m.size != 0 && std::fwrite(m.bytes, 1, static_cast<std::size_t>(m.size), stream_) != m.size) {
                libFail("File write error");
            }
        } else {
            copyFromLibrary(library, m, stream_);
        }
        // An odd-sized member is followed by one zero byte that its header size does not count: 5
        // bytes of data take up 6. The offsets from libLayout rely on the same rounding.
        if (m.size % 2 != 0) {
            writeChecked(stream_, &pad, 1);
        }
    }
}

void OutputArchive::commit(const std::string& libraryPath) {
    (void)libraryPath;  // the target was fixed when the file was opened
    // The stream belongs to file_, which is about to close it, so the borrowed pointer is dropped
    // first.
    stream_ = nullptr;
    // Write errors that the stream buffered surface here, before the rename.
    if (!file_.finish()) {
        libFail("Error writing library file");
    }
    platform::OutputFile* const self[] = {&file_};
    if (platform::commitOutputs(self, 1) != platform::OutputError::None) {
        libFail("Error accessing output archive");
    }
}

}  // namespace qlib
