// Absolute output: the relocations the assembler resolves itself, the Intel
// hex load files and the symbol file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <algorithm>

#include "qasm/core/diag/diag.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/output/outfile.h"
#include "qasm/core/output/output.h"
#include "qasm/core/symbols/symbols.h"

namespace {

std::uint32_t maskOf(unsigned width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

std::int64_t signExtend(std::uint32_t field, unsigned width) {
    if (width >= 32) return static_cast<std::int32_t>(field);
    const std::uint32_t sign = 1u << (width - 1);
    return static_cast<std::int64_t>((field ^ sign)) - sign;
}

// A field of `bytes` bytes in a byte section, in the object's byte order.
std::uint32_t readBytes(const std::uint8_t* p, unsigned bytes, bool little) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[little ? i : bytes - 1 - i]) << (8 * i);
    return v;
}

void writeBytes(std::uint8_t* p, unsigned bytes, bool little, std::uint32_t v) {
    for (unsigned i = 0; i < bytes; ++i) p[little ? i : bytes - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The section a relocation's symbol names, when the assembler resolves it.
const SectionRecord* resolvable(const RelocationEntry* r) {
    const SymbolRecord* y = r->symbol;
    if (!y || !y->section || y->section->symbol != y || y->bindingClass != 3) return nullptr;
    return y->section;
}

void resolveSection(SectionRecord* s, bool little) {
    std::uint32_t pairValue = 0;
    const std::uint32_t A = s->virtualAddress;
    for (RelocationEntry* r = s->relocations; r; r = r->next) {
        if (r->operation == 5) {
            pairValue = r->value;
            continue;
        }
        const SectionRecord* target = resolvable(r);
        if (!target) continue;
        const std::uint32_t S = target->virtualAddress;
        const unsigned w = r->widthMinus1 + 1u;
        const std::uint32_t M = maskOf(w);
        const std::uint32_t location = r->address - (s->kind == kSectionAbsolute ? 0 : s->origin);
        const std::uint64_t offset = static_cast<std::uint64_t>(location) - omfImageBase(s, location);
        const std::uint64_t imageBytes = static_cast<std::uint64_t>(s->size) * s->unitWidth;
        const std::uint8_t op = r->operation;
        if (s->unitWidth == 1) {
            // Fields up to 8 bits are the byte at the address; wider ones the
            // 2, 3 or 4 bytes there.
            unsigned bytes = op == 6 || op == 7 || w <= 8 ? 1 : w <= 16 ? 2 : w <= 24 ? 3 : 4;
            if (offset + bytes > imageBytes || !s->image) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
            std::uint8_t* p = s->image + offset;
            const std::uint32_t unit = readBytes(p, bytes, little);
            const std::int64_t F = signExtend(unit & M, w);
            std::int64_t result;
            bool apply = true;
            switch (op) {
            case 0:
            case 2: result = F + S; break;
            case 1: result = F - S; break;
            case 3: result = F + S - A; apply = w <= 24; break;
            case 6:
                result = (static_cast<std::int64_t>(pairValue) + S) >> (16 - std::min(w, 16u));
                pairValue = 0;
                break;
            case 7: result = F + S; break;
            default: result = 0; apply = false; break;
            }
            if (apply) writeBytes(p, bytes, little, (unit & ~M) | (static_cast<std::uint32_t>(result) & M));
            continue;
        }
        const unsigned bytes = s->unitWidth;
        if ((offset + 1) * bytes > imageBytes || !s->image) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
        std::uint8_t* p = s->image + offset * bytes;
        const std::uint32_t unit = readBytes(p, bytes, true);
        const std::int64_t F = signExtend(unit & M, w);
        std::int64_t result;
        switch (op) {
        case 0:
        case 2: result = F + S; break;
        case 1: result = F - S; break;
        case 4: {
            const unsigned k = 16 - std::min(w, 16u);
            result = ((static_cast<std::uint64_t>(F) << k) + S) >> k;
            break;
        }
        default: continue;
        }
        writeBytes(p, bytes, true, (unit & ~M) | (static_cast<std::uint32_t>(result) & M));
    }
}

struct HexFile {
    std::string* text;
    std::uint32_t upper = 0;  // upper 16 bits of the last addresses written
};

void appendRecord(std::string& out, std::uint8_t type, std::uint16_t address, const std::uint8_t* data, std::size_t n) {
    char buf[16];
    std::uint32_t sum = static_cast<std::uint32_t>(n) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(n), static_cast<unsigned>(address), type);
    out += buf;
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        out += buf;
        sum += data[i];
    }
    std::snprintf(buf, sizeof buf, "%02X\n", static_cast<unsigned>((0x100 - (sum & 0xFF)) & 0xFF));
    out += buf;
}

