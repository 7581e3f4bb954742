// The load files of an absolute run: the processor's one or two hex files,
// which sections go to which, and the records with their extended-address,
// start and end records.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "coff/load_files.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/output/outfile.h"
#include "qasm/core/output/output.h"

namespace {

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

}  // namespace

bool omfBuildLoadFiles(const OmfObject& object, const OmfSettings& settings, const OmfAbsoluteNames& names,
                       OmfLoadFiles& files) {
    for (int i = 0; i < 2; ++i) {
        files.open[i] = !names.load[i].empty();
        files.name[i] = names.load[i];
    }
    // Each space class goes to the file the linker writes it to; every class
    // has one of the processor's files.
    const coff::HexLoadFiles& row = coff::hexLoadFilesOf(settings.processorId);
    auto fileOf = [&row](const SectionRecord* s) { return coff::hexLoadFileOfClass(row, s->spaceClass); };

    HexFile hex[2] = {{&files.text[0]}, {&files.text[1]}};
    const SectionRecord* entry = nullptr;
    for (const SectionRecord* s : object.sections) {
        if (s->kind == kSectionBookkeeping) {
            if (std::strcmp(s->name, "$Entry") == 0) entry = s;
            continue;
        }
        if (!s->size || !s->image) continue;
        HexFile& f = hex[fileOf(s)];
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

