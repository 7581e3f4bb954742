/*
 * Builds the object in memory from the assembler's section and symbol lists, then encodes it as a
 * byte stream. Builder::run adds the symbol entries in file order, assigns file offsets once the
 * counts are final, and then fills the fields that depend on indexes or offsets. The results live
 * partly in OmfObject and partly in the shared section, symbol and line records, whose objIndex,
 * fileOffset and image bytes omfEncodeObject reads later. omfEncodeObject must therefore run after
 * a successful omfBuildObject and write its parts in the order that offsets() assumed.
 */
#include "qasm/core/output/objfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "names/arena.h"
#include "qasm/core/output/coffdebug.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/symbols/symbols.h"

namespace {

constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

// The symbol list of the ordinary space, newest first: the sorted copy holds
// every member, and the head is the one no other member links to.
std::vector<SymbolRecord*> symbolList() {
    std::int32_t n = 0;
    SymbolRecord** all = symSortForListing(&n);
    std::unordered_set<const SymbolRecord*> linked;
    for (std::int32_t i = 0; i < n; ++i)
        if (all[i]->listNext) linked.insert(all[i]->listNext);
    std::vector<SymbolRecord*> list;
    // If C links to B and B to A, the linked set is {A, B} and the walk starts at C. An empty
    // table gives an empty list.
    for (std::int32_t i = 0; i < n; ++i)
        if (!linked.count(all[i])) {
            for (SymbolRecord* s = all[i]; s; s = s->listNext) list.push_back(s);
            break;
        }
    return list;
}

// Serves one run only: the fragment-pair counter and the remembered pad section carry over between
// calls and are not reset.
class Builder {
public:
    Builder(const OmfSettings& settings, OmfObject& object) : settings_(settings), o_(object) {}

    bool run() {
        for (SectionRecord* s = g_omf.sections; s; s = s->next) o_.sections.push_back(s);
        // Comes before the checks because it can add line entries, which count towards the limits
        // and the file size.
        for (SectionRecord* s : o_.sections) markFileStarts(s);
        if (!checkCounts()) return false;
        list_ = symbolList();
        // An index of kNoIndex means "no entry yet". looseEntry's condition, omfDebugRemaining and
        // indexOf rely on it, so indexes of an earlier build must not survive.
        for (SymbolRecord* s : list_) s->objIndex = kNoIndex;
        for (SectionRecord* s : o_.sections) {
            if (s->symbol) s->symbol->objIndex = kNoIndex;
            for (SymbolRecord* y = s->symbols; y; y = y->sectionNext) y->objIndex = kNoIndex;
        }
        // Has to be the first entry: line entries that return to the main source refer to index 0.
        fileEntry();
        omfDebugFileLevel(o_);
        for (SectionRecord* s : o_.sections) sectionEntries(s);
        // Catches the global symbols that no section wrote, such as external references, which
        // sectionEntries passes over.
        for (SymbolRecord* s : list_)
            if (s->objIndex == kNoIndex && s->bindingClass == 2) looseEntry(s);
        omfDebugRemaining(o_);
        // The last step that adds symbols; the order of the next three is fixed too. Line entries
        // get their offsets in offsets(), omfDebugFinish copies those offsets, and fillXRefs needs
        // final indexes.
        includeFileEntries();
        offsets();
        omfDebugFinish(o_);
        fillXRefs();
        o_.header.magic = settings_.processorId;
        o_.header.sectionCount = static_cast<std::uint16_t>(o_.sections.size());
        o_.header.timeStamp = settings_.timeStamp;
        o_.header.symbolCount = o_.symbolCount;
        o_.header.optionalHeaderSize = 0;
        // Other bits of the settings' flags are not passed on to the file.
        o_.header.flags = settings_.headerFlags & (coff::kFileLittleEndian | coff::kFileOrvoNCode);
        return true;
    }

private:
    // Runs check these as the statements make them (object/section.h); this
    // is the check over the final lists.
    bool checkCounts() {
        // The counts are narrowed to 16-bit fields further on, and that narrowing relies on these
        // limits.
        const std::uint32_t most = g_omfLimits.perSection;
        bool ok = true;
        if (o_.sections.size() > g_omfLimits.sections) {
            asmError(kErrText, "Too many sections for the object file");
            ok = false;
        }
        std::uint64_t pairs = 0;
        for (SectionRecord* s : o_.sections) {
            std::uint32_t fragments = 0;
            for (Fragment* f = s->fragments; f; f = f->next) ++fragments;
            pairs += fragments;
            // Reports the first limit a section exceeds, in this order, so a section gets one
            // message at most; the loop goes on so that other sections are reported too.
            const char* what = s->relocationCount > most ? "relocation entries"
                               : s->lineCount > most         ? "line-number entries"
                               : fragments > most            ? "fragments"
                                                             : nullptr;
            if (what) {
                asmError(kErrText, std::string("Too many ") + what + " in section '" + s->name + "'");
                ok = false;
            }
        }
        (void)pairs;
        // The size is checked only when the counts are in order.
        return ok && checkSize();
    }

