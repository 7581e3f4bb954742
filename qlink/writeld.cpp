// The absolute COFF file. Symbol indexes of each module are renumbered
// through an explicit map from the module's index to the output number, so
// tags, function links and line-number entries point at the right entries.
#include <cstring>
#include <unordered_map>

#include "qlink/link.h"
#include "qlink/loader.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/outputs.h"

namespace qlink {
namespace {

using namespace coff;

// The symbol table is made in two passes over the same entries: the first
// only gathers the string table (the section headers, written first, name
// their long names by offsets after every symbol's), the second writes the
// entries to the file as they are made, so the table is never held whole.
// The first pass meets the long names in the second's order and skips the
// rest of the work; the entry count is known from the numbering.
struct LdWriter {
    std::vector<LinkSection*> sections;  // numbered, in order
    bool writing = false;                // the second pass
    std::FILE* file = nullptr;
    Bytes symbols;                       // entries not yet written
    CoffStringTable strings;
    std::uint32_t nextString = 4;        // second pass: offset of the next long name
    // Per module, the output number of each symbol index (0: none; the
    // first module's first symbol is number 2).
    std::unordered_map<const LinkInput*, std::vector<std::uint32_t>> numbers;

    // The offset of a name in the string table: added by the first pass,
    // the same offset counted again by the second.
    std::uint32_t stringOffset(std::string_view name) {
        if (!writing) return strings.add(name);
        const std::uint32_t at = nextString;
        nextString += static_cast<std::uint32_t>(name.size()) + 1;
        return at;
    }

    CoffName nameField(std::string_view name) {
        if (name.size() <= 8) return coffShortName(name);
        return coffLongName(stringOffset(name));
    }

    std::uint32_t mapped(const LinkInput* in, std::uint32_t index) {
        const auto& m = numbers[in];
        return index < m.size() ? m[index] : 0;
    }

