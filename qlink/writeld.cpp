// The absolute COFF file. Symbol indexes of each module are renumbered
// through an explicit map from the module's index to the output number, so
// tags, function links and line-number entries point at the right entries.
#include <cstring>
#include <unordered_map>

#include "qlink/link.h"
#include "qlink/messages.h"
#include "qlink/outputs.h"

namespace qlink {
namespace {

using namespace coff;

struct OutSymbol {
    CoffSymbol symbol;
    std::vector<CoffAuxEntry> aux;
};

struct LdWriter {
    std::vector<LinkSection*> sections;  // numbered, in order
    std::vector<OutSymbol> symbols;
    CoffStringTable strings;
    std::uint32_t count = 0;  // entries, auxiliary ones included
    // Per module, the output number of each symbol index (0: none; the
    // first module's first symbol is number 2).
    std::unordered_map<const LinkInput*, std::vector<std::uint32_t>> numbers;

    CoffName nameField(const char* name) {
        if (std::strlen(name) <= 8) return coffShortName(name);
        return coffLongName(strings.add(name));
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
        next += 1 + static_cast<std::uint32_t>(k->aux.size());
    }
    for (KeptSymbol* k : in->kept) {
        m[k->index] = next;
        next += 1 + static_cast<std::uint32_t>(k->aux.size());
        if (!k->function) continue;
        next += 2;  // ".bf"
        for (KeptSymbol* a : k->attached) {
            m[a->index] = next;
            next += 1 + static_cast<std::uint32_t>(a->aux.size());
        }
        next += 2;  // ".ef"
    }
}

CoffAuxEntry renumbered(LdWriter& w, const LinkInput* in, const KeptSymbol* k, CoffAuxEntry a) {
    const std::uint8_t c = k->symbol.storageClass;
    if (c == kClassEndOfStruct) {
        a.setU32(0, w.mapped(in, a.u32At(0)));
    } else if (c == kClassStructTag || c == kClassUnionTag || c == kClassEnumTag || c == kClassBlock) {
        if (a.u32At(12)) a.setU32(12, w.mapped(in, a.u32At(12)));
    } else if (a.u32At(0)) {
        a.setU32(0, w.mapped(in, a.u32At(0)));
    }
    return a;
}

void emit(LdWriter& w, const char* name, std::uint32_t value, std::int16_t section, std::uint16_t type, std::uint8_t cls,
          std::vector<CoffAuxEntry> aux) {
    OutSymbol s;
    s.symbol.name = w.nameField(name);
    s.symbol.value = value;
    s.symbol.sectionNumber = section;
    s.symbol.type = type;
    s.symbol.storageClass = cls;
    s.symbol.auxCount = static_cast<std::uint8_t>(aux.size());
    s.aux = std::move(aux);
    w.count += 1 + static_cast<std::uint32_t>(s.aux.size());
    w.symbols.push_back(std::move(s));
}

std::string keptName(const LinkInput* in, const KeptSymbol* k) {
    if (!coffNameIsLong(k->symbol.name)) {
        const auto* p = reinterpret_cast<const char*>(k->symbol.name.data());
        return std::string(p, strnlen(p, 8));
    }
    if (!in->hasStrings) return "blanksym";
    const auto n = in->strings.nameAt(coffNameOffset(k->symbol.name));
    return n ? std::string(*n) : std::string();
}

void emitDebug(LdWriter& w, const LinkInput* in, const KeptSymbol* k) {
    std::vector<CoffAuxEntry> aux;
    for (const CoffAuxEntry& a : k->aux) aux.push_back(renumbered(w, in, k, a));
    std::int16_t sec = k->symbol.sectionNumber;
    if (sec > 0) sec = w.sectionNumber(k->fragment);
    emit(w, keptName(in, k).c_str(), static_cast<std::uint32_t>(k->value), sec, k->symbol.type, k->symbol.storageClass, aux);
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

void emitModule(LdWriter& w, LinkInput* in) {
    CoffAuxEntry file;
    if (in->moduleName.size() <= 14) {
        std::memcpy(file.bytes.data(), in->moduleName.data(), in->moduleName.size());
    } else {
        file.setU32(4, w.strings.add(in->moduleName));
    }
    emit(w, ".file", 0, kSectionDebug, 0, kClassFile, {file});
    for (KeptSymbol* k : in->debug) emitDebug(w, in, k);
    for (KeptSymbol* k : in->kept) {
        const std::string name = keptName(in, k);
        const std::int16_t sec = k->fragment ? w.sectionNumber(k->fragment) : (k->global ? kSectionAbsoluteSymbol : k->symbol.sectionNumber);
        const std::uint32_t value = static_cast<std::uint32_t>(keptValue(k));
        if (!k->function) {
            std::vector<CoffAuxEntry> aux;
            for (const CoffAuxEntry& a : k->aux) aux.push_back(renumbered(w, in, k, a));
            emit(w, name.c_str(), value, sec, k->symbol.type, k->symbol.storageClass, aux);
            continue;
        }
        const std::uint32_t self = w.mapped(in, k->index);
        std::uint32_t after = self + 2 + 2 + 2;
        for (const KeptSymbol* a : k->attached) after += 1 + static_cast<std::uint32_t>(a->aux.size());
        CoffAuxEntry fa = k->aux.empty() ? CoffAuxEntry{} : k->aux[0];
        const std::uint32_t size = fa.u32At(4);
        fa.setU32(0, fa.u32At(0) ? w.mapped(in, fa.u32At(0)) : 0);
        fa.setU32(8, functionLinePointer(in, k));
        fa.setU32(12, after);
        emit(w, name.c_str(), value, sec, k->symbol.type, k->symbol.storageClass, {fa});
        CoffAuxEntry bf;
        bf.setU16(4, k->firstLine);
        bf.setU32(12, after);
        emit(w, ".bf", value, sec, 0, kClassFunction, {bf});
        for (const KeptSymbol* a : k->attached) emitDebug(w, in, a);
        CoffAuxEntry ef;
        ef.setU16(4, k->lastLine);
        emit(w, ".ef", value + size, sec, 0, kClassFunction, {ef});
    }
}

void writeAll(std::FILE* f, const Bytes& b) {
    if (!b.empty() && std::fwrite(b.data(), 1, b.size(), f) != b.size()) lnkFatal(kFatalOutputWrite);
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
    for (LinkSection* s : w.sections) {
        if (!(s->flags & kSectIsCopy)) continue;
        s->outDataSize = s->firstCopy->outDataSize;
        s->outDataOffset = s->firstCopy->outDataOffset;
    }
    for (LinkSection* s : w.sections) {
        std::uint32_t bytes = 0;
        for (const SectionFragment* f : s->fragments) bytes += f->lineBytes;
        s->outLineOffset = bytes ? at : 0;
        s->outLineCount = bytes / 6;
        at += bytes;
    }
    const std::uint32_t symbolOffset = at;
    w.symbols.reserve(next + w.sections.size());
    for (LinkInput* in : g_lnk->inputs) {
        if (in->kind == kInputObject || in->kind == kInputMember) emitModule(w, in);
    }
    for (LinkSection* s : w.sections) {
        CoffAuxEntry a;
        a.setU32(0, s->length);
        a.setU16(8, static_cast<std::uint16_t>(s->padCount));
        if (s->padCount) a.setU32(10, s->padFirst);
        emit(w, s->name, 0, static_cast<std::int16_t>(s->number), 0, kClassStatic, {a});
    }
    Bytes out;
    out.reserve(symbolOffset + std::size_t{CoffSymbol::kSize} * (next + 2 * w.sections.size()) + w.strings.size());
    CoffFileHeader h;
    h.magic = g_lnk->outHeader.magic;
    h.sectionCount = static_cast<std::uint16_t>(w.sections.size());
    h.timeStamp = g_lnk->timeStamp;
    h.symbolTableOffset = symbolOffset;
    h.symbolCount = w.count;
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
    for (LinkSection* s : w.sections) {
        if (s->flags & kSectIsCopy) continue;
        for (const SectionFragment* f : s->fragments) out.insert(out.end(), f->data.begin(), f->data.end());
    }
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
            out.insert(out.end(), lines.begin(), lines.end());
        }
    }
    for (const OutSymbol& s : w.symbols) {
        encode(s.symbol, out);
        for (const CoffAuxEntry& a : s.aux) encode(a, out);
    }
    encode(w.strings, out);
    std::FILE* f = lnkOpenOutputFile(name);
    writeAll(f, out);
    lnkCloseOutputFile(f);
}

}  // namespace qlink
