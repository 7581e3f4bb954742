/*
 * Reads a COFF absolute file into linked lists of sections, modules, functions, tags and symbols,
 * and cuts the loadable sections into chunks for download. The calls build on each other: Open or
 * OpenBytes, ReadHeader, ReadStringTable, ReadSections, ReadSymbols, with BuildDownloadChain after
 * the symbols because they supply the piece tables. File access goes through Bytes, which checks
 * the bounds. The nodes come from the shared pools, so a step that fails returns null or false and
 * frees nothing itself. Names are interned, which lets them be compared by pointer.
 */
#include "ide/debug/coff_debug_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/regular_file.h"

namespace nwb {

namespace {

constexpr std::size_t kSymbolSize = coff::CoffSymbol::kSize;
constexpr std::size_t kAuxSize = coff::CoffAuxEntry::kSize;
constexpr std::size_t kLineSize = coff::CoffLineNumber::kSize;
constexpr std::size_t kSectionSize = coff::CoffSectionHeader::kSize;
constexpr std::size_t kMaxStringName = 132;
// A file name held directly in the auxiliary entry may fill these bytes without a terminating
// zero.
constexpr std::size_t kFileNameInline = 14;
// A section with this flag may repeat another section's file bytes at a second address;
// ReadSections pairs the two.
constexpr uint32_t kAliasFlag = 0x2;
constexpr uint32_t kAbsoluteFlag = coff::kSectionAbsolute;
constexpr uint8_t kOtherClass = 128;
// The largest absolute file read for its debug information and download.
constexpr uint64_t kMaxAbsoluteFileBytes = 256ull << 20;

// The class is the second byte of the flags, and only a single one of its six low bits counts as a
// class. Flags 0x0220 give 2, while 0x0320 give 3, two bits at once, and so kOtherClass.
uint8_t classOf(uint32_t flags) {
    const uint8_t c = static_cast<uint8_t>(flags >> 8);
    switch (c) {
        case 1: case 2: case 4: case 8: case 16: case 32: return c;
        default: return kOtherClass;
    }
}

// Walks the whole list on each call, for lists whose tail the caller does not keep. The item's own
// next must be null, or its followers come along.
template <class T>
void append(T*& head, T* item) {
    T** at = &head;
    while (*at) at = &(*at)->next;
    *at = item;
}

}  // namespace

// Bits 4 and 5 hold the outermost derivation, where 2 is a function. Type 0x24 gives 2 and passes;
// 0x14 gives 1, a pointer, and does not.
bool IsFunctionType(uint16_t type) { return ((type >> 4) & 3) == 2; }

NrCoff::NrCoff(DebugPools& pools, NrCoffStringTable& strings, GlobalSymbolTable& globals)
    : pools_(pools), strings_(strings), globals_(globals) {}

NrCoff::~NrCoff() = default;

void NrCoff::SetAcceptedMagics(const std::vector<uint16_t>& magics) { magics_ = magics; }

bool NrCoff::Open(const std::string& path) {
    // Closing first means that a failed open leaves no earlier file readable.
    Close();
    // Only a regular file, and within a bound: a FIFO or device named as the program would hold
    // the caller (the user-interface thread) or grow without end.
    std::string bytes;
    if (platform::ReadRegularFile(path, bytes, kMaxAbsoluteFileBytes) != platform::InputError::None) return false;
    file_.assign(bytes.begin(), bytes.end());
    path_ = path;
    const std::filesystem::path p(path);
    // Made absolute now, so that a later change of the current folder does not move the place
    // where sources are looked for.
    folder_ = std::filesystem::absolute(p).parent_path().string();
    open_ = true;
    return true;
}

bool NrCoff::OpenBytes(std::vector<uint8_t> bytes, const std::string& path) {
    Close();
    file_ = std::move(bytes);
    path_ = path;
    folder_ = std::filesystem::absolute(std::filesystem::path(path)).parent_path().string();
    open_ = true;
    return true;
}

void NrCoff::Close() {
    file_.clear();
    file_.shrink_to_fit();
    // The string table is a view into file_ and must go with it. Section data was copied to the
    // pools and does not depend on file_.
    stringBytes_ = nullptr;
    stringCount_ = 0;
    open_ = false;
}

bool NrCoff::Bytes(uint64_t offset, uint64_t length, const uint8_t*& out) const {
    // The length is compared with what remains after the offset, so no sum can wrap. With 100
    // bytes, offset 90 and length 20, 20 exceeds the remaining 10 and the read is refused.
    if (!open_ || offset > file_.size() || length > file_.size() - offset) return false;
    out = file_.data() + offset;
    return true;
}

bool NrCoff::ReadHeader() {
    const uint8_t* p = nullptr;
    headerRead_ = false;
    if (!Bytes(0, coff::CoffFileHeader::kSize, p)) return false;
    coff::decode(coff::ByteSpan(p, coff::CoffFileHeader::kSize), header_);
    // Says only that the header was decoded. The result also needs a magic from SetAcceptedMagics,
    // so with an empty list it is false for every file.
    headerRead_ = true;
    return std::find(magics_.begin(), magics_.end(), header_.magic) != magics_.end();
}

bool NrCoff::ReadStringTable() {
    stringBytes_ = nullptr;
    stringCount_ = 0;
    if (!headerRead_) return false;
    const uint64_t at = header_.symbolTableOffset + uint64_t{kSymbolSize} * header_.symbolCount;
    // The string table follows the last symbol directly; a file that ends there simply has none,
    // which is no error.
    if (at == file_.size()) return true;
    const uint8_t* p = nullptr;
    if (!Bytes(at, 4, p)) return false;
    const uint32_t size = coff::getLe32(p);
    // The size counts its own four bytes, so 4 or less means no strings. A size of 20 leaves 16
    // bytes, and stringBytes_ starts behind the size word.
    if (size <= 4) return true;
    if (!Bytes(at + 4, size - 4, p)) return false;
    stringBytes_ = p;
    stringCount_ = size - 4;
    return true;
}

// Offsets count from the table's size word, so the first string has offset 4 and offset 10 is byte
// 6 of stringBytes_. Without a table the blank name stands in and reading goes on; an offset
// outside the table gives null, which the callers treat as failure.
const char* NrCoff::StringAt(uint32_t offset) {
    if (!stringBytes_) return strings_.Intern(kBlankSymbolName);
    if (offset < 4 || offset - 4 >= stringCount_) return nullptr;
    const char* s = reinterpret_cast<const char*>(stringBytes_) + (offset - 4);
    // A string without a terminator ends at the table's end or at kMaxStringName, whichever comes
    // first.
    const std::size_t room = std::min<std::size_t>(stringCount_ - (offset - 4), kMaxStringName);
    return strings_.Intern(s, strnlen(s, room));
}

const char* NrCoff::NameOf(const coff::CoffName& name) {
    if (coff::coffNameIsLong(name)) return StringAt(coff::coffNameOffset(name));
    // A short name may use all eight bytes, so the ninth stays zero to end it. A byte outside the
    // printable range becomes zero too and cuts the name there.
    char text[9] = {};
    for (int i = 0; i < 8; ++i) text[i] = name[i] < 32 || name[i] > 126 ? '\0' : static_cast<char>(name[i]);
    return strings_.Intern(text);
}

bool NrCoff::SymbolAt(uint32_t index, RawSymbol& out) const {
    if (!headerRead_ || index >= header_.symbolCount) return false;
    const uint8_t* p = nullptr;
    if (!Bytes(header_.symbolTableOffset + uint64_t{kSymbolSize} * index, kSymbolSize, p)) return false;
    coff::decode(coff::ByteSpan(p, kSymbolSize), out.symbol);
    out.aux = nullptr;
    if (out.symbol.auxCount > 0) {
        // The auxiliary entries occupy symbol slots and must fit in the table. With 10 symbols,
        // index 7 with two of them reaches slot 9 and passes; index 8 would need slot 10 and
        // fails.
        if (uint64_t{index} + out.symbol.auxCount >= header_.symbolCount) return false;
        // Only the first auxiliary entry is handed out; callers step over the rest with 1 +
        // auxCount.
        if (!Bytes(header_.symbolTableOffset + uint64_t{kSymbolSize} * (index + 1), kAuxSize, out.aux)) return false;
    }
    return true;
}

// Compares pointers, not text: the name must come from the same string table's Intern.
DebugSection* NrCoff::SectionNamed(const char* name) const {
    for (DebugSection* s = sections_; s; s = s->next)
        if (s->name == name) return s;
    return nullptr;
}

DebugSection* NrCoff::SectionByNumber(int number) const {
    for (DebugSection* s = sections_; s; s = s->next)
        if (s->number == number) return s;
    return nullptr;
}

// The distance from a section to its twin, added to addresses in the section to get the twin's. A
// section at 0x1000 with its twin at 0x8000 gives 0x7000; a twin lower down gives a negative
// value, and a section that is its own twin gives 0.
int32_t NrCoff::AliasDelta(const DebugSection* s) const {
    return s && s->twin && s->twin != s ? static_cast<int32_t>(s->twin->address - s->address) : 0;
}

DebugSection* NrCoff::ReadSections() {
    sections_ = nullptr;
    if (!headerRead_) return nullptr;
    DebugSection* list = nullptr;
    DebugSection** tail = &list;
    for (uint32_t i = 0; i < header_.sectionCount; ++i) {
        const uint8_t* p = nullptr;
        // The section headers start behind the file header and the optional header, whose size
        // varies from file to file.
        if (!Bytes(coff::CoffFileHeader::kSize + uint64_t{header_.optionalHeaderSize} + uint64_t{kSectionSize} * i,
                   kSectionSize, p))
            return nullptr;
        coff::CoffSectionHeader h;
        coff::decode(coff::ByteSpan(p, kSectionSize), h);
        auto* s = pools_.New<DebugSection>();
        if (!s) return nullptr;
        s->name = NameOf(h.name);
        if (!s->name) return nullptr;
        s->spaceClass = classOf(h.flags);
        s->address = h.virtualAddress;
        s->dataOffset = h.dataOffset;
        s->flags = h.flags;
        s->number = static_cast<int>(i + 1);
        s->lineCount = h.lineNumberCount;
        s->lineOffset = h.lineNumberOffset;
        s->size = h.size;
        // Its own twin until the pairing below finds another, which makes AliasDelta 0.
        s->twin = s;
        // A section without lines (a register work area, say) answers its
        // own bounds; the line tables set the code range of the others.
        s->codeStart = h.virtualAddress;
        s->codeEnd = h.virtualAddress + h.size;
        if (h.size != 0) {
            const uint8_t* data = nullptr;
            if (!Bytes(h.dataOffset, h.size, data)) return nullptr;
            // A copy in the pool, so that the section and the download chunks outlive the file's
            // bytes.
            s->data = static_cast<uint8_t*>(pools_.Allocate(h.size, DebugPools::kReaderArena));
            if (!s->data) return nullptr;
            std::memcpy(s->data, data, h.size);
        }
        if (h.lineNumberCount != 0) {
            const uint8_t* lines = nullptr;
            if (!Bytes(h.lineNumberOffset, uint64_t{kLineSize} * h.lineNumberCount, lines)) return nullptr;
            for (uint32_t k = 0; k < h.lineNumberCount; ++k) {
                const uint8_t* e = lines + kLineSize * k;
                // A line number of 0 marks a function's start: the entry's first word is then a
                // symbol index instead of an address. Other entries carry no name and are passed
                // over.
                if (coff::getLe16(e + 4) != 0) continue;
                RawSymbol sym;
                if (!SymbolAt(coff::getLe32(e), sym)) return nullptr;
                if (sym.symbol.storageClass == coff::kClassFile) continue;
                auto* n = pools_.New<NameNode>();
                if (!n) return nullptr;
                n->name = NameOf(sym.symbol.name);
                if (!n->name) return nullptr;
                n->next = s->functionNames;
                s->functionNames = n;
            }
        }
        *tail = s;
        tail = &s->next;
    }
    for (DebugSection* s = list; s; s = s->next) {
        // Two sections with the same data offset share their bytes in the file. Offset 0 means no
        // data at all, so equal zeros must not make a pair. The search needs the complete list, as
        // the twin may come later.
        if (!(s->flags & kAliasFlag) || s->dataOffset == 0) continue;
        for (DebugSection* o = list; o; o = o->next)
            if (o != s && o->dataOffset == s->dataOffset) {
                s->twin = o;
                break;
            }
    }
    sections_ = list;
    // ReadSymbols needs these distances by function name. For a name listed in several sections,
    // the first section in file order wins.
    functionDeltas_.clear();
    for (DebugSection* s = list; s; s = s->next)
        for (NameNode* n = s->functionNames; n; n = n->next) functionDeltas_.try_emplace(n->name, AliasDelta(s));
    return list;
}

int32_t NrCoff::FunctionDelta(const char* name) const {
    const auto it = functionDeltas_.find(name);
    return it == functionDeltas_.end() ? 0 : it->second;
}

DebugSymbol* NrCoff::MakeSymbol(uint32_t index, const RawSymbol& raw) {
    auto* d = pools_.New<DebugSymbol>();
    if (!d) return nullptr;
    d->name = NameOf(raw.symbol.name);
    if (!d->name) return nullptr;
    d->value = static_cast<int32_t>(raw.symbol.value);
    d->index = index;
    d->storageClass = raw.symbol.storageClass;
    d->type = raw.symbol.type;
    d->sectionNumber = raw.symbol.sectionNumber;
    if (raw.aux) {
        // The auxiliary entry is read in one fixed layout for every storage class: tag index at 0,
        // size at 4, four dimensions from 8 and a last word at 16. Whether a field means anything
        // depends on the symbol's class.
        d->tagIndex = coff::getLe32(raw.aux);
        d->size = coff::getLe32(raw.aux + 4);
        for (int k = 0; k < 4; ++k) d->dims[k] = coff::getLe16(raw.aux + 8 + 2 * k);
        d->spaceWord = coff::getLe16(raw.aux + 16);
    }
    // Moves the value from an alias section to its twin. Numbers below 1 name no real section, so
    // those values stay as they are.
    if (raw.symbol.sectionNumber >= 1) d->value += AliasDelta(SectionByNumber(raw.symbol.sectionNumber));
    return d;
}

// Reads the tag at index and its members, and leaves index behind the end-of-structure symbol, so
// the caller must not advance it again. Symbols of other classes in between are skipped, and the
// end of the symbol table also closes the tag.
bool NrCoff::ReadTag(uint32_t& index, DebugTag*& out) {
    RawSymbol raw;
    if (!SymbolAt(index, raw)) return false;
    auto* tag = pools_.New<DebugTag>();
    if (!tag) return false;
    tag->index = index;
    tag->type = raw.symbol.type;
    tag->storageClass = raw.symbol.storageClass;
    tag->name = NameOf(raw.symbol.name);
    if (!tag->name) return false;
    if (raw.aux) tag->size = coff::getLe32(raw.aux + 4);
    index += 1 + raw.symbol.auxCount;
    DebugSymbol** tail = &tag->members;
    while (index < header_.symbolCount) {
        if (!SymbolAt(index, raw)) return false;
        const uint32_t here = index;
        index += 1 + raw.symbol.auxCount;
        const uint8_t c = raw.symbol.storageClass;
        if (c == coff::kClassEndOfStruct) break;
        if (c == coff::kClassMember || c == coff::kClassUnionMember || c == coff::kClassEnumMember) {
            DebugSymbol* m = MakeSymbol(here, raw);
            if (!m) return false;
            *tail = m;
            tail = &m->next;
        }
    }
    out = tag;
    return true;
}

// Entered at the function-class symbol that opens a body, with pending_ holding the function
// symbol read before it. It consumes the symbols up to and including the closing one and leaves
// index behind that.
bool NrCoff::ReadFunction(uint32_t& index, DebugModule* module) {
    RawSymbol raw;
    if (!SymbolAt(index, raw)) return false;
    auto* f = pools_.New<DebugFunction>();
    if (!f) return false;
    f->name = pending_.name;
    f->storageClass = pending_.storageClass;
    const int32_t delta = FunctionDelta(f->name);
    // pending_ keeps the value as the file has it, so the alias distance is added exactly once.
    // Value 0x100, size 0x40 and distance 0 give start 0x100 and end 0x140, the first address
    // behind the function.
    f->start = pending_.value + static_cast<uint32_t>(delta);
    f->end = f->start + pending_.size;
    f->firstIndex = pending_.index;
    f->endIndex = header_.symbolCount;
    // Used up here: another function-class symbol without a new function symbol before it is
    // skipped by ReadSymbols.
    pending_.set = false;

    const char* bb = strings_.Intern(".bb");
    DebugSymbol** params = &f->params;
    DebugSymbol** statics = &f->statics;
    DebugTag** tags = &f->tags;
    DebugBlock** blocks = &f->blocks;
    std::vector<DebugBlock*> open;
    index += 1 + raw.symbol.auxCount;
    while (index < header_.symbolCount) {
        if (!SymbolAt(index, raw)) return false;
        const uint32_t here = index;
        const uint8_t c = raw.symbol.storageClass;
        if (c == coff::kClassFunction) {
            index += 1 + raw.symbol.auxCount;
            // With the closing symbol at 40 this gives 42, behind the symbol and one auxiliary
            // entry. Without a closing symbol the symbol count set above stands.
            f->endIndex = here + 2;
            break;
        }
        if (c == coff::kClassStructTag || c == coff::kClassUnionTag || c == coff::kClassEnumTag) {
            DebugTag* t = nullptr;
            if (!ReadTag(index, t)) return false;
            *tags = t;
            tags = &t->next;
            continue;
        }
        index += 1 + raw.symbol.auxCount;
        if (c == coff::kClassBlock) {
            // Both names are interned, so the pointers can be compared. Any other block symbol
            // closes the innermost open block.
            if (NameOf(raw.symbol.name) == bb) {
                auto* b = pools_.New<DebugBlock>();
                if (!b) return false;
                b->start = raw.symbol.value + static_cast<uint32_t>(delta);
                // The number of blocks still open: 0 for an outermost block, 1 for one inside it.
                // The list itself is flat, in the order of opening.
                b->depth = static_cast<int>(open.size());
                *blocks = b;
                blocks = &b->next;
                open.push_back(b);
            } else if (!open.empty()) {
                open.back()->end = raw.symbol.value + static_cast<uint32_t>(delta);
                open.pop_back();
            }
            continue;
        }
        if (c != coff::kClassAutomatic && c != coff::kClassRegister && c != coff::kClassArgument &&
            c != coff::kClassStatic)
            continue;
        DebugSymbol* d = MakeSymbol(here, raw);
        if (!d) return false;
        // Statics belong to the innermost open block, or to the function when none is open.
        // Arguments join params wherever they appear, and so do automatic and register variables
        // outside a block; inside one they are the block's locals.
        if (c == coff::kClassStatic) {
            if (open.empty()) {
                *statics = d;
                statics = &d->next;
            } else {
                append(open.back()->statics, d);
            }
        } else if (c == coff::kClassArgument || open.empty()) {
            *params = d;
            params = &d->next;
        } else {
            append(open.back()->locals, d);
        }
    }
    // A function met before any file symbol is still read to its end, which keeps index right, but
    // it joins no list.
    if (module) append(module->functions, f);
    return true;
}

// Looks for a source first at its recorded path, relative to the absolute file's folder, then by
// its bare name in that folder. With folder /w/p, "src\main.c" is tried as /w/p/src/main.c and
// then /w/p/main.c. When neither exists the first form is returned, so a missing source still has
// a path.
const char* NrCoff::ResolveFilePath(const std::string& raw) {
    namespace fs = std::filesystem;
    std::string name = raw;
    std::replace(name.begin(), name.end(), '\\', '/');
    // A path with a drive letter skips the first try and is looked up by its bare name only.
    // "C:\a\main.c" not found there comes back as "C:/a/main.c".
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    const std::size_t slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? (drive ? name.substr(2) : name) : name.substr(slash + 1);
    // With an error code, exists reports a folder it cannot read as not found instead of throwing.
    std::error_code ec;
    std::string result = name;
    if (!drive && slash != std::string::npos) {
        const fs::path p(name);
        result = (p.is_absolute() ? p : fs::path(folder_) / p).lexically_normal().string();
        if (fs::exists(result, ec)) return strings_.Intern(result.c_str());
    }
    const std::string local = (fs::path(folder_) / base).string();
    if (fs::exists(local, ec)) return strings_.Intern(local.c_str());
    return strings_.Intern(result.c_str());
}

ModuleListHolder* NrCoff::ReadSymbols() {
    // Stays null until the whole table has been read, so a failure midway leaves no half-built
    // holder.
    holder_ = nullptr;
    if (!headerRead_) return nullptr;
    auto* holder = pools_.New<ModuleListHolder>();
    if (!holder) return nullptr;
    pending_ = Pending{};
    DebugModule* module = nullptr;
    DebugModule** moduleTail = &holder->modules;
    uint32_t index = 0;
    while (index < header_.symbolCount) {
        RawSymbol raw;
        if (!SymbolAt(index, raw)) return nullptr;
        const uint32_t here = index;
        const coff::CoffSymbol& s = raw.symbol;
        switch (s.storageClass) {
            case coff::kClassExternal: {
                index += 1 + s.auxCount;
                // Undefined externals have section number 0 and give no global; absolute symbols
                // are below 1 too but are kept.
                if (s.sectionNumber < 1 && s.sectionNumber != coff::kSectionAbsoluteSymbol) break;
                const char* name = NameOf(s.name);
                if (!name) return nullptr;
                GlobalSymbol* g = globals_.Enter(name);
                DebugSymbol* d = MakeSymbol(here, raw);
                if (!g || !d) return nullptr;
                d->next = nullptr;
                // The global holds a copy of the symbol, so its link is cleared first. Absolute
                // symbols have no section.
                g->sym = *d;
                g->section = s.sectionNumber >= 1 ? SectionByNumber(s.sectionNumber) : nullptr;
                // The body's symbols come later, so the function is remembered until its
                // function-class symbol arrives. A second function symbol before that replaces the
                // first.
                if (IsFunctionType(s.type))
                    pending_ = Pending{name, here, s.value, raw.aux ? coff::getLe32(raw.aux + 4) : 0, s.storageClass, true};
                break;
            }
            case coff::kClassStatic: {
                index += 1 + s.auxCount;
                if (!raw.aux) break;
                const char* name = NameOf(s.name);
                if (!name) return nullptr;
                // A static of type 0 with an auxiliary entry describes a section, and that entry
                // has its own layout, with the piece count at 8 and the first pair at 10. Pair
                // index 5 becomes byte offset 40. It never joins the module's statics, even when
                // no section has its name.
                if (s.type == 0) {
                    if (DebugSection* sec = SectionNamed(name)) {
                        sec->pieceCount = coff::getLe16(raw.aux + 8);
                        // The piece table holds 8-byte pairs; the entry gives the first pair's index.
                        sec->pieceTableOffset = coff::getLe32(raw.aux + 10) * 8u;
                    }
                    break;
                }
                if (IsFunctionType(s.type))
                    pending_ = Pending{name, here, s.value, coff::getLe32(raw.aux + 4), s.storageClass, true};
                if (!module) break;
                DebugSymbol* d = MakeSymbol(here, raw);
                if (!d) return nullptr;
                append(module->statics, d);
                break;
            }
            case coff::kClassStructTag:
            case coff::kClassUnionTag:
            case coff::kClassEnumTag: {
                DebugTag* t = nullptr;
                if (!ReadTag(index, t)) return nullptr;
                if (module) append(module->tags, t);
                break;
            }
            case coff::kClassFunction:
                if (!pending_.set) {
                    index += 1 + s.auxCount;
                    break;
                }
                if (!ReadFunction(index, module)) return nullptr;
                break;
            case coff::kClassFile: {
                index += 1 + s.auxCount;
                if (!raw.aux) break;
                const char* name = nullptr;
                // A zero first word means the name did not fit in the entry, and the next word is
                // its offset in the string table.
                if (coff::getLe32(raw.aux) != 0) {
                    const char* text = reinterpret_cast<const char*>(raw.aux);
                    name = strings_.Intern(text, strnlen(text, kFileNameInline));
                } else {
                    name = StringAt(coff::getLe32(raw.aux + 4));
                }
                if (!name) return nullptr;
                auto* m = pools_.New<DebugModule>();
                if (!m) return nullptr;
                m->path = ResolveFilePath(name);
                if (!m->path) return nullptr;
                m->firstIndex = here;
                m->lastIndex = header_.symbolCount;
                // The next file symbol ends the previous module, and lastIndex is the first index
                // no longer in it. The last module keeps the symbol count.
                if (module) module->lastIndex = here;
                module = m;
                *moduleTail = m;
                moduleTail = &m->next;
                break;
            }
            default:
                index += 1 + s.auxCount;
                break;
        }
    }
    holder_ = holder;
    // Works on holder_, so it has to follow the assignment.
    AddAllTags();
    return holder;
}

// Threads a second chain through nextAll and leaves the modules' and functions' own lists as they
// are. Within a module its own tags come before those of its functions.
void NrCoff::AddAllTags() {
    DebugTag** tail = &holder_->allTags;
    for (DebugModule* m = holder_->modules; m; m = m->next) {
        for (DebugTag* t = m->tags; t; t = t->next) {
            *tail = t;
            tail = &t->nextAll;
        }
        for (DebugFunction* f = m->functions; f; f = f->next)
            for (DebugTag* t = f->tags; t; t = t->next) {
                *tail = t;
                tail = &t->nextAll;
            }
    }
}

NrCoffDownloadStructure* NrCoff::BuildDownloadChain() {
    chain_ = nullptr;
    if (!headerRead_ || !sections_) return nullptr;
    // The mask picks the loadable sections by the class bits of their flags: 0x3800 covers classes
    // 8, 16 and 32, and 0x700 covers 1, 2 and 4. unit is the number of bytes behind one address.
    uint32_t mask = 0;
    int unit = 1;
    switch (header_.magic) {
        case coff::kProcVelk: case coff::kProcVelkRe: case coff::kProcVelkPlus: case coff::kProcOrvoB:
        case coff::kProcOrvoD: mask = 0x3800; break;
        case coff::kProcDalenF: case coff::kProcDalenA: mask = 0x700; unit = 2; break;
        case coff::kProcDalenC: mask = 0x300; unit = 2; break;
        default: return nullptr;
    }
    // Null when the file has no such section; sections with pieces then go out whole, like the
    // others.
    const DebugSection* pad = SectionNamed(strings_.Intern("$Pad"));
    NrCoffDownloadStructure* head = nullptr;
    NrCoffDownloadStructure** tail = &head;
    auto add = [&](uint32_t address, uint32_t length, uint8_t cls, const uint8_t* data) {
        auto* c = pools_.New<NrCoffDownloadStructure>();
        if (!c) return false;
        c->address = address;
        c->length = length;
        c->spaceClass = cls;
        c->data = data;
        *tail = c;
        tail = &c->next;
        return true;
    };
    for (const DebugSection* s = sections_; s; s = s->next) {
        // An alias section is left out because its bytes already belong to another address.
        if (!(s->flags & mask) || (s->flags & kAliasFlag)) continue;
        const uint8_t cls = static_cast<uint8_t>(s->flags >> 8);
        if (s->pieceCount != 0 && pad) {
            // Summed in 64 bits, so that a huge table offset cannot wrap round and pass the test.
            if (uint64_t{s->pieceTableOffset} + uint64_t{8} * s->pieceCount > pad->size) return nullptr;
            const uint8_t* table = pad->data + s->pieceTableOffset;
            // The pieces of an absolute section carry full addresses; those of others count from
            // the section's start.
            const uint32_t base = (s->flags & kAbsoluteFlag) ? 0 : s->address;
            // The pieces lie back to back in the section's data, whatever gaps their addresses
            // have. With unit 2, pieces of length 4 and 3 take their data at bytes 0 and 8, and
            // used ends at 14.
            uint64_t used = 0;
            for (uint32_t i = 0; i < s->pieceCount; ++i) {
                const uint32_t offset = coff::getLe32(table + 8 * i);
                const uint32_t length = coff::getLe32(table + 8 * i + 4);
                // Tested before the chunk is added, so that no chunk points beyond the section's
                // data.
                if (used + uint64_t{length} * unit > s->size) return nullptr;
                if (!add(base + offset, length, cls, s->data ? s->data + used : nullptr)) return nullptr;
                used += uint64_t{length} * unit;
            }
        } else if (!add(s->address, unit == 1 ? s->size : s->size / 2, cls, s->data)) {
            return nullptr;
        }
    }
    chain_ = head;
    return head;
}

}  // namespace nwb