    // Sizes and file offsets are 32-bit fields: the headers, the section
    // data and the relocation and line-number entries must fit below 4 GB
    // (the symbol and string tables, made from the source's own names, are
    // small beside them).
    bool checkSize() {
        std::uint64_t total = coff::CoffFileHeader::kSize + coff::CoffSectionHeader::kSize * o_.sections.size();
        for (const SectionRecord* s : o_.sections) {
            // Computed in 64 bits: 0x80000000 units of 2 bytes make 0x100000000, which would wrap
            // to 0 in 32. The 32-bit products and sums in sectionEntries and offsets() depend on
            // this check.
            const std::uint64_t bytes = static_cast<std::uint64_t>(s->size) * s->unitWidth;
            total += bytes + static_cast<std::uint64_t>(s->relocationCount) * coff::CoffRelocation::kSize +
                     static_cast<std::uint64_t>(s->lineCount) * coff::CoffLineNumber::kSize;
            // Tested after each section, so the message names the one that crossed the limit.
            if (bytes > 0xFFFFFFFFu || total > 0xFFFFFFFFu) {
                asmError(kErrText, std::string("Too much data for the object file in section '") + s->name + "'");
                return false;
            }
        }
        return true;
    }

    coff::CoffName nameOf(const std::string& name) { return omfSymbolName(o_, name); }

    std::uint32_t add(OmfSymbolEntry e) { return omfAddSymbol(o_, std::move(e)); }

    // Accepts both separators: "src/a.asm" gives "a.asm", and a path without a separator is
    // returned whole.
    static std::string baseNameOf(const std::string& path) {
        const std::size_t slash = path.find_last_of("/\\");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // Where the lines of a section pass from one source file to another, a
    // start entry (line 0) names the ".file" entry of the file whose lines
    // follow: the main source's (index 0) or an include file's, whose entries
    // close the symbol table. A source without code from include files keeps
    // the entries it always had.
    void markFileStarts(SectionRecord* s) {
        // Null stands for the main source. Lines of main, include, include, main therefore get two
        // start entries, one before the first include line and one before the return.
        const char* current = nullptr;
        for (LineNumberEntry* e = s->lines; e; e = e->next) {
            if (e->line == 0) {
                // A function's start, or the leading entry, returns to the main source.
                current = e->fileStart ? e->file : nullptr;
                continue;
            }
            if (e->file == current) continue;
            // The start entry goes in front of `e` (the list links forward
            // only): `e` becomes it, and a copy behind it keeps the line.
            auto* start = static_cast<LineNumberEntry*>(allocateZero(sizeof(LineNumberEntry), 0));
            *start = *e;
            // The copy gets the start entry's values and the swaps below then exchange them, so
            // `e` ends as the start entry and the copy as the original line. Pointers held to `e`
            // now reach the start entry.
            start->line = 0;
            start->address = 0;
            start->function = nullptr;
            start->fileStart = true;
            e->next = start;
            std::swap(e->line, start->line);
            std::swap(e->address, start->address);
            std::swap(e->fileStart, start->fileStart);
            // The tail must follow the copy, or entries appended later would cut it off.
            if (s->linesTail == e) s->linesTail = start;
            // offsets() and the section header use the count while the encoder walks the list, so
            // the two must grow together.
            ++s->lineCount;
            current = start->file;
            // Continues from the copy, so that the line just moved is not examined again.
            e = start;
        }
    }

    // An include file beside the main source is named as the main source
    // is, by its name; one found elsewhere (an include path) by its absolute
    // path, so that the debugger finds it there.
    std::string includeName(const std::string& path) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Normalizing makes spellings comparable: with the main source in /p, "inc/../b.inc"
        // becomes /p/b.inc and is named "b.inc", while /p/inc/b.inc keeps its full path. It works
        // on the text alone and does not resolve symbolic links.
        const fs::path file = fs::absolute(fs::path(path), ec).lexically_normal();
        const fs::path main = fs::absolute(fs::path(settings_.sourcePath), ec).lexically_normal();
        if (ec || file.parent_path() == main.parent_path()) return baseNameOf(path);
        return file.string();
    }

