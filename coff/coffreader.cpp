// Bounded reading of the symbol and string tables of an object module.
#include "coff/coffreader.h"

#include <cstring>

namespace coff {

const char* describe(CoffReadStatus status) {
    switch (status) {
        case CoffReadStatus::Ok: return "ok";
        case CoffReadStatus::NotCoff: return "not an object module of a known processor";
        case CoffReadStatus::Truncated: return "object module truncated";
        case CoffReadStatus::Corrupt: return "object module corrupt";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

std::optional<std::string_view> CoffObjectSymbols::nameOf(const CoffSymbol& symbol) const {
    if (!coffNameIsLong(symbol.name)) {
        const char* text = reinterpret_cast<const char*>(symbol.name.data());
        const void* zero = std::memchr(text, 0, symbol.name.size());
        std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
                                  : symbol.name.size();
        // An inline name is a view into the symbol passed in, so that symbol must outlive the
        // result. A long name is a view into this object's string table instead.
        return std::string_view(text, length);
    }
    if (!hasStringTable) {
        return std::nullopt;
    }
    return strings.nameAt(coffNameOffset(symbol.name));
}

CoffReadStatus readCoffSymbols(ByteSpan object, CoffObjectSymbols& out) {
    // Clearing the output first means that a reused object keeps nothing from an earlier read,
    // even when this one fails.
    out = CoffObjectSymbols{};
    // The magic decides whether the bytes claim to be an object module at all;
    // only then is a short header a truncated one.
    if (object.size() < 2 || !isProcessorId(getLe16(object.data()))) {
        // The result is ignored on purpose: given 20 bytes or more, the caller still gets the
        // header with the unknown magic; with fewer, it stays at its defaults.
        decode(object, out.header);
        return CoffReadStatus::NotCoff;
    }
    if (!decode(object, out.header)) {
        return CoffReadStatus::Truncated;
    }
    const std::uint64_t count = out.header.symbolCount;
    // Without symbols the string table is not looked at either, and hasStringTable stays false.
    if (count == 0) {
        return CoffReadStatus::Ok;
    }
    const std::uint64_t start = out.header.symbolTableOffset;
    const std::uint64_t end = start + count * CoffSymbol::kSize;  // no overflow: 32-bit operands
    // This has to come before the reserve: it ties the count to bytes really present, 18 per
    // entry, so a damaged count cannot ask for a huge allocation.
    if (start > object.size() || end > object.size()) {
        return CoffReadStatus::Truncated;
    }
    out.symbols.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count;) {
        CoffSymbolEntry entry;
        entry.index = static_cast<std::uint32_t>(i);
        decode(object.subspan(static_cast<std::size_t>(start + i * CoffSymbol::kSize)), entry.symbol);
        // In a table of 7 entries, a symbol at index 5 may have one auxiliary entry (5+1+1 = 7)
        // but not two.
        if (i + 1 + entry.symbol.auxCount > count) {
            return CoffReadStatus::Corrupt;
        }
        for (unsigned a = 1; a <= entry.symbol.auxCount; ++a) {
            CoffAuxEntry aux;
            decode(object.subspan(static_cast<std::size_t>(start + (i + a) * CoffSymbol::kSize)), aux);
            entry.aux.push_back(aux);
        }
        // Auxiliary entries take up index positions, so a symbol at 0 with two of them is followed
        // by the symbol at 3.
        i += 1 + entry.symbol.auxCount;
        out.symbols.push_back(std::move(entry));
    }
    // The string table follows the symbol table; a module with no long names
    // may end right there.
    if (end == object.size()) {
        return CoffReadStatus::Ok;
    }
    ByteSpan rest = object.subspan(static_cast<std::size_t>(end));
    if (rest.size() < 4) {
        return CoffReadStatus::Truncated;
    }
    std::uint32_t total = getLe32(rest.data());
    if (total > rest.size()) {
        return CoffReadStatus::Truncated;
    }
    out.hasStringTable = true;
    // A declared total below 4 is not an error here: the table stays empty, and nameOf then
    // returns nothing for long names.
    if (total >= 4) {
        out.strings.parse(rest);
    }
    return CoffReadStatus::Ok;
}

}  // namespace coff
