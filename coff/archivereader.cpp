// Archive reading with every offset checked against the file's size.
#include "coff/archivereader.h"

#include <algorithm>

namespace coff {

namespace {

// Reads an archive's structure from a byte source in one forward pass, without loading member
// contents. readArchive checks the magic, parses the index, then hops from header to header,
// recording where each member's data lie. Only when all members are known does it check the index
// against them. Failures go through one helper that pairs a status with the file offset concerned.
ArchiveReadResult fail(ArchiveReadStatus status, std::uint64_t offset, std::size_t wanted = 0) {
    return ArchiveReadResult{status, offset, wanted};
}

}  // namespace

ArchiveReadResult readArchive(ByteSource& source, ArchiveFile& out) {
    // Clears results of an earlier read. After a failure, out may still hold the parts read so
    // far, so callers must go by the status.
    out = ArchiveFile{};
    const std::uint64_t fileSize = source.size();

    std::uint8_t magic[kArMagicSize];
    if (!source.readAt(0, magic, sizeof(magic))) {
        return fail(ArchiveReadStatus::ShortRead, 0, sizeof(magic));
    }
    if (!std::equal(kArchiveMagic.begin(), kArchiveMagic.end(), magic)) {
        return fail(ArchiveReadStatus::NotArchive, 0);
    }
    std::uint8_t header[kArMemberHeaderSize];
    if (!source.readAt(kArMagicSize, header, sizeof(header))) {
        return fail(ArchiveReadStatus::ShortRead, kArMagicSize, sizeof(header));
    }
    ArMemberHeader indexHeader;
    ArHeaderStatus hs = decode(ByteSpan(header), indexHeader);
    if (hs == ArHeaderStatus::NoEndMark || !isIndexHeader(ByteSpan(header))) {
        return fail(ArchiveReadStatus::NotArchive, kArMagicSize);
    }
    // Subtracting avoids a sum that could overflow; it relies on the header read above failing for
    // files under 68 bytes.
    if (hs != ArHeaderStatus::Ok || indexHeader.size > fileSize - kArIndexDataOffset) {
        return fail(ArchiveReadStatus::BadIndex, kArMagicSize);
    }
    out.indexSize = indexHeader.size;
    Bytes indexData(static_cast<std::size_t>(indexHeader.size));
    if (!source.readAt(kArIndexDataOffset, indexData.data(), indexData.size())) {
        return fail(ArchiveReadStatus::BadIndex, kArIndexDataOffset);
    }
    if (!out.index.parse(ByteSpan(indexData))) {
        return fail(ArchiveReadStatus::BadIndex, kArIndexDataOffset);
    }

    // No rounding here: the index size already includes its pad byte, unlike the sizes of ordinary
    // members.
    std::uint64_t pos = kArIndexDataOffset + indexHeader.size;
    while (pos < fileSize) {
        if (!source.readAt(pos, header, sizeof(header))) {
            return fail(ArchiveReadStatus::ShortRead, pos, sizeof(header));
        }
        ArchiveMemberEntry member;
        if (decode(ByteSpan(header), member.header) != ArHeaderStatus::Ok) {
            return fail(ArchiveReadStatus::NotArchive, pos);
        }
        member.headerOffset = pos;
        member.dataOffset = pos + kArMemberHeaderSize;
        if (member.header.size > fileSize - member.dataOffset) {
            return fail(ArchiveReadStatus::MemberTruncated, pos);
        }
        // Each step advances at least 60 bytes, so the loop ends. A missing pad after the last
        // member is tolerated, because pos then merely passes fileSize.
        pos = archiveNextHeaderOffset(pos, member.header.size);
        out.members.push_back(std::move(member));
    }

    // Every index entry must point at a member header (the members are in
    // ascending order, so a binary search finds it).
    for (const ArSymbolIndex::Entry& entry : out.index.entries) {
        auto it = std::lower_bound(out.members.begin(), out.members.end(), entry.headerOffset,
                                   [](const ArchiveMemberEntry& m, std::uint64_t off) { return m.headerOffset < off; });
        // The search yields the first header at or after the offset, so equality must be tested
        // too: with headers at 86 and 152, an entry of 90 finds 152 and is rejected.
        if (it == out.members.end() || it->headerOffset != entry.headerOffset) {
            return fail(ArchiveReadStatus::BadIndex, kArIndexDataOffset);
        }
    }
    return ArchiveReadResult{};
}

}  // namespace coff
