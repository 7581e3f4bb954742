// Absolute output: the relocations the assembler resolves itself, then the
// load files and the symbol file written together.
#include <algorithm>
#include <cstring>
#include <memory>

#include "coff/field_relocation.h"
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
    bool pairSet = false;  // a pair prefix waits for its entry
    const std::uint32_t A = s->virtualAddress;
    // The two entries of a difference finish one field: the whole value
    // passes from the first to the second, as the linker passes it.
    bool carried = false;
    std::uint32_t carriedAddress = 0;
    std::int64_t carriedValue = 0;
    // A field too narrow for its value as a signed one has it whole in a
    // pair prefix.
    auto startingValue = [&](const RelocationEntry* r, std::int64_t F) {
        const bool use = carried && carriedAddress == r->address;
        const bool prefixed = pairSet;
        carried = false;
        pairSet = false;
        if (use) return carriedValue;
        return prefixed ? static_cast<std::int64_t>(static_cast<std::int32_t>(pairValue)) : F;
    };
    auto carry = [&](const RelocationEntry* r, std::int64_t value) {
        const RelocationEntry* next = r->next;
        if (next && next->address == r->address && (next->operation == 0 || next->operation == 1)) {
            carried = true;
            carriedAddress = r->address;
            carriedValue = value;
        }
    };
    for (RelocationEntry* r = s->relocations; r; r = r->next) {
        if (r->operation == coff::kRelocPairPrefix) {
            pairValue = r->value;
            pairSet = true;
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
        if (coff::isAddressPart(op)) {
            // A part of the final address, whatever the field's width or unit.
            const unsigned bytes = coff::fieldBytes(s->unitWidth, w);
            const std::uint64_t at = offset * s->unitWidth;
            if (at + bytes > imageBytes || !s->image) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
            coff::writeField(s->image + at, s->unitWidth, w, little, coff::addressPart(op, pairValue + S));
            pairValue = 0;
            pairSet = false;
            continue;
        }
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
            case 2: result = startingValue(r, F) + S; carry(r, result); break;
            case 1: result = startingValue(r, F) - S; carry(r, result); break;
            case 3: result = F + S - A; apply = w <= 24; break;
            case 6:
                result = (static_cast<std::int64_t>(pairValue) + S) >> (16 - std::min(w, 16u));
                pairValue = 0;
                pairSet = false;
                break;
            case 7: result = F + S; break;
            default: result = 0; apply = false; break;
            }
            if (apply) writeBytes(p, bytes, little, (unit & ~M) | (static_cast<std::uint32_t>(result) & M));
            continue;
        }
        // Word and long units; a field wider than 16 bits in 16-bit units
        // takes two, in the chip's unit order.
        const unsigned unitBytes = s->unitWidth;
        const std::uint64_t at = offset * unitBytes;
        if (at + coff::fieldBytes(unitBytes, w) > imageBytes || !s->image) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
        std::uint8_t* p = s->image + at;
        const std::int64_t F = signExtend(coff::readField(p, unitBytes, w, little) & M, w);
        std::int64_t result;
        switch (op) {
        case 0:
        case 2: result = startingValue(r, F) + S; carry(r, result); break;
        case 1: result = startingValue(r, F) - S; carry(r, result); break;
        // A relative field of a word-addressed chip (a branch displacement)
        // is finished here as the linker finishes it.
        case 3: result = F + S - A; break;
        case 4: {
            const unsigned k = 16 - std::min(w, 16u);
            result = ((static_cast<std::uint64_t>(F) << k) + S) >> k;
            break;
        }
        case 6:
            result = (static_cast<std::int64_t>(static_cast<std::int32_t>(pairValue)) + S) >> (w < 16 ? 16 - w : 0);
            pairValue = 0;
            pairSet = false;
            break;
        case 7: result = (F + (S & 0xFF)) & 0xFF; break;
        default: continue;
        }
        coff::writeField(p, unitBytes, w, little, static_cast<std::uint32_t>(result));
    }
}

}  // namespace

void omfResolveRelocations(const OmfObject& object, std::uint16_t headerFlags) {
    for (SectionRecord* s : object.sections)
        if (s->spaceClass) resolveSection(s, (headerFlags & coff::kFileLittleEndian) != 0);
}

void omfWriteAbsoluteFiles(const OmfSettings& settings, const std::string& objectName, bool symbolFile) {
    OmfObject object;
    if (!omfBuildObject(settings, object)) return;
    omfResolveRelocations(object, settings.headerFlags);
    OmfAbsoluteNames names;
    if (!omfAbsoluteNames(settings.processorId, settings.sourcePath, objectName, symbolFile, names))
        yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
    OmfLoadFiles files;
    if (!omfBuildLoadFiles(object, settings, names, files)) return;
    std::unique_ptr<OmfOutputFile> out[3];
    for (int i = 0; i < 2; ++i)
        if (files.open[i]) {
            out[i] = std::make_unique<OmfOutputFile>(files.name[i], false);
            out[i]->write(files.text[i].data(), files.text[i].size());
            out[i]->finish();
        }
    if (!names.symbol.empty()) {
        const std::string text = omfSymbolFileText(object);
        out[2] = std::make_unique<OmfOutputFile>(names.symbol, false);
        out[2]->write(text.data(), text.size());
        out[2]->finish();
    }
    OmfOutputFile* const all[3] = {out[0].get(), out[1].get(), out[2].get()};
    OmfOutputFile::commitAll(all, 3);
}
