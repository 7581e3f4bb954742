// Library and member reading with the librarian's messages; every member's
// symbols come from its own symbol table.
#include "qlib/libread.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <filesystem>
#include <system_error>

#include "coff/archive.h"
#include "coff/archivereader.h"
#include "names/arena.h"
#include "names/nametable.h"
#include "qlib/failure.h"

namespace qlib {

// Turns an existing library or files from the command line into ArchiveMember records with
// interned names and symbols. Both readers load a member's bytes into an arena pool and pass them
// to scanObjectSymbols. Library members keep just their offset, so the library must stay open for
// later reads through libReadAt, while new members keep their bytes in memory. Failures leave
// through libFail, and libRun then releases the pools.
bool sameMemberName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The cast matters: tolower is undefined for negative values, which a plain char above 127
        // can have.
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) {
            return false;
        }
        // Both characters are equal at this point, so one zero means both names ended together. A
        // shorter name has already differed at its terminator.
        if (ca == 0) {
            return true;
        }
    }
}

namespace {

// Fills the member's index names from its object bytes.
void scanObjectSymbols(coff::ByteSpan bytes, ArchiveMember& member) {
    std::vector<std::string> names;
    coff::CoffReadStatus status = coff::archiveMemberSymbols(bytes, names);
    if (status == coff::CoffReadStatus::NotCoff) {
        return;  // stored as it is, without index entries
    }
    if (status != coff::CoffReadStatus::Ok) {
        libFail("Error reading library file");
    }
    for (const std::string& name : names) {
        member.symbols.push_back(nameInternN(name.data(), name.size()));
        // The extra one counts a terminator for each name, so main and f together add 7.
        member.nameBytes += name.size() + 1;
    }
}

std::uint64_t modificationTime(const std::filesystem::path& path) {
    std::error_code error;
    auto when = std::filesystem::last_write_time(path, error);
    // An unreadable time is not an error here; the date just becomes 0.
    if (error) {
        return 0;
    }
    // The file clock may count from another epoch, so the time is converted to system time first.
    // Times before 1970 become 0, since the result is unsigned.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(when).time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

void libReadAt(std::FILE* library, std::uint64_t offset, void* out, std::size_t size) {
    // fseek takes a long, so an offset beyond its range is refused before the cast could change
    // it.
    if (offset > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(library, static_cast<long>(offset), SEEK_SET) != 0) {
        libFail("Error seeking to object file position %ld", static_cast<long>(offset));
    }
    if (std::fread(out, 1, size, library) != size) {
        libFail("Error reading library file");
    }
}

std::vector<ArchiveMember> libReadArchive(std::FILE* library, const std::string& libraryName) {
    coff::FileSource source(library);
    if (!source.ok()) {
        libFail("Error seeking to object file position %ld", 0L);
    }
    coff::ArchiveFile archive;
    coff::ArchiveReadResult result = coff::readArchive(source, archive);
    switch (result.status) {
        case coff::ArchiveReadStatus::Ok:
            break;
        case coff::ArchiveReadStatus::ShortRead:
            // libFail never returns, so these cases need no break.
            libFail("Error reading object file (%lu bytes)", static_cast<unsigned long>(result.wanted));
        case coff::ArchiveReadStatus::NotArchive:
        case coff::ArchiveReadStatus::BadIndex:
            libFail("Library file '%s' is not a valid archive.", libraryName.c_str());
        case coff::ArchiveReadStatus::MemberTruncated:
            libFail("Error reading library file");
    }

    std::vector<ArchiveMember> members;
    members.reserve(archive.members.size());
    for (const coff::ArchiveMemberEntry& entry : archive.members) {
        ArchiveMember member;
        member.name = nameInternN(entry.header.name.data(), entry.header.name.size());
        member.size = entry.header.size;
        member.date = entry.header.date;
        member.dataOffset = entry.dataOffset;
        // One member's bytes are held at a time: the pool is released at the end of each pass,
        // after the symbols are interned. Nothing kept in the record may point into this buffer.
        auto* bytes = static_cast<std::uint8_t*>(allocate(static_cast<std::size_t>(member.size), kPoolScan));
        libReadAt(library, member.dataOffset, bytes, static_cast<std::size_t>(member.size));
        scanObjectSymbols(coff::ByteSpan(bytes, static_cast<std::size_t>(member.size)), member);
        releasePool(kPoolScan);
        members.push_back(std::move(member));
    }
    return members;
}

// Members are returned in command-line order, and repeated names are kept; Librarian::replace
// settles those itself.
std::vector<ArchiveMember> libReadNewMembers(const std::vector<CommandMember>& commandMembers, const LibHost& host) {
    std::vector<ArchiveMember> members;
    for (const CommandMember& named : commandMembers) {
        libPollCancel(host);
        ArchiveMember member;
        member.name = nameInternN(named.name.data(), named.name.size());
        member.sourcePath = named.path;
        // A missing file gives date 0 here and then ends the run at the regular-file test below.
        member.date = modificationTime(named.path);
        // Only plain files have an end to measure; a folder or a device does not.
        std::error_code error;
        if (!std::filesystem::is_regular_file(named.path, error)) {
            libFail("Cannot access filename '%s'", named.path.c_str());
        }
        std::FILE* file = std::fopen(named.path.c_str(), "rb");
        if (file == nullptr) {
            libFail("Cannot access filename '%s'", named.path.c_str());
        }
        coff::FileSource source(file);
        if (!source.ok()) {
            std::fclose(file);
            libFail("Cannot access filename '%s'", named.path.c_str());
        }
        member.size = source.size();
        auto* bytes = static_cast<std::uint8_t*>(allocate(static_cast<std::size_t>(member.size), kPoolMembers));
        bool read = source.readAt(0, bytes, static_cast<std::size_t>(member.size));
        // Closed before the result is checked, because libFail throws and would otherwise leave
        // the file open.
        std::fclose(file);
        if (!read) {
            libFail("File read error");
        }
        // Points into kPoolMembers, so that pool must not be released until the library has been
        // written.
        member.bytes = bytes;
        scanObjectSymbols(coff::ByteSpan(bytes, static_cast<std::size_t>(member.size)), member);
        members.push_back(std::move(member));
    }
    return members;
}

}  // namespace qlib
