// Archive headers, symbol index and layout arithmetic.
#include "coff/archive.h"

#include <cstdio>
#include <cstring>

namespace coff {

namespace {

// Builds and takes apart the pieces of a COFF library: fixed-width text headers, the big-endian
// symbol index and the offsets that tie the two together. encodeArchive shows the whole path: it
// totals the symbols, works out where each header will land, then writes magic, index and members
// in that order. The layout functions and the writing code must keep to the same padding rule, or
// index entries would miss their headers. The parsing side works on spans in memory and hands over
// results only once its checks have passed.
constexpr std::size_t kDateOffset = 16, kDateWidth = 12;
constexpr std::size_t kOwnerOffset = 28, kOwnerWidth = 6;
constexpr std::size_t kGroupOffset = 34, kGroupWidth = 6;
constexpr std::size_t kModeOffset = 40, kModeWidth = 8;
constexpr std::size_t kSizeOffset = 48, kSizeWidth = 10;
constexpr std::size_t kEndOffset = 58;

// Longer text is cut and no terminator is written; after shorter text the field keeps the blanks
// encodeHeader filled in.
void putField(std::uint8_t* header, std::size_t offset, std::size_t width, std::string_view text) {
    std::size_t n = text.size() < width ? text.size() : width;
    std::memcpy(header + offset, text.data(), n);
}

void encodeHeader(std::string_view name, std::uint64_t date, std::uint64_t size, Bytes& out) {
    std::uint8_t header[kArMemberHeaderSize];
    std::memset(header, ' ', sizeof(header));
    char number[32];
    putField(header, 0, kArNameWidth, name);
    std::snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(date));
    putField(header, kDateOffset, kDateWidth, number);
    putField(header, kOwnerOffset, kOwnerWidth, "0");
    putField(header, kGroupOffset, kGroupWidth, "0");
    putField(header, kModeOffset, kModeWidth, "0");
    // The size is zero-padded to its full ten digits, so 5 becomes 0000000005, while a short date
    // is followed by blanks.
    std::snprintf(number, sizeof(number), "%10.10llu", static_cast<unsigned long long>(size));
    putField(header, kSizeOffset, kSizeWidth, number);
    header[kEndOffset] = 0x60;
    header[kEndOffset + 1] = 0x0A;
    out.insert(out.end(), header, header + sizeof(header));
}

// A decimal field: digits, then blanks to its width.
bool parseNumber(const std::uint8_t* field, std::size_t width, bool digitRequired, std::uint64_t& value) {
    std::size_t i = 0;
    value = 0;
    while (i < width && field[i] >= '0' && field[i] <= '9') {
        // Callers pass widths of 10 and 12, and 12 digits cannot overflow 64 bits.
        value = value * 10 + (field[i] - '0');
        ++i;
    }
    // An all-blank field is accepted as 0 where digits are optional, as for the date. A number
    // after a leading blank fails below, since only blanks may follow the point where the digits
    // stop.
    if (digitRequired && i == 0) {
        return false;
    }
    for (; i < width; ++i) {
        if (field[i] != ' ') {
            return false;
        }
    }
    return true;
}

}  // namespace

void encode(const ArMemberHeader& header, Bytes& out) {
    encodeHeader(header.name, header.date, header.size, out);
}

void encodeIndexHeader(std::uint64_t indexSize, Bytes& out) {
    encodeHeader("/", 0, indexSize, out);
}

ArHeaderStatus decode(ByteSpan in, ArMemberHeader& header) {
    if (in.size() < kArMemberHeaderSize) {
        return ArHeaderStatus::NoEndMark;
    }
    const std::uint8_t* p = in.data();
    if (p[kEndOffset] != 0x60 || p[kEndOffset + 1] != 0x0A) {
        return ArHeaderStatus::NoEndMark;
    }
    std::uint64_t date = 0, size = 0;
    if (!parseNumber(p + kDateOffset, kDateWidth, false, date) ||
        !parseNumber(p + kSizeOffset, kSizeWidth, true, size)) {
        return ArHeaderStatus::BadNumber;
    }
    // Trimming runs from the right, so blanks inside a name survive. The index member's "/" comes
    // out as an empty name, so it has to be recognised from the raw bytes with isIndexHeader.
    std::size_t length = kArNameWidth;
    while (length > 0 && p[length - 1] == ' ') {
        --length;
    }
    // Other tools end names with "/"; those read the same.
    if (length > 0 && p[length - 1] == '/') {
        --length;
    }
    header.name.assign(reinterpret_cast<const char*>(p), length);
    header.date = date;
    header.size = size;
    return ArHeaderStatus::Ok;
}

bool isIndexHeader(ByteSpan in) {
    if (in.size() < kArNameWidth || in[0] != '/') {
        return false;
    }
    for (std::size_t i = 1; i < kArNameWidth; ++i) {
        if (in[i] != ' ') {
            return false;
        }
    }
    return true;
}

std::uint64_t ArSymbolIndex::nameBytes() const {
    std::uint64_t total = 0;
    for (const Entry& e : entries) {
        total += e.name.size() + 1;
    }
    return total;
}

std::uint64_t ArSymbolIndex::byteSize() const {
    return archiveIndexSize(entries.size(), nameBytes());
}

void ArSymbolIndex::encode(Bytes& out) const {
    putBe32(out, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        putBe32(out, e.headerOffset);
    }
    for (const Entry& e : entries) {
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
    }
    // The count and offsets take a multiple of four bytes, so the names alone decide whether a pad
    // byte is needed.
    if (nameBytes() % 2 != 0) {
        out.push_back(0);
    }
}