    std::int16_t sectionNumber(const SectionFragment* f) {
        return f && f->section ? static_cast<std::int16_t>(f->section->number) : 0;
    }
};

bool numbered(const LinkSection* s) {
    return !s->fragments.empty() && std::strcmp(s->name, "$Entry") != 0 && std::strcmp(s->name, "$XRef") != 0;
}

std::int32_t keptValue(const KeptSymbol* k) {
    if (k->global) return k->global->value;
    return k->value;
}

// Output numbers of one module's entries, in emission order.
void numberModule(LdWriter& w, LinkInput* in, std::uint32_t& next) {
    auto& m = w.numbers[in];
    m.assign(in->header.symbolCount, 0);
    if (in->fileEntryIndex < m.size()) m[in->fileEntryIndex] = next;
    next += 2;  // ".file" and its auxiliary entry
    for (KeptSymbol* k : in->debug) {
        m[k->index] = next;
        next += 1 + k->auxCount;
    }
    for (KeptSymbol* k : in->kept) {
        m[k->index] = next;
        next += 1 + k->auxCount;
        if (!k->function) continue;
        next += 2;  // ".bf"
        for (KeptSymbol* a = k->firstAttached; a; a = a->nextAttached) {
            m[a->index] = next;
            next += 1 + a->auxCount;
        }
        next += 2;  // ".ef"
    }
    for (const auto& [index, name] : in->includeFiles) {
        m[index] = next;
        next += 2;
    }
}

CoffAuxEntry renumbered(LdWriter& w, const LinkInput* in, std::uint8_t c, CoffAuxEntry a) {
    if (c == kClassEndOfStruct) {
        a.setU32(0, w.mapped(in, a.u32At(0)));
    } else if (c == kClassStructTag || c == kClassUnionTag || c == kClassEnumTag || c == kClassBlock) {
        if (a.u32At(12)) a.setU32(12, w.mapped(in, a.u32At(12)));
    } else if (a.u32At(0)) {
        a.setU32(0, w.mapped(in, a.u32At(0)));
    }
    return a;
}

void writeAll(std::FILE* f, const Bytes& b) { lnkWriteOutput(f, b.data(), b.size()); }

// Appends an entry and its auxiliary entries to the symbol table.
void emit(LdWriter& w, std::string_view name, std::uint32_t value, std::int16_t section, std::uint16_t type, std::uint8_t cls,
          const CoffAuxEntry* aux, unsigned count) {
    CoffSymbol s;
    s.name = w.nameField(name);
    if (!w.writing) return;
    s.value = value;
    s.sectionNumber = section;
    s.type = type;
    s.storageClass = cls;
    s.auxCount = static_cast<std::uint8_t>(count);
    encode(s, w.symbols);
    for (unsigned i = 0; i < count; ++i) encode(aux[i], w.symbols);
    if (w.symbols.size() >= 65536) {
        writeAll(w.file, w.symbols);
        w.symbols.clear();
    }
}

void emit(LdWriter& w, std::string_view name, std::uint32_t value, std::int16_t section, std::uint16_t type, std::uint8_t cls,
          const CoffAuxEntry& aux) {
    emit(w, name, value, section, type, cls, &aux, 1);
}

// A kept symbol's name as its module spells it (uncapped).
std::string_view keptName(const LinkInput* in, const CoffSymbol& s) { return lnkSymbolNameView(in, s).value_or(""); }

// Emits a kept symbol with its auxiliary entries, their indexes renumbered.
void emitKept(LdWriter& w, const LinkInput* in, const KeptSymbol* k, const CoffSymbol& s, std::int16_t sec, std::uint32_t value) {
    if (!w.writing) {
        w.nameField(keptName(in, s));
        return;
    }
    CoffAuxEntry aux[8];
    std::vector<CoffAuxEntry> many;
    CoffAuxEntry* to = aux;
    if (s.auxCount > std::size(aux)) {
        many.resize(s.auxCount);
        to = many.data();
    }
    for (unsigned j = 0; j < s.auxCount; ++j) to[j] = renumbered(w, in, s.storageClass, lnkModuleAux(in, k->index, j));
    emit(w, keptName(in, s), value, sec, s.type, s.storageClass, to, s.auxCount);
}

void emitDebug(LdWriter& w, const LinkInput* in, const KeptSymbol* k) {
    const CoffSymbol s = lnkModuleSymbol(in, k->index);
    std::int16_t sec = s.sectionNumber;
    if (sec > 0) sec = w.sectionNumber(k->fragment);
    emitKept(w, in, k, s, sec, static_cast<std::uint32_t>(k->value));
}

// File position of a function's first line-number entry in the output.
std::uint32_t functionLinePointer(const LinkInput* in, const KeptSymbol* k) {
    const SectionFragment* f = k->fragment;
    if (!f || !f->section || !f->lineCount) return 0;
    std::uint32_t at = f->section->outLineOffset;
    for (const SectionFragment* other : f->section->fragments) {
        if (other == f) break;
        at += other->lineBytes;
    }
    const std::uint8_t* p = in->bytes.data() + f->lineOffset;
    for (unsigned i = 0; i < f->lineCount && f->lineOffset + 6ull * (i + 1) <= in->bytes.size(); ++i) {
        if (getLe16(p + 6 * i + 4) == 0 && getLe32(p + 6 * i) == k->index) return at + 6 * i;
    }
    return at;
}

void emitFile(LdWriter& w, const std::string& name) {
    CoffAuxEntry file;
    if (name.size() <= 14) {
        std::memcpy(file.bytes.data(), name.data(), name.size());
    } else {
        file.setU32(4, w.stringOffset(name));
    }
    emit(w, ".file", 0, kSectionDebug, 0, kClassFile, file);
}

void emitModule(LdWriter& w, LinkInput* in) {
    emitFile(w, in->moduleName);
    for (KeptSymbol* k : in->debug) emitDebug(w, in, k);
    for (KeptSymbol* k : in->kept) {
        const CoffSymbol s = lnkModuleSymbol(in, k->index);
        if (!w.writing) {  // the long names only, the attached symbols' after the function's
            w.nameField(keptName(in, s));
            if (k->function)
                for (const KeptSymbol* a = k->firstAttached; a; a = a->nextAttached) emitDebug(w, in, a);
            continue;
        }
        const std::int16_t sec = k->fragment ? w.sectionNumber(k->fragment) : (k->global ? kSectionAbsoluteSymbol : s.sectionNumber);
        const std::uint32_t value = static_cast<std::uint32_t>(keptValue(k));
        if (!k->function) {
            emitKept(w, in, k, s, sec, value);
            continue;
        }
        const std::uint32_t self = w.mapped(in, k->index);
        std::uint32_t after = self + 2 + 2 + 2;
        for (const KeptSymbol* a = k->firstAttached; a; a = a->nextAttached) after += 1 + a->auxCount;
        CoffAuxEntry fa = s.auxCount ? lnkModuleAux(in, k->index, 0) : CoffAuxEntry{};
        const std::uint32_t size = fa.u32At(4);
        fa.setU32(0, fa.u32At(0) ? w.mapped(in, fa.u32At(0)) : 0);
        fa.setU32(8, functionLinePointer(in, k));
        fa.setU32(12, after);
        emit(w, keptName(in, s), value, sec, s.type, s.storageClass, fa);
        CoffAuxEntry bf;
        bf.setU16(4, k->firstLine);
        bf.setU32(12, after);
        emit(w, ".bf", value, sec, 0, kClassFunction, bf);
        for (const KeptSymbol* a = k->firstAttached; a; a = a->nextAttached) emitDebug(w, in, a);
        CoffAuxEntry ef;
        ef.setU16(4, k->lastLine);
        emit(w, ".ef", value + size, sec, 0, kClassFunction, ef);
    }
    // After the module's own symbols, so that these stay the module's.
    for (const auto& [index, name] : in->includeFiles) emitFile(w, name);
}

// Whether a copy holds a unit of its section in several of its own.
bool splitCopy(const LinkSection* copy) {
    for (const SectionFragment* f : copy->firstCopy->fragments)
        if (lnkCopyScale(copy, f) > 1) return true;
    return false;
}

}  // namespace

void lnkWriteLd(const std::string& name) {
    LdWriter w;
    for (AddressSpace* space : g_lnk->spaces) {
        for (LinkSection* s : space->order) {
            s->number = 0;
            if (!numbered(s)) continue;
            w.sections.push_back(s);
            s->number = static_cast<std::uint32_t>(w.sections.size());
        }
    }
    std::uint32_t next = 0;
    for (LinkInput* in : g_lnk->inputs) {
        if (in->kind == kInputObject || in->kind == kInputMember) numberModule(w, in, next);
    }
    // Layout: headers, raw data, line numbers, symbols, strings.
    std::uint32_t at = CoffFileHeader::kSize + 28 + CoffSectionHeader::kSize * static_cast<std::uint32_t>(w.sections.size());
    for (LinkSection* s : w.sections) {
        if (s->flags & kSectIsCopy) continue;
        s->outDataSize = 0;
        for (const SectionFragment* f : s->fragments) s->outDataSize += static_cast<std::uint32_t>(f->data.size());
        s->outDataOffset = s->outDataSize ? at : 0;
        at += s->outDataSize;
    }
    // A copy shares its section's data, unless its units are narrower: then
    // it holds the section's units split into its own, data of its own.
    for (LinkSection* s : w.sections) {
        if (!(s->flags & kSectIsCopy)) continue;
        s->outDataSize = s->firstCopy->outDataSize;
        s->outDataOffset = s->firstCopy->outDataOffset;
        if (!splitCopy(s) || !s->outDataSize) continue;
        s->outDataOffset = at;
        at += s->outDataSize;
    }
    for (LinkSection* s : w.sections) {
        std::uint32_t bytes = 0;
        for (const SectionFragment* f : s->fragments) bytes += f->lineBytes;
        s->outLineOffset = bytes ? at : 0;
        s->outLineCount = bytes / 6;
        at += bytes;
    }
    const std::uint32_t symbolOffset = at;
    auto symbolTable = [&w] {
        for (LinkInput* in : g_lnk->inputs) {
            if (in->kind == kInputObject || in->kind == kInputMember) emitModule(w, in);
        }
        for (LinkSection* s : w.sections) {
            CoffAuxEntry a;
            a.setU32(0, s->length);
            a.setU16(8, static_cast<std::uint16_t>(s->padCount));
            if (s->padCount) a.setU32(10, s->padFirst);
            emit(w, s->name, 0, static_cast<std::int16_t>(s->number), 0, kClassStatic, a);
        }
    };
    symbolTable();  // the string table
    // Headers, then the line numbers (read back before the file is made);
    // the data goes straight from the fragments.
    Bytes out;
    out.reserve(CoffFileHeader::kSize + 28 + CoffSectionHeader::kSize * w.sections.size());
    CoffFileHeader h;
    h.magic = g_lnk->outHeader.magic;
    h.sectionCount = static_cast<std::uint16_t>(w.sections.size());
    h.timeStamp = g_lnk->timeStamp;
    h.symbolTableOffset = symbolOffset;
    h.symbolCount = next + 2 * static_cast<std::uint32_t>(w.sections.size());  // each section: entry and auxiliary
    h.optionalHeaderSize = 28;
    h.flags = g_lnk->outHeader.flags & kFileLittleEndian;
    encode(h, out);
    const std::size_t optional = out.size();
    out.resize(out.size() + 28, 0);
    out[optional + 16] = static_cast<std::uint8_t>(g_lnk->entryPoint);
    out[optional + 17] = static_cast<std::uint8_t>(g_lnk->entryPoint >> 8);
    out[optional + 18] = static_cast<std::uint8_t>(g_lnk->entryPoint >> 16);
    out[optional + 19] = static_cast<std::uint8_t>(g_lnk->entryPoint >> 24);
    // Section names longer than 8 characters go to the string table first.
    std::vector<CoffName> names;
    for (LinkSection* s : w.sections) names.push_back(w.nameField(s->name));
    for (std::size_t i = 0; i < w.sections.size(); ++i) {
        const LinkSection* s = w.sections[i];
        CoffSectionHeader sh;
        sh.name = names[i];
        sh.virtualAddress = s->base;
        sh.size = s->outDataSize;
        sh.dataOffset = s->outDataOffset;
        sh.lineNumberOffset = s->outLineOffset;
        sh.lineNumberCount = static_cast<std::uint16_t>(s->outLineCount);
        const std::uint8_t cls = s->space ? (s->space->group ? s->fragments.front()->spaceClass : s->space->spaceClass) : 0;
        sh.flags = static_cast<std::uint32_t>(cls) << 8;
        if (s->flags & (kSectHasCopies | kSectNoLoad)) sh.flags |= 0x02;
        if (s->flags & kSectIsCopy) sh.flags |= 0x10;
        // A copy at a fixed address is an all-absolute section like any other.
        if (s->flags & kSectAllAbsolute) sh.flags |= kSectionAbsolute;
        encode(sh, out);
    }
    Bytes lineBytes;
    std::fflush(g_lnk->tempLines);
    for (LinkSection* s : w.sections) {
        for (const SectionFragment* f : s->fragments) {
            if (!f->lineBytes) continue;
            Bytes lines(f->lineBytes);
            if (std::fseek(g_lnk->tempLines, f->linePosition, SEEK_SET) != 0 ||
                std::fread(lines.data(), 1, lines.size(), g_lnk->tempLines) != lines.size())
                lnkFatal(kFatalTempRead, g_lnk->tempLineName.c_str());
            for (std::size_t i = 0; i + 6 <= lines.size(); i += 6) {
                if (getLe16(lines.data() + i + 4) != 0) continue;
                const std::uint32_t index = getLe32(lines.data() + i);
                const std::uint32_t number = w.mapped(f->module, index);
                lines[i] = static_cast<std::uint8_t>(number);
                lines[i + 1] = static_cast<std::uint8_t>(number >> 8);
                lines[i + 2] = static_cast<std::uint8_t>(number >> 16);
                lines[i + 3] = static_cast<std::uint8_t>(number >> 24);
            }
            lineBytes.insert(lineBytes.end(), lines.begin(), lines.end());
        }
    }
    std::FILE* f = lnkOpenOutputFile(name);
    writeAll(f, out);
    for (LinkSection* s : w.sections) {
        if (s->flags & kSectIsCopy) continue;
        for (const SectionFragment* fragment : s->fragments) lnkWriteOutput(f, fragment->data.data(), fragment->data.size());
    }
    for (LinkSection* s : w.sections) {
        if (!(s->flags & kSectIsCopy) || !splitCopy(s)) continue;
        for (const SectionFragment* fragment : s->firstCopy->fragments) {
            const std::vector<std::uint8_t> split = lnkCopyData(fragment, lnkCopyScale(s, fragment));
            lnkWriteOutput(f, split.data(), split.size());
        }
    }
    writeAll(f, lineBytes);
    w.writing = true;
    w.file = f;
    w.symbols.reserve(65536 + 64 * CoffSymbol::kSize);
    symbolTable();
    writeAll(f, w.symbols);
    writeAll(f, w.strings.bytes());
    lnkCloseOutputFile(f);
}

}  // namespace qlink