    void includeFileEntries() {
        // Files are told apart by pointer and kept in order of first use, which gives each pointer
        // one entry.
        std::vector<const char*> files;
        for (SectionRecord* s : o_.sections)
            for (LineNumberEntry* e = s->lines; e; e = e->next)
                if (e->fileStart && e->file && std::find(files.begin(), files.end(), e->file) == files.end())
                    files.push_back(e->file);
        std::vector<std::uint32_t> indexes;
        for (const char* f : files) indexes.push_back(fileEntry(includeName(f)));
        // A start entry without a file is skipped and keeps address 0, the index of the main
        // source's entry.
        for (SectionRecord* s : o_.sections)
            for (LineNumberEntry* e = s->lines; e; e = e->next)
                if (e->fileStart && e->file)
                    e->address = indexes[static_cast<std::size_t>(std::find(files.begin(), files.end(), e->file) - files.begin())];
    }

    std::uint32_t fileEntry() { return fileEntry(omfDebugFileName(baseNameOf(settings_.sourcePath))); }

    std::uint32_t fileEntry(const std::string& base) {
        OmfSymbolEntry e;
        e.name = ".file";
        e.symbol.name = coff::coffShortName(e.name);
        e.symbol.sectionNumber = coff::kSectionDebug;
        e.symbol.storageClass = coff::kClassFile;
        coff::CoffAuxEntry aux;
        // Up to 14 bytes fit in the auxiliary entry, with no terminator at full length.
        // "main_module.asm" has 15, so it goes to the string table and its offset is stored at
        // byte 4.
        if (base.size() <= 14) {
            std::memcpy(aux.bytes.data(), base.data(), base.size());
        } else {
            aux.setU32(4, o_.strings.add(base));
        }
        e.aux.push_back(aux);
        return add(std::move(e));
    }

    // Values in an absolute section are final; others count from the origin, as addresses in the
    // debug entries do.
    std::uint32_t valueIn(const SymbolRecord* y, const SectionRecord* s) {
        const std::uint32_t v = static_cast<std::uint32_t>(y->value.i);
        return s->kind == kSectionAbsolute ? v : v + s->origin;
    }