bool ArSymbolIndex::parse(ByteSpan data) {
    entries.clear();
    if (data.size() < 4) {
        return false;
    }
    const std::uint64_t count = getBe32(data.data());
    // With a 64-bit count the product cannot wrap, and testing it before the vector is allocated
    // keeps a bogus count from asking for gigabytes.
    if (4 + 4 * count > data.size()) {
        return false;
    }
    std::vector<Entry> parsed(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        parsed[i].headerOffset = getBe32(data.data() + 4 + 4 * i);
    }
    std::size_t pos = static_cast<std::size_t>(4 + 4 * count);
    for (Entry& e : parsed) {
        // Each name must end within the data; when pos has reached the end, the search length is 0
        // and parsing fails. Bytes after the last name, such as the pad, are ignored.
        const void* zero = std::memchr(data.data() + pos, 0, data.size() - pos);
        if (zero == nullptr) {
            return false;
        }
        std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data.data());
        e.name.assign(reinterpret_cast<const char*>(data.data() + pos), end - pos);
        pos = end + 1;
    }
    // Entries were cleared at the start and are replaced only here, so a failed parse leaves the
    // index empty, not half filled.
    entries = std::move(parsed);
    return true;
}

std::uint64_t archiveIndexSize(std::uint64_t symbolCount, std::uint64_t nameBytes) {
    // Names "a" and "bc" take 2 + 3 = 5 bytes with terminators, so their index has 4 + 8 + 5 + 1 =
    // 18.
    return 4 + 4 * symbolCount + nameBytes + (nameBytes % 2);
}

std::uint64_t archiveFirstHeaderOffset(std::uint64_t symbolCount, std::uint64_t nameBytes) {
    return kArIndexDataOffset + archiveIndexSize(symbolCount, nameBytes);
}

std::uint64_t archiveNextHeaderOffset(std::uint64_t headerOffset, std::uint64_t memberSize) {
    // An 18-byte index puts the first header at 68 + 18 = 86; if that member has 5 bytes, the next
    // header is at 86 + 60 + 5 + 1 = 152.
    return headerOffset + kArMemberHeaderSize + memberSize + (memberSize % 2);
}

std::optional<std::string> archiveSymbolName(const CoffObjectSymbols& object, const CoffSymbol& symbol) {
    if (!coffNameIsLong(symbol.name)) {
        std::string name;
        for (std::uint8_t c : symbol.name) {
            if (c < 0x20 || c >= 0x7F) {
                break;
            }
            name.push_back(static_cast<char>(c));
        }
        return name;
    }
    if (!object.hasStringTable) {
        return std::string("blanksym");
    }
    // An invalid offset gives no name at all, which archiveMemberSymbols turns into Corrupt for
    // the whole member.
    std::optional<std::string_view> text = object.strings.nameAt(coffNameOffset(symbol.name));
    if (!text) {
        return std::nullopt;
    }
    return std::string(text->substr(0, kArMaxLongName));
}

CoffReadStatus archiveMemberSymbols(ByteSpan object, std::vector<std::string>& names) {
    names.clear();
    CoffObjectSymbols symbols;
    CoffReadStatus status = readCoffSymbols(object, symbols);
    if (status != CoffReadStatus::Ok) {
        return status;
    }
    std::vector<std::string> found;
    for (const CoffSymbolEntry& entry : symbols.symbols) {
        // Section numbers start at 1; zero and negative values mark undefined, absolute and
        // debugging symbols, which no section of this member defines.
        if (entry.symbol.storageClass != kClassExternal || entry.symbol.sectionNumber <= 0) {
            continue;
        }
        std::optional<std::string> name = archiveSymbolName(symbols, entry.symbol);
        if (!name) {
            return CoffReadStatus::Corrupt;
        }
        found.push_back(std::move(*name));
    }
    names = std::move(found);
    return CoffReadStatus::Ok;
}

Bytes encodeArchive(const std::vector<ArchiveInput>& members) {
    // The offsets stored in the index depend on the index's own size, so symbols and name bytes
    // are totalled before any offset is assigned.
    std::uint64_t count = 0, nameBytes = 0;
    for (const ArchiveInput& m : members) {
        count += m.symbols.size();
        for (const std::string& s : m.symbols) {
            nameBytes += s.size() + 1;
        }
    }
    ArSymbolIndex index;
    std::uint64_t offset = archiveFirstHeaderOffset(count, nameBytes);
    for (const ArchiveInput& m : members) {
        for (const std::string& s : m.symbols) {
            // All symbols of one member share its header offset. A member without symbols adds no
            // entry but still moves the offset on.
            index.entries.push_back({static_cast<std::uint32_t>(offset), s});
        }
        offset = archiveNextHeaderOffset(offset, m.bytes.size());
    }
    Bytes out(kArchiveMagic.begin(), kArchiveMagic.end());
    encodeIndexHeader(index.byteSize(), out);
    index.encode(out);
    for (const ArchiveInput& m : members) {
        // The header gives the size without the pad byte, as archiveNextHeaderOffset expects.
        encode(ArMemberHeader{m.name, m.date, m.bytes.size()}, out);
        out.insert(out.end(), m.bytes.begin(), m.bytes.end());
        if (m.bytes.size() % 2 != 0) {
            out.push_back(0);
        }
    }
    return out;
}

}  // namespace coff
