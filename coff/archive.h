// The archive library: a magic, a "/" member holding the symbol index, then
// the object modules, each behind a 60-byte text header and padded to an even
// length. These are the pieces writers and readers share; archivereader.h
// takes a whole file apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coff/bytes.h"
#include "coff/coffreader.h"

namespace coff {

constexpr std::string_view kArchiveMagic{"!<arch>\n", 8};
constexpr std::size_t kArMagicSize = 8;
constexpr std::size_t kArMemberHeaderSize = 60;
constexpr std::size_t kArNameWidth = 16;
// The magic and the index member's header come before the index data.
constexpr std::uint64_t kArIndexDataOffset = kArMagicSize + kArMemberHeaderSize;
// Longest symbol name an index entry takes from a string table.
constexpr std::size_t kArMaxLongName = 132;

struct ArMemberHeader {
    std::string name;        // without folder, trailing blanks or trailing "/"
    std::uint64_t date = 0;  // seconds since 1970
    std::uint64_t size = 0;  // bytes, without the pad byte
};

// Header of an ordinary member: the name is cut to 16 characters.
void encode(const ArMemberHeader& header, Bytes& out);
// Header of the "/" index member whose data are `indexSize` bytes.
void encodeIndexHeader(std::uint64_t indexSize, Bytes& out);

enum class ArHeaderStatus { Ok, NoEndMark, BadNumber };
// Reads the 60 bytes at the start of the span (false-like status when short).
ArHeaderStatus decode(ByteSpan in, ArMemberHeader& header);
// True when the header's name field is "/" followed by blanks.
bool isIndexHeader(ByteSpan in);

// The data of the "/" member; all numbers big-endian.
struct ArSymbolIndex {
    struct Entry {
        std::uint32_t headerOffset = 0;  // of the member that defines the name
        std::string name;
    };
    std::vector<Entry> entries;

    // Bytes of the names with their terminators (L).
    std::uint64_t nameBytes() const;
    // S: count, offsets, names and one pad byte when L is odd.
    std::uint64_t byteSize() const;
    void encode(Bytes& out) const;
    // Takes the index data apart; false when the count, the offsets and the
    // names do not fit the data.
    bool parse(ByteSpan data);
};

// S for a total symbol count and name bytes (names plus terminators).
std::uint64_t archiveIndexSize(std::uint64_t symbolCount, std::uint64_t nameBytes);
// Where the first ordinary member's header lies.
std::uint64_t archiveFirstHeaderOffset(std::uint64_t symbolCount, std::uint64_t nameBytes);
// Where the header after a member lies.
std::uint64_t archiveNextHeaderOffset(std::uint64_t headerOffset, std::uint64_t memberSize);

// The index name of a symbol of `object`: an inline name ends at its first
// byte that is zero, a control character, 7Fh or 80h and above; a long name
// comes from the string table, at most 132 characters, or is "blanksym" when
// the module has no string table. Nothing when the offset is invalid.
std::optional<std::string> archiveSymbolName(const CoffObjectSymbols& object, const CoffSymbol& symbol);

// The names a member contributes to the index: its external symbols defined
// in one of its sections, in symbol-table order. A module that is not an
// object of a known processor gives NotCoff and no names.
CoffReadStatus archiveMemberSymbols(ByteSpan object, std::vector<std::string>& names);

// A complete archive built in memory, for tools and tests that have the
// members at hand.
struct ArchiveInput {
    std::string name;
    std::uint64_t date = 0;
    Bytes bytes;
    std::vector<std::string> symbols;
};
Bytes encodeArchive(const std::vector<ArchiveInput>& members);

}  // namespace coff