// One run of `units` units of section `s` at unit address `address`, read
// from the image at unit offset `from`.
void writeRun(HexFile& f, const SectionRecord* s, std::uint32_t address, std::uint32_t from, std::uint32_t units) {
    const std::uint32_t width = s->unitWidth;
    const std::uint32_t perRecord = width == 4 ? 8 : 16;
    std::uint8_t data[32];
    while (units > 0) {
        const std::uint32_t toBoundary = 0x10000 - (address & 0xFFFF);
        const std::uint32_t n = std::min({units, perRecord, toBoundary});
        // Each file tracks its own upper address, for every unit width.
        if ((address >> 16) != f.upper) {
            f.upper = address >> 16;
            const std::uint8_t ext[2] = {static_cast<std::uint8_t>(f.upper >> 8), static_cast<std::uint8_t>(f.upper)};
            appendRecord(*f.text, 4, 0, ext, 2);
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* unit = s->image + static_cast<std::size_t>(from + i) * width;
            for (std::uint32_t b = 0; b < width; ++b) data[i * width + b] = unit[width - 1 - b];
        }
        appendRecord(*f.text, 0, static_cast<std::uint16_t>(address), data, n * width);
        address += n;
        from += n;
        units -= n;
    }
}

struct FileTable {
    const char* first;   // extension, or null
    bool firstIsObjectName;
    const char* second;
    bool secondIsObjectName;
};

bool fileTable(std::uint16_t id, FileTable& t) {
    switch (id) {
    case 0xA3B1: t = {".hex", false, ".dat", false}; return true;
    case 0xA3B2:
    case 0xA3B4:  // Velk+ and VelkMini: the linker's layout, one file for all
    case 0xA3D1:
    case 0xA3D2:
    case 0xA3D3: t = {".hex", true, nullptr, false}; return true;
    case 0xA3B3: t = {".hex", false, ".ihx", false}; return true;
    case 0xA3E1:
    case 0xA3E3:
    case 0xA3E4:
    case 0xA3E5: t = {".dat", false, ".pgm", false}; return true;
    case 0xA3E2: t = {nullptr, false, ".ihx", true}; return true;
    default: return false;
    }
}

// 0 for the first load file, 1 for the second.
int fileOf(const SectionRecord* s, std::uint16_t id) {
    const bool wordFirst = id == 0xA3E1 || id == 0xA3E3 || id == 0xA3E4 || id == 0xA3E5;
    const bool longFirst = id == 0xA3E1 || id == 0xA3E3 || id == 0xA3E4;
    if (id == 0xA3B4) return 0;
    switch (s->unitWidth) {
    case 1: return id == 0xA3B1 && s->spaceClass != 8 ? 1 : 0;
    case 2: return s->spaceClass == 1 && wordFirst ? 0 : 1;
    default: return s->spaceClass == 1 && longFirst ? 0 : 1;
    }
}

}  // namespace

void omfResolveRelocations(const OmfObject& object, std::uint16_t headerFlags) {
    for (SectionRecord* s : object.sections)
        if (s->spaceClass) resolveSection(s, (headerFlags & coff::kFileLittleEndian) != 0);
}

