// Object module fixtures built with the record encoders.
#include "objectfixture.h"

namespace qlibtest {

namespace {

// Builds a complete one-section object module in memory from a plan. Symbols and their auxiliary
// entries are first gathered in two lists that run in parallel by index, while names too long for
// the name field go into the string table. Counts and offsets are then worked out, because the
// file header is written first and must already hold them. Encoding follows file order: headers,
// code bytes, each symbol with its auxiliary entries, and last the string table.
coff::CoffName nameFor(const std::string& text, coff::CoffStringTable& strings) {
    if (text.size() <= 8) {
        return coff::coffShortName(text);
    }
    return coff::coffLongName(strings.add(text));
}

}  // namespace

coff::Bytes makeObject(const ObjectPlan& plan, ObjectLayout* layout) {
    coff::CoffStringTable strings;
    std::vector<coff::CoffSymbol> symbols;
    std::vector<std::vector<coff::CoffAuxEntry>> aux;

    coff::CoffSymbol file;
    file.name = coff::coffShortName(".file");
    file.sectionNumber = coff::kSectionDebug;
    file.storageClass = coff::kClassFile;
    file.auxCount = 1;
    coff::CoffAuxEntry fileAux;
    const char fileName[] = "fixture.s";
    // Stops before the terminator, so the 9 characters of the name are copied and not the tenth
    // byte of the array.
    for (std::size_t i = 0; i + 1 < sizeof(fileName); ++i) {
        fileAux.bytes[i] = static_cast<std::uint8_t>(fileName[i]);
    }
    symbols.push_back(file);
    aux.push_back({fileAux});

    coff::CoffSymbol section;
    section.name = coff::coffShortName(".text");
    section.sectionNumber = 1;
    section.storageClass = coff::kClassStatic;
    section.auxCount = 1;
    symbols.push_back(section);
    aux.push_back({coff::coffSectionAux(static_cast<std::uint32_t>(plan.codeBytes), 0, 0, 1, 0)});

    auto addSymbol = [&](const std::string& name, std::int16_t sectionNumber, std::uint8_t storageClass,
                         std::uint32_t value) {
        coff::CoffSymbol s;
        s.name = nameFor(name, strings);
        s.value = value;
        s.sectionNumber = sectionNumber;
        s.storageClass = storageClass;
        symbols.push_back(s);
        // The empty list keeps aux[i] paired with symbols[i]; without it later entries would be
        // counted and written under the wrong symbol.
        aux.push_back({});
    };
    std::uint32_t value = 0;
    for (const std::string& name : plan.statics) {
        // The counter runs on into the publics: two statics get 0 and 1, and the first public gets
        // 2.
        addSymbol(name, 1, coff::kClassStatic, value++);
    }
    for (const std::string& name : plan.publics) {
        addSymbol(name, 1, coff::kClassExternal, value++);
    }
    for (const std::string& name : plan.absolutes) {
        addSymbol(name, coff::kSectionAbsoluteSymbol, coff::kClassExternal, 0x1234);
    }
    for (const std::string& name : plan.externs) {
        addSymbol(name, coff::kSectionUndefined, coff::kClassExternal, 0);
    }

    std::uint32_t count = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // Auxiliary entries count as symbol table entries too. An empty plan gives 4: the file and
        // section symbols with one entry each.
        count += 1 + static_cast<std::uint32_t>(aux[i].size());
    }
    const std::uint32_t dataOffset = coff::CoffFileHeader::kSize + coff::CoffSectionHeader::kSize;
    // No padding follows the code: headers of 20 and 40 bytes and the default 10 code bytes put
    // the symbol table at 70.
    const std::uint32_t symbolOffset = dataOffset + static_cast<std::uint32_t>(plan.codeBytes);

    coff::CoffFileHeader header;
    header.magic = plan.processor;
    header.sectionCount = 1;
    header.timeStamp = 1700000000;
    header.symbolTableOffset = symbolOffset;
    header.symbolCount = count;
    header.flags = coff::kFileLittleEndian;

    coff::CoffSectionHeader text;
    text.name = coff::coffShortName(".text");
    text.size = static_cast<std::uint32_t>(plan.codeBytes);
    // A section without data has offset 0, though the symbol table still starts right after the
    // headers.
    text.dataOffset = plan.codeBytes ? dataOffset : 0;
    text.flags = 0x800;

    coff::Bytes out;
    coff::encode(header, out);
    coff::encode(text, out);
    for (std::size_t i = 0; i < plan.codeBytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(0xC0 + i));
    }
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        coff::encode(symbols[i], out);
        for (const coff::CoffAuxEntry& a : aux[i]) {
            coff::encode(a, out);
        }
    }
    if (layout != nullptr) {
        layout->symbolTableOffset = symbolOffset;
        layout->symbolCount = count;
        // Must be read before the string table is appended, while the size of `out` is still the
        // table's start.
        layout->stringTableOffset = static_cast<std::uint32_t>(out.size());
    }
    coff::encode(strings, out);
    return out;
}

coff::Bytes makeObject(std::vector<std::string> publics, std::size_t codeBytes) {
    ObjectPlan plan;
    plan.publics = std::move(publics);
    plan.codeBytes = codeBytes;
    return makeObject(plan);
}

}  // namespace qlibtest
