// Field-by-field little-endian encoding of the object module's records.
#include "coff/coff.h"

#include <algorithm>
#include <cstring>

namespace coff {

bool isProcessorId(std::uint16_t magic) {
    return std::find(kProcessorIds.begin(), kProcessorIds.end(), magic) != kProcessorIds.end();
}

CoffName coffShortName(std::string_view text) {
    // Starting from zeros pads shorter names. A name of exactly 8 bytes fills the field and has no
    // terminator, so readers must also stop at the field's end.
    CoffName name{};
    std::size_t n = std::min(text.size(), name.size());
    std::memcpy(name.data(), text.data(), n);
    return name;
}

CoffName coffLongName(std::uint32_t stringOffset) {
    // The first four bytes stay zero, which is what marks the field as an offset. Offset 0x104 is
    // stored as 00 00 00 00 04 01 00 00.
    CoffName name{};
    for (int i = 0; i < 4; ++i) {
        name[4 + i] = static_cast<std::uint8_t>(stringOffset >> (8 * i));
    }
    return name;
}

bool coffNameIsLong(const CoffName& name) {
    // An all-zero field counts as long too, with offset 0; that lies inside the size word, so
    // coffStringAt finds no name for it.
    return name[0] == 0 && name[1] == 0 && name[2] == 0 && name[3] == 0;
}

// Meaningful only after coffNameIsLong has said yes; on an inline name it would return the last
// four characters as a number.
std::uint32_t coffNameOffset(const CoffName& name) {
    return getLe32(name.data() + 4);
}

std::uint16_t CoffAuxEntry::u16At(std::size_t offset) const {
    // The offset is not checked: it may be at most 16 here and at most 14 for the 32-bit access,
    // so that the field stays within the 18 bytes.
    return getLe16(bytes.data() + offset);
}

std::uint32_t CoffAuxEntry::u32At(std::size_t offset) const {
    return getLe32(bytes.data() + offset);
}

void CoffAuxEntry::setU16(std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void CoffAuxEntry::setU32(std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

CoffAuxEntry coffSectionAux(std::uint32_t sizeInUnits, std::uint16_t relocationCount,
                            std::uint16_t lineNumberCount, std::uint16_t fragmentCount,
                            std::uint32_t firstFragmentPair) {
    // The entry starts zeroed, and the fields below fill bytes 0 to 13, so the last four bytes
    // remain zero.
    CoffAuxEntry aux;
    aux.setU32(0, sizeInUnits);
    aux.setU16(4, relocationCount);
    aux.setU16(6, lineNumberCount);
    aux.setU16(8, fragmentCount);
    // Offset 10 is not a multiple of four, which does no harm because the setter stores single
    // bytes.
    aux.setU32(10, firstFragmentPair);
    return aux;
}

// An empty table is just its size word, which counts itself and so holds 4. The first name added
// therefore gets offset 4.
CoffStringTable::CoffStringTable() : bytes_{4, 0, 0, 0} {}

std::uint32_t CoffStringTable::add(std::string_view name) {
    // The offset must be taken before the bytes are appended. Adding "abc" to an empty table
    // returns 4 and leaves a size of 8. Equal names are not merged; each call stores another copy.
    std::uint32_t offset = size();
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back(0);
    std::uint32_t total = size();
    // Rewriting the size word after each addition keeps the bytes a complete table at any time, so
    // encode can copy them out as they are.
    for (int i = 0; i < 4; ++i) {
        bytes_[i] = static_cast<std::uint8_t>(total >> (8 * i));
    }
    return offset;
}

std::optional<std::uint32_t> coffStringTableSize(ByteSpan data) {
    if (data.size() < 4) {
        return std::nullopt;
    }
    std::uint32_t total = getLe32(data.data());
    if (total < 4 || total > data.size()) {
        return std::nullopt;
    }
    return total;
}

std::optional<std::string_view> coffStringAt(ByteSpan table, std::uint32_t offset) {
    // Offsets 0 to 3 fall in the size word, and an offset equal to the size is already past the
    // last byte.
    if (offset < 4 || offset >= table.size()) {
        return std::nullopt;
    }
    const char* start = reinterpret_cast<const char*>(table.data()) + offset;
    // Limiting the search to the rest of the table keeps a last name without its zero byte from
    // being read past the end.
    std::size_t room = table.size() - offset;
    const void* zero = std::memchr(start, 0, room);
    std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : room;
    // The view points into the table's own bytes, so it is good only while they live. For a
    // CoffStringTable, a later add or parse may move them.
    return std::string_view(start, length);
}

bool CoffStringTable::parse(ByteSpan data) {
    // The size is checked before anything is replaced, so a failed parse leaves the previous table
    // intact.
    const std::optional<std::uint32_t> total = coffStringTableSize(data);
    if (!total) {
        return false;
    }
    bytes_.assign(data.begin(), data.begin() + *total);
    return true;
}

std::optional<std::string_view> CoffStringTable::nameAt(std::uint32_t offset) const {
    return coffStringAt(ByteSpan(bytes_.data(), bytes_.size()), offset);
}

namespace {

void putName(Bytes& out, const CoffName& name) {
    out.insert(out.end(), name.begin(), name.end());
}

CoffName getName(const std::uint8_t* p) {
    CoffName name;
    std::memcpy(name.data(), p, name.size());
    return name;
}

}  // namespace

void encode(const CoffFileHeader& r, Bytes& out) {
    // The order of the calls is the file layout and must match the offsets in decode. The widths
    // add up to kSize: 2+2+4+4+4+2+2 = 20.
    putLe16(out, r.magic);
    putLe16(out, r.sectionCount);
    putLe32(out, r.timeStamp);
    putLe32(out, r.symbolTableOffset);
    putLe32(out, r.symbolCount);
    putLe16(out, r.optionalHeaderSize);
    putLe16(out, r.flags);
}

void encode(const CoffSectionHeader& r, Bytes& out) {
    // Eight name bytes, six 32-bit fields, two 16-bit counts and the 32-bit flags make the 40
    // bytes of kSize.
    putName(out, r.name);
    putLe32(out, r.physicalAddress);
    putLe32(out, r.virtualAddress);
    putLe32(out, r.size);
    putLe32(out, r.dataOffset);
    putLe32(out, r.relocationOffset);
    putLe32(out, r.lineNumberOffset);
    putLe16(out, r.relocationCount);
    putLe16(out, r.lineNumberCount);
    putLe32(out, r.flags);
}

void encode(const CoffRelocation& r, Bytes& out) {
    putLe32(out, r.address);
    putLe32(out, r.symbolIndex);
    out.push_back(r.operation);
    out.push_back(r.widthField);
}

void encode(const CoffLineNumber& r, Bytes& out) {
    putLe32(out, r.addressOrIndex);
    putLe16(out, r.line);
}

void encode(const CoffSymbol& r, Bytes& out) {
    putName(out, r.name);
    putLe32(out, r.value);
    // The cast keeps the bit pattern, so section number -1 is written as FF FF.
    putLe16(out, static_cast<std::uint16_t>(r.sectionNumber));
    putLe16(out, r.type);
    out.push_back(r.storageClass);
    out.push_back(r.auxCount);
}

void encode(const CoffAuxEntry& r, Bytes& out) {
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
}

void encode(const CoffStringTable& table, Bytes& out) {
    out.insert(out.end(), table.bytes().begin(), table.bytes().end());
}

bool decode(ByteSpan in, CoffFileHeader& r) {
    // Testing the length before the first assignment is what leaves the record untouched on
    // failure.
    if (in.size() < CoffFileHeader::kSize) {
        return false;
    }
    const std::uint8_t* p = in.data();
    r.magic = getLe16(p);
    r.sectionCount = getLe16(p + 2);
    r.timeStamp = getLe32(p + 4);
    r.symbolTableOffset = getLe32(p + 8);
    r.symbolCount = getLe32(p + 12);
    r.optionalHeaderSize = getLe16(p + 16);
    r.flags = getLe16(p + 18);
    return true;
}

bool decode(ByteSpan in, CoffSectionHeader& r) {
    if (in.size() < CoffSectionHeader::kSize) {
        return false;
    }
    const std::uint8_t* p = in.data();
    r.name = getName(p);
    r.physicalAddress = getLe32(p + 8);
    r.virtualAddress = getLe32(p + 12);
    r.size = getLe32(p + 16);
    r.dataOffset = getLe32(p + 20);
    r.relocationOffset = getLe32(p + 24);
    r.lineNumberOffset = getLe32(p + 28);
    r.relocationCount = getLe16(p + 32);
    r.lineNumberCount = getLe16(p + 34);
    r.flags = getLe32(p + 36);
    return true;
}

bool decode(ByteSpan in, CoffRelocation& r) {
    if (in.size() < CoffRelocation::kSize) {
        return false;
    }
    const std::uint8_t* p = in.data();
    r.address = getLe32(p);
    r.symbolIndex = getLe32(p + 4);
    r.operation = p[8];
    r.widthField = p[9];
    return true;
}

bool decode(ByteSpan in, CoffLineNumber& r) {
    if (in.size() < CoffLineNumber::kSize) {
        return false;
    }
    r.addressOrIndex = getLe32(in.data());
    r.line = getLe16(in.data() + 4);
    return true;
}

bool decode(ByteSpan in, CoffSymbol& r) {
    if (in.size() < CoffSymbol::kSize) {
        return false;
    }
    const std::uint8_t* p = in.data();
    r.name = getName(p);
    r.value = getLe32(p + 8);
    // Going back through int16_t restores the negative section numbers: 0xFFFE becomes -2, which
    // is kSectionDebug.
    r.sectionNumber = static_cast<std::int16_t>(getLe16(p + 12));
    r.type = getLe16(p + 14);
    r.storageClass = p[16];
    r.auxCount = p[17];
    return true;
}

bool decode(ByteSpan in, CoffAuxEntry& r) {
    if (in.size() < CoffAuxEntry::kSize) {
        return false;
    }
    std::memcpy(r.bytes.data(), in.data(), CoffAuxEntry::kSize);
    return true;
}

}  // namespace coff