    void symbolEntry(SymbolRecord* y, std::uint8_t storageClass) {
        OmfSymbolEntry e;
        e.name = y->name;
        e.symbol.name = nameOf(e.name);
        const SectionRecord* s = y->section;
        // Tested before the section, so an undefined symbol has value 0 even if it carries a
        // section pointer.
        if (y->kind == kKindExternal || y->kind == kKindUndefined) {
            e.symbol.value = 0;
            e.symbol.sectionNumber = coff::kSectionUndefined;
        } else if (s && s->number > 0) {
            e.symbol.value = valueIn(y, s);
            e.symbol.sectionNumber = static_cast<std::int16_t>(s->number);
        } else {
            e.symbol.value = static_cast<std::uint32_t>(y->value.i);
            e.symbol.sectionNumber = coff::kSectionAbsoluteSymbol;
        }
        e.symbol.type = y->debugType;
        e.symbol.storageClass = storageClass;
        // Must come before add(): it takes the current table size as this entry's position, and it
        // may append the auxiliary entry that add() counts.
        omfDebugDescribe(o_, y, e);
        y->objIndex = add(std::move(e));
        // Needs the index set just above, and puts a function's entries directly behind its
        // symbol.
        omfDebugAfterSymbol(o_, y);
    }

    void sectionEntries(SectionRecord* s) {
        std::uint16_t fragments = 0;
        for (Fragment* f = s->fragments; f; f = f->next) ++fragments;
        SectionRecord* pad = padSection();
        // Pairs are numbered across all sections. Sections with 2 and then 3 fragments start at
        // pairs 0 and 2, and pair 3 lies at byte 24 of the pad image.
        std::uint32_t first = fragments ? pair_ : 0;
        for (Fragment* f = s->fragments; f; f = f->next) {
            if (pad && pad->image && (pair_ + 1) * 8 <= static_cast<std::uint64_t>(pad->size) * pad->unitWidth) {
                std::uint8_t* p = pad->image + pair_ * 8;
                for (int i = 0; i < 4; ++i) {
                    // Start, then length, least significant byte first whatever the target's byte
                    // order.
                    p[i] = static_cast<std::uint8_t>(f->start >> (8 * i));
                    p[4 + i] = static_cast<std::uint8_t>(f->length >> (8 * i));
                }
            }
            // Advances even when the pad section has no room, so the numbering stays in step with
            // the fragments.
            ++pair_;
        }
        OmfSymbolEntry e;
        e.name = s->name;
        e.symbol.name = nameOf(e.name);
        e.symbol.value = s->origin;
        e.symbol.sectionNumber = static_cast<std::int16_t>(s->number);
        e.symbol.storageClass = coff::kClassStatic;
        e.aux.push_back(coff::coffSectionAux(s->size, static_cast<std::uint16_t>(s->relocationCount),
                                             static_cast<std::uint16_t>(s->lineCount), fragments, first));
        coff::CoffSectionHeader h;
        h.name = e.symbol.name;
        h.physicalAddress = s->physicalAddress;
        h.virtualAddress = s->virtualAddress;
        h.size = s->size * s->unitWidth;
        // Relocations of a section without a space class are not written, so its header says 0;
        // offsets() and the encoder depend on the same condition.
        h.relocationCount = static_cast<std::uint16_t>(s->spaceClass ? s->relocationCount : 0);
        h.lineNumberCount = static_cast<std::uint16_t>(s->lineCount);
        // The class starts at bit 8 and the alignment exponent at bit 24: class 2 with exponent 3
        // contributes 0x03000200. The cast through 8 bits keeps a negative exponent from being
        // sign-extended.
        h.flags = static_cast<std::uint32_t>(s->spaceClass) << 8;
        if (s->kind == kSectionAbsolute) h.flags |= coff::kSectionAbsolute;
        if (s->flags & kSectAligned)
            h.flags |= coff::kSectionAligned | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s->alignExponent)) << 24);
        if (s->flags & kSectFrame) h.flags |= coff::kSectionFrame;
        // Headers are pushed in section order, so sectionHeaders[i] belongs to sections[i];
        // offsets() and the encoder index both with one `i`.
        o_.sectionHeaders.push_back(h);
        const std::uint32_t index = add(std::move(e));
        if (s->symbol) s->symbol->objIndex = index;

        // Locals with debug information come first and globals second, all behind the section's
        // own entry.
        for (SymbolRecord* y = s->symbols; y; y = y->sectionNext)
            if (y->hasDebug && y->bindingClass != 2 && y->kind != kKindExternal) symbolEntry(y, coff::kClassStatic);
        for (SymbolRecord* y = s->symbols; y; y = y->sectionNext)
            if (y->bindingClass == 2 && y->kind != kKindExternal) symbolEntry(y, coff::kClassExternal);
    }

    void looseEntry(SymbolRecord* y) { symbolEntry(y, coff::kClassExternal); }

    // Looked up once: every section's entry asks for it.
    SectionRecord* padSection() {
        if (!padSearched_) {
            // Set before the search, so that a missing pad section is also looked for just once.
            padSearched_ = true;
            for (SectionRecord* s : o_.sections)
                if (s->kind == kSectionBookkeeping && std::strcmp(s->name, "$Pad") == 0) {
                    pad_ = s;
                    break;
                }
        }
        return pad_;
    }
    SectionRecord* pad_ = nullptr;
    bool padSearched_ = false;

    // A missing entry is a fatal internal error here, rather than kNoIndex reaching the file as a
    // symbol index.
    std::uint32_t indexOf(const SymbolRecord* y) {
        if (!y || y->objIndex == kNoIndex) yyfatali(kFatalInternalAt, "qasmomf", __LINE__);
        return y->objIndex;
    }

    void offsets() {
        // Lays out headers, data of all sections, relocations, line numbers and symbols. If the
        // headers end at 200 and the sections hold 100, 0 and 60 bytes, data stands at 200 and 300
        // and relocations begin at 360; the empty section keeps its initial offset.
        std::uint32_t at = static_cast<std::uint32_t>(coff::CoffFileHeader::kSize + coff::CoffSectionHeader::kSize * o_.sections.size());
        for (std::size_t i = 0; i < o_.sections.size(); ++i) {
            const std::uint32_t bytes = o_.sectionHeaders[i].size;
            if (bytes) {
                o_.sectionHeaders[i].dataOffset = at;
                at += bytes;
            }
        }
        for (std::size_t i = 0; i < o_.sections.size(); ++i) {
            const std::uint32_t n = o_.sectionHeaders[i].relocationCount;
            if (n) {
                o_.sectionHeaders[i].relocationOffset = at;
                at += n * static_cast<std::uint32_t>(coff::CoffRelocation::kSize);
            }
        }
        for (std::size_t i = 0; i < o_.sections.size(); ++i) {
            SectionRecord* s = o_.sections[i];
            if (!s->lineCount) continue;
            o_.sectionHeaders[i].lineNumberOffset = at;
            for (LineNumberEntry* e = s->lines; e; e = e->next) {
                // omfDebugFinish looks up a function's first line through this offset.
                e->fileOffset = at;
                at += static_cast<std::uint32_t>(coff::CoffLineNumber::kSize);
            }
        }
        o_.header.symbolTableOffset = at;
        // Every referenced symbol must have an entry.
        for (SectionRecord* s : o_.sections) {
            // Done for the check alone; the encoder then reads objIndex directly. Operation 5 has
            // no symbol to check, since its value is written in the index field.
            if (s->spaceClass)
                for (RelocationEntry* r = s->relocations; r; r = r->next)
                    if (r->operation != 5) indexOf(r->symbol);
            for (LineNumberEntry* e = s->lines; e; e = e->next)
                if (e->function) indexOf(e->function);
        }
    }

    void fillXRefs() {
        SectionRecord* x = nullptr;
        for (SectionRecord* s : o_.sections)
            if (s->kind == kSectionBookkeeping && std::strcmp(s->name, "$XRef") == 0) x = s;
        if (!x || !x->image) return;
        // Each pair takes 8 bytes and a partial one is not written: 20 bytes have room for 2.
        const std::uint64_t room = static_cast<std::uint64_t>(x->size) * x->unitWidth / 8;
        std::uint64_t n = 0;
        for (XRefPair* p = g_omf.xrefs; p && n < room; p = p->next, ++n) {
            const std::uint32_t a = indexOf(p->sectionSymbol), b = indexOf(p->symbol);
            // The section image itself is patched, so this must happen before the encoder passes
            // the image on.
            std::uint8_t* q = x->image + n * 8;
            for (int i = 0; i < 4; ++i) {
                q[i] = static_cast<std::uint8_t>(a >> (8 * i));
                q[4 + i] = static_cast<std::uint8_t>(b >> (8 * i));
            }
        }
    }

    const OmfSettings& settings_;
    OmfObject& o_;
    std::vector<SymbolRecord*> list_;
    std::uint32_t pair_ = 0;
};

}  // namespace