bool omfBuildLoadFiles(const OmfObject& object, const OmfSettings& settings, const std::string& objectName,
                       OmfLoadFiles& files) {
    FileTable table;
    if (!fileTable(settings.processorId, table)) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
    const char* ext[2] = {table.first, table.second};
    const bool own[2] = {table.firstIsObjectName, table.secondIsObjectName};
    for (int i = 0; i < 2; ++i) {
        files.open[i] = ext[i] != nullptr;
        if (files.open[i])
            files.name[i] = own[i] && !objectName.empty() ? objectName : omfDerivedName(settings.sourcePath, ext[i]);
    }
    // A section that no load file of this processor takes is an error, not
    // silently left out.
    bool ok = true;
    for (const SectionRecord* s : object.sections) {
        if (s->kind == kSectionBookkeeping || !s->size) continue;
        if (!files.open[fileOf(s, settings.processorId)]) {
            asmError(kErrText, std::string("Section '") + s->name + "' has no load file for this processor");
            ok = false;
        }
    }
    if (!ok) return false;

    HexFile hex[2] = {{&files.text[0]}, {&files.text[1]}};
    const SectionRecord* entry = nullptr;
    for (const SectionRecord* s : object.sections) {
        if (s->kind == kSectionBookkeeping) {
            if (std::strcmp(s->name, "$Entry") == 0) entry = s;
            continue;
        }
        if (!s->size || !s->image) continue;
        HexFile& f = hex[fileOf(s, settings.processorId)];
        if (!s->fragments) {
            writeRun(f, s, s->virtualAddress, 0, s->size);
            continue;
        }
        const std::uint32_t base = s->kind == kSectionAbsolute ? 0 : s->virtualAddress;
        std::uint32_t from = 0;
        for (const Fragment* g = s->fragments; g; g = g->next) {
            const std::uint32_t n = std::min(g->length, s->size - from);
            writeRun(f, s, base + g->start, from, n);
            from += n;
        }
    }
    std::uint16_t e = 0;
    if (entry && entry->image && entry->size * entry->unitWidth >= 2)
        e = static_cast<std::uint16_t>(entry->image[0] | (entry->image[1] << 8));
    for (int i = 0; i < 2; ++i) {
        if (!files.open[i]) continue;
        appendRecord(files.text[i], 3, e, nullptr, 0);
        appendRecord(files.text[i], 1, e, nullptr, 0);
    }
    return true;
}

std::string omfSymbolFileText(const OmfObject& object) {
    std::string out;
    char buf[80];
    for (const OmfSymbolEntry& e : object.symbols) {
        if (e.symbol.storageClass != coff::kClassExternal) continue;
        std::uint32_t value = e.symbol.value;
        const std::int16_t n = e.symbol.sectionNumber;
        if (n > 0 && static_cast<std::size_t>(n) <= object.sections.size()) value += object.sections[n - 1]->virtualAddress;
        std::snprintf(buf, sizeof buf, e.name.size() <= 8 ? "%-8.8s" : "%-8.30s", e.name.c_str());
        out += buf;
        std::snprintf(buf, sizeof buf, " X %08lX\n", static_cast<unsigned long>(value));
        out += buf;
    }
    return out;
}

void omfWriteAbsoluteFiles(const OmfSettings& settings, const std::string& objectName, bool symbolFile) {
    OmfObject object;
    if (!omfBuildObject(settings, object)) return;
    omfResolveRelocations(object, settings.headerFlags);
    OmfLoadFiles files;
    if (!omfBuildLoadFiles(object, settings, objectName, files)) return;
    std::unique_ptr<OmfOutputFile> out[3];
    for (int i = 0; i < 2; ++i)
        if (files.open[i]) {
            out[i] = std::make_unique<OmfOutputFile>(files.name[i], false);
            out[i]->write(files.text[i].data(), files.text[i].size());
            out[i]->finish();
        }
    if (symbolFile) {
        const std::string text = omfSymbolFileText(object);
        out[2] = std::make_unique<OmfOutputFile>(omfDerivedName(settings.sourcePath, ".sym"), false);
        out[2]->write(text.data(), text.size());
        out[2]->finish();
    }
    OmfOutputFile* const all[3] = {out[0].get(), out[1].get(), out[2].get()};
    OmfOutputFile::commitAll(all, 3);
}
