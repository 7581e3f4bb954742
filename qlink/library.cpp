// The member directory is built from the member headers and each member's
// own symbol table; the "/" index is checked for its presence only.
#include "qlink/library.h"

#include <cstring>

#include "coff/archive.h"
#include "platform/tempfile.h"
#include "names/arena.h"
#include "names/nametable.h"
#include "qlink/driver.h"
#include "qlink/loader.h"
#include "qlink/messages.h"

namespace qlink {
namespace {

using namespace coff;

// Owns the open file and closes it when the scope ends. A short read is fatal, so callers use the
// buffer without a check. The code relies on lnkFatal not returning.
struct LibFile {
    std::FILE* f = nullptr;
    const char* name = "";
    ~LibFile() {
        if (f) std::fclose(f);
    }
    void read(std::uint64_t at, void* out, std::size_t n) {
        if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0) lnkFatal(kFatalLibSeek, name);
        if (std::fread(out, 1, n, f) != n) lnkFatal(kFatalLibRead, name);
    }
};

}  // namespace

// Walks the archive from header to header, recording each member's name, size, offset and defined
// names, then enters the names in the run-wide index that lnkLibrarySearch consults. Member
// contents are read here just for their names and are not kept.
void lnkOpenLibrary(LinkInput* lib) {
    LibFile file;
    file.name = lib->fileName.c_str();
    file.f = std::fopen(file.name, "rb");
    if (!file.f) lnkFatal(kFatalLibOpen, file.name);
    if (std::fseek(file.f, 0, SEEK_END) != 0) lnkFatal(kFatalLibSeek, file.name);
    const long end = std::ftell(file.f);
    if (end < 0) lnkFatal(kFatalLibSeek, file.name);
    const std::uint64_t size = static_cast<std::uint64_t>(end);
    if (size < kArIndexDataOffset) lnkFatal(kFatalLibCorrupt, file.name);
    std::uint8_t head[kArIndexDataOffset];
    file.read(0, head, sizeof(head));
    ArMemberHeader index;
    if (std::memcmp(head, kArchiveMagic.data(), kArMagicSize) != 0 ||
        decode(ByteSpan(head + kArMagicSize, kArMemberHeaderSize), index) != ArHeaderStatus::Ok ||
        !isIndexHeader(ByteSpan(head + kArMagicSize, kArMemberHeaderSize)))
        lnkFatal(kFatalLibCorrupt, file.name);
    // The index's contents are skipped by its size, not read.
    std::uint64_t at = kArIndexDataOffset + index.size;
    // An odd-sized last member without its pad byte leaves `at` one past the size, which also ends
    // the loop.
    while (at < size) {
        std::uint8_t raw[kArMemberHeaderSize];
        if (at + kArMemberHeaderSize > size) lnkFatal(kFatalLibCorrupt, file.name);
        file.read(at, raw, sizeof(raw));
        ArMemberHeader h;
        if (decode(ByteSpan(raw, sizeof(raw)), h) != ArHeaderStatus::Ok) lnkFatal(kFatalLibCorrupt, file.name);
        const std::uint64_t data = at + kArMemberHeaderSize;
        // Subtracting cannot wrap, as the check above ensures data <= size, whereas data + h.size
        // could for a huge size.
        if (h.size > size - data) lnkFatal(kFatalLibCorrupt, file.name);
        LibraryMember& m = lib->members.emplace_back();
        m.name = nameIntern(h.name.c_str());
        m.size = static_cast<std::uint32_t>(h.size);
        m.offset = data;
        // The member's names, by the same rules the librarian indexes them.
        Bytes bytes(static_cast<std::size_t>(h.size));
        if (!bytes.empty()) file.read(data, bytes.data(), bytes.size());
        std::vector<std::string> names;
        archiveMemberSymbols(ByteSpan(bytes.data(), bytes.size()), names);
        for (const std::string& n : names) {
            const char* interned = nameIntern(n.c_str());
            m.names.push_back(interned);
            // Counts the terminating null too: "_main" adds 6.
            m.nameBytes += static_cast<std::uint32_t>(n.size() + 1);
        }
        releasePool(1);
        at = data + h.size + (h.size & 1);
    }
    // Where several members define a name, the first in input and archive order wins.
    for (LibraryMember& m : lib->members) {
        // emplace keeps an existing entry, which makes the first definition win, across libraries
        // too. The index holds addresses of the members, so lib->members must not relocate its
        // elements from here on.
        for (const char* n : m.names) g_lnk->libraryIndex.emplace(n, std::make_pair(lib, &m));
    }
}

// True means that some library defines the name, whether its member is loaded now or was before.
bool lnkLibrarySearch(const char* name) {
    auto it = g_lnk->libraryIndex.find(name);
    if (it == g_lnk->libraryIndex.end()) return false;
    LibraryMember* m = it->second.second;
    if (!m->loaded) {
        // Marked before loading, so that a search made during the load cannot load the same member
        // twice.
        m->loaded = true;
        lnkLoadMember(it->second.first, m);
    }
    return true;
}

// Turns a member into an input of its own. It does not test or set `loaded`; lnkLibrarySearch does
// that.
LinkInput* lnkLoadMember(LinkInput* lib, LibraryMember* member) {
    LibFile file;
    file.name = lib->fileName.c_str();
    file.f = std::fopen(file.name, "rb");
    if (!file.f) lnkFatal(kFatalLibOpen, file.name);
    // The address of this element goes into g_lnk->inputs and to the caller, so it must stay put
    // while the store grows.
    LinkInput& in = g_lnk->inputStore.emplace_back();
    in.kind = kInputMember;
    in.displayName = member->name;
    in.moduleName = member->name;
    in.library = lib;
    in.member = member;
    in.bytes.resize(member->size);
    if (!in.bytes.empty()) file.read(member->offset, in.bytes.data(), in.bytes.size());
    // The member goes through the library member file, as every extraction does.
    std::FILE* out = nullptr;
    // The first extraction creates the temporary file and stores its name; later ones reopen and
    // truncate it, so it holds the last member extracted.
    if (g_lnk->tempMemberName.empty()) {
        out = platform::tempCreate("qlinkLXXXX", "wb", g_lnk->tempMemberName);
        if (!out) lnkFatal(kFatalTempOpen, g_lnk->tempMemberName.c_str());
    } else {
        out = std::fopen(g_lnk->tempMemberName.c_str(), "wb");
        if (!out) lnkFatal(kFatalTempOpen, g_lnk->tempMemberName.c_str());
    }
    bool ok = true;
    // Writes blocks of up to 512 bytes and stops at the first failure: 1200 bytes go out as 512,
    // 512 and 176.
    for (std::size_t done = 0; done < in.bytes.size() && ok; done += 512) {
        const std::size_t n = std::min<std::size_t>(512, in.bytes.size() - done);
        ok = std::fwrite(in.bytes.data() + done, 1, n, out) == n;
    }
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(out) != 0) ok = false;
    if (!ok) lnkFatal(kFatalOutputWrite);
    in.fileName = g_lnk->tempMemberName;
    // A member shorter than a header skips the processor check and still goes to lnkReadObject.
    if (in.bytes.size() >= CoffFileHeader::kSize) {
        decode(ByteSpan(in.bytes.data(), in.bytes.size()), in.header);
        // A member of another chip is refused as an object of it is.
        lnkRefuseUnlinkable(in.header, lnkInputName(&in).c_str());
    }
    g_lnk->inputs.push_back(&in);
    lnkReadObject(&in);
    return &in;
}

}  // namespace qlink