std::uint32_t omfAddSymbol(OmfObject& o, OmfSymbolEntry e) {
    const std::uint32_t index = o.symbolCount;
    e.symbol.auxCount = static_cast<std::uint8_t>(e.aux.size());
    // Auxiliary entries take indexes too. A first entry with one auxiliary entry gets index 0 and
    // the next gets 2, though its position in the vector is 1.
    o.symbolCount += 1 + static_cast<std::uint32_t>(e.aux.size());
    o.symbols.push_back(std::move(e));
    return index;
}

coff::CoffName omfSymbolName(OmfObject& o, const std::string& name) {
    // Eight bytes fit in the name field itself; a longer name is stored as its offset in the
    // string table.
    if (name.size() <= 8) return coff::coffShortName(name);
    return coff::coffLongName(o.strings.add(name));
}

bool omfBuildObject(const OmfSettings& settings, OmfObject& object) { return Builder(settings, object).run(); }

void omfEncodeObject(const OmfObject& o, const OmfPut& put) {
    coff::Bytes out;
    const auto flush = [&] {
        if (!out.empty()) put(out.data(), out.size());
        out.clear();
    };
    coff::encode(o.header, out);
    for (const auto& h : o.sectionHeaders) coff::encode(h, out);
    // Images go straight to `put`, so the buffered headers must leave first to keep the file in
    // order.
    flush();
    static const std::uint8_t kZeros[65536] = {};
    for (std::size_t i = 0; i < o.sections.size(); ++i) {
        const SectionRecord* s = o.sections[i];
        const std::uint32_t bytes = o.sectionHeaders[i].size;
        if (s->image) {
            if (bytes) put(s->image, bytes);
            continue;
        }
        // A section without an image still takes its full size, or later offsets would be wrong.
        // 150000 bytes go out as 65536, 65536 and 18928 zeros.
        for (std::uint32_t done = 0; done < bytes;) {
            const std::uint32_t n = std::min<std::uint32_t>(bytes - done, sizeof kZeros);
            put(kZeros, n);
            done += n;
        }
    }
    for (const SectionRecord* s : o.sections) {
        if (!s->spaceClass) continue;
        for (const RelocationEntry* r = s->relocations; r; r = r->next) {
            coff::CoffRelocation c;
            c.address = r->address;
            c.symbolIndex = r->operation == 5 ? r->value : r->symbol->objIndex;
            c.operation = r->operation;
            c.widthField = r->widthMinus1 & 0x1F;
            coff::encode(c, out);
        }
    }
    for (const SectionRecord* s : o.sections)
        for (const LineNumberEntry* e = s->lines; e; e = e->next) {
            coff::CoffLineNumber c;
            // A function's start entry carries its symbol index; other entries carry their
            // address, which for a file start is the index of a `.file` entry.
            c.addressOrIndex = e->function ? e->function->objIndex : e->address;
            c.line = static_cast<std::uint16_t>(e->line);
            coff::encode(c, out);
        }
    for (const auto& e : o.symbols) {
        coff::encode(e.symbol, out);
        for (const auto& a : e.aux) coff::encode(a, out);
    }
    // Written last, directly behind the symbols, after every long name has been added.
    coff::encode(o.strings, out);
    flush();
}
