// Takes an archive library apart: checks the magic and the index member,
// lists the members from their headers and checks that the symbol index fits
// the members it points at. The index is never trusted for the member list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "coff/archive.h"
#include "coff/bytesource.h"

namespace coff {

struct ArchiveMemberEntry {
    ArMemberHeader header;
    std::uint64_t headerOffset = 0;
    std::uint64_t dataOffset = 0;
};

struct ArchiveFile {
    std::uint64_t indexSize = 0;  // S, from the index header
    ArSymbolIndex index;
    std::vector<ArchiveMemberEntry> members;
};

enum class ArchiveReadStatus {
    Ok,
    ShortRead,        // the file ends inside the magic or a header
    NotArchive,       // wrong magic, index name or end mark, or a header number that is no number
    BadIndex,         // the index's size, extent, layout or member offsets are wrong
    MemberTruncated,  // a member's bytes run past the end of the file
};

struct ArchiveReadResult {
    ArchiveReadStatus status = ArchiveReadStatus::Ok;
    std::uint64_t offset = 0;  // where the problem lies
    std::size_t wanted = 0;    // bytes a short read wanted
};

ArchiveReadResult readArchive(ByteSource& source, ArchiveFile& out);

}  // namespace coff
