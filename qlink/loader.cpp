// Object modules become fragments of named control sections in address
// spaces; their externals enter the global table, their debug symbols are
// kept for the absolute file, their call pairs for the frame analysis.
#include "qlink/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "names/arena.h"
#include "names/nametable.h"
#include "qlink/driver.h"
#include "qlink/library.h"
#include "qlink/mapfile.h"
#include "qlink/messages.h"
#include "coff/spaces.h"
#include "qlink/model.h"
#include "qlink/passes.h"
#include "qlink/relocate.h"
#include "qlink/scanner.h"
#include "qlink/symtab.h"

namespace qlink {
namespace {

using namespace coff;

constexpr std::uint16_t kDerivedFunction = 2;

// A module that does not hold together is its input's fault.
[[noreturn]] void corrupt(const LinkInput* in) { lnkFatal(kFatalRead, lnkInputName(in).c_str()); }

}  // namespace

std::string lnkInputName(const LinkInput* in) {
    if (in->kind == kInputMember && in->library && in->member) return in->library->fileName + "(" + in->member->name + ")";
    return in->fileName;
}

namespace {

void readWholeFile(LinkInput* in) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(in->fileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) lnkFatal(kFatalOpen, in->fileName.c_str());
    // Sized from the file first, so the bytes are read into place in one go
    // (and no stream buffer is made per file); a file that grows meanwhile
    // is read on to its end.
    struct stat info {};
    if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        in->bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t have = 0;
    std::uint8_t more[65536];
    while (true) {
        // Into place while there is room, then through the buffer.
        const bool inPlace = have < in->bytes.size();
        std::uint8_t* to = inPlace ? in->bytes.data() + have : more;
        const std::size_t room = inPlace ? in->bytes.size() - have : sizeof(more);
        const ssize_t n = ::read(file.fd, to, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lnkFatal(kFatalRead, in->fileName.c_str());
        if (n == 0) break;
        if (inPlace) {
            have += static_cast<std::size_t>(n);
        } else {
            in->bytes.insert(in->bytes.end(), more, more + n);
            have = in->bytes.size();
        }
    }
    in->bytes.resize(have);
}

// A symbol's name as the linker takes it: at most 132 characters, and a
// long name outside the string table makes the module corrupt.
std::string_view symbolNameView(const LinkInput* in, const CoffSymbol& s) {
    const auto name = lnkSymbolNameView(in, s);
    if (!name) corrupt(in);
    return name->substr(0, 132);
}

std::string symbolName(const LinkInput* in, const CoffSymbol& s) { return std::string(symbolNameView(in, s)); }

// The name interned straight from the module's bytes.
const char* internedName(const LinkInput* in, const CoffSymbol& s) {
    const std::string_view name = symbolNameView(in, s);
    return nameInternN(name.data(), name.size());
}

// Room in the symbol tables for a module's symbols (they grow by doubling).
void reserveSymbols(std::size_t more) {
    g_lnk->globals.reserve(g_lnk->globals.size() + more);
    g_lnk->referenced.reserve(g_lnk->referenced.size() + more);
}

// A frame name keeps no bank digit: ".0f" and ".1f" are ".f".
const char* frameName(const std::string& name) {
    if (name.size() >= 2 && name[0] == '.' && (name[1] == '0' || name[1] == '1')) {
        std::string bare = name;
        bare.erase(1, 1);
        return nameIntern(bare.c_str());
    }
    return nameIntern(name.c_str());
}

bool ordinaryClass(unsigned c) { return c == 1 || c == 2 || c == 4 || c == 8 || c == 16 || c == 32; }

SectionFragment* makeFragment(LinkInput* in, const CoffSectionHeader& h, std::uint32_t number) {
    CoffSymbol asSymbol;
    asSymbol.name = h.name;
    const char* name = internedName(in, asSymbol);
    unsigned cls = (h.flags >> 8) & 0xFF;
    if (cls == kClassAssigned) {
        AssignRecord* rec = nullptr;
        for (AssignRecord& a : g_lnk->assigns) {
            if (strcasecmp(a.section, name) == 0) {
                rec = &a;
                break;
            }
        }
        if (!rec) {
            lnkError(kErrNotAssigned, name);
            return nullptr;
        }
        rec->used = true;
        cls = rec->spaceClass;
        // The assembler counted the section in its own unit: its labels and
        // fields hold addresses of that unit, which a space of another width
        // would read as other bytes.
        const unsigned own = coff::unassignedSectionUnit(g_lnk->outHeader.magic);
        const unsigned into = lnkAddressingUnit(static_cast<std::uint8_t>(cls), g_lnk->outHeader.magic);
        if (own != into) {
            if (!rec->refused) lnkError(kErrUnitWidth, name, own, rec->spaceName, into);
            rec->refused = true;
            return nullptr;
        }
    }
    SectionFragment& f = g_lnk->fragmentStore.emplace_back();
    f.name = name;
    f.module = in;
    f.flags = h.flags;
    f.address = h.virtualAddress;
    f.dataOffset = h.dataOffset;
    f.relocOffset = h.relocationOffset;
    f.relocCount = h.relocationCount;
    f.lineOffset = h.lineNumberOffset;
    f.lineCount = h.lineNumberCount;
    f.sectionNumber = number;
    if (ordinaryClass(cls)) {
        f.kind = kFragmentOrdinary;
        f.spaceClass = static_cast<std::uint8_t>(cls);
        f.unit = lnkAddressingUnit(f.spaceClass, g_lnk->outHeader.magic);
    } else {
        f.kind = kFragmentSpecial;
        f.spaceClass = kClassSpecial;
        f.unit = coff::kSpecialSpaceUnit;
        if (std::strcmp(name, "$Entry") == 0) {
            if (g_lnk->flags & kFlagEntry) {
                lnkWarning(kWarnEntryIgnored, in->displayName.c_str());
            } else {
                g_lnk->entryModule = in;
                g_lnk->flags |= kFlagEntry;
            }
        } else if (std::strcmp(name, "$Pad") != 0 && std::strcmp(name, "$XRef") != 0) {
            // No space class and none of the linker's own sections.
            corrupt(in);
        }
    }
    if (h.flags & kSectionAligned) {
        const unsigned power = h.flags >> 24;
        f.alignment = power ? (power < 32 ? 1u << power : 0x80000000u) : 128;
        f.defaultAlignment = power == 0;
    }
    f.size = h.size / f.unit;
    if (h.size) {
        const std::uint8_t* p = lnkModuleBytes(in, h.dataOffset, h.size);
        f.data.assign(p, p + h.size);
    }
    AddressSpace* space = lnkSpaceForClass(f.spaceClass);
    LinkSection* sec = lnkSectionInSpace(space, name);
    if (!sec->fragments.empty() && sec->fragments.front()->absolute() != f.absolute() && !(sec->flags & kSectMixed)) {
        lnkError(kErrMixed, name);
        sec->flags |= kSectMixed;
    }
    sec->fragments.push_back(&f);
    f.section = sec;
    // Section names stand in the global table too, as class-3 names.
    LinkSymbol* g = lnkGlobalSymbol(name);
    if (g->symKind == 5) {
        g->symKind = 1;
        g->valueClass = kValSection;
        g->flags |= kSymDefined;
        g->fragment = &f;
    }
    return &f;
}

}  // namespace

const std::uint8_t* lnkModuleBytes(const LinkInput* in, std::uint64_t offset, std::uint64_t count) {
    if (offset > in->bytes.size() || count > in->bytes.size() - offset) corrupt(in);
    return in->bytes.data() + offset;
}

CoffSymbol lnkModuleSymbol(const LinkInput* in, std::uint32_t index) {
    if (index >= in->header.symbolCount) corrupt(in);
    CoffSymbol s;
    decode(ByteSpan(lnkModuleBytes(in, in->header.symbolTableOffset + CoffSymbol::kSize * index, CoffSymbol::kSize), CoffSymbol::kSize), s);
    return s;
}

CoffAuxEntry lnkModuleAux(const LinkInput* in, std::uint32_t index, unsigned k) {
    const std::uint64_t at = in->header.symbolTableOffset + std::uint64_t{CoffSymbol::kSize} * (index + 1ull + k);
    CoffAuxEntry a;
    decode(ByteSpan(lnkModuleBytes(in, at, CoffAuxEntry::kSize), CoffAuxEntry::kSize), a);
    return a;
}

std::optional<std::string_view> lnkModuleString(const LinkInput* in, std::uint32_t offset) {
    return coffStringAt(ByteSpan(in->bytes.data() + in->stringsAt, in->stringsSize), offset);
}

std::optional<std::string_view> lnkSymbolNameView(const LinkInput* in, const CoffSymbol& s) {
    if (!coffNameIsLong(s.name)) {
        const auto* p = reinterpret_cast<const char*>(s.name.data());
        return std::string_view(p, strnlen(p, s.name.size()));
    }
    if (!in->stringsSize) return "blanksym";
    return lnkModuleString(in, coffNameOffset(s.name));
}

std::string lnkModuleSymbolName(const LinkInput* in, std::uint32_t index) {
    if (index >= in->header.symbolCount) return "";
    return symbolName(in, lnkModuleSymbol(in, index));
}

const char* lnkInternModuleSymbolName(const LinkInput* in, std::uint32_t index) {
    if (index >= in->header.symbolCount) return nameInternN("", 0);
    return internedName(in, lnkModuleSymbol(in, index));
}

void lnkReadObject(LinkInput* in) {
    in->firstSymbol = g_lnk->symbolCounter + 2;
    if (in->bytes.empty()) readWholeFile(in);
    if (in->bytes.size() < CoffFileHeader::kSize) corrupt(in);
    decode(ByteSpan(in->bytes.data(), in->bytes.size()), in->header);
    const CoffFileHeader& fh = in->header;
    // String table.
    const std::uint64_t stringsAt = fh.symbolTableOffset + CoffSymbol::kSize * fh.symbolCount;
    if (stringsAt > in->bytes.size()) corrupt(in);
    if (stringsAt < in->bytes.size()) {
        // The table stays in the module's bytes; its size word must lie
        // inside them and count itself.
        const auto total = coffStringTableSize(ByteSpan(in->bytes.data() + stringsAt, in->bytes.size() - stringsAt));
        if (!total) corrupt(in);
        in->stringsAt = static_cast<std::uint32_t>(stringsAt);
        in->stringsSize = *total;
    }
    // Sections.
    in->fragments.assign(fh.sectionCount, nullptr);
    const std::uint64_t headersAt = CoffFileHeader::kSize + fh.optionalHeaderSize;
    for (std::uint32_t i = 0; i < fh.sectionCount; ++i) {
        CoffSectionHeader h;
        decode(ByteSpan(lnkModuleBytes(in, headersAt + CoffSectionHeader::kSize * i, CoffSectionHeader::kSize), CoffSectionHeader::kSize), h);
        in->fragments[i] = makeFragment(in, h, i + 1);
    }
    SectionFragment* pad = nullptr;
    for (SectionFragment* f : in->fragments) {
        if (f && std::strcmp(f->name, "$Pad") == 0) pad = f;
    }
    // Symbols.
    lnkModuleBytes(in, fh.symbolTableOffset, CoffSymbol::kSize * fh.symbolCount);
    reserveSymbols(fh.symbolCount);
    KeptSymbol* function = nullptr;
    KeptSymbol* lastAttached = nullptr;  // of `function`
    bool inFunction = false;
    bool seenFile = false;
    std::uint32_t numbers = 0;
    for (std::uint32_t i = 0; i < fh.symbolCount;) {
        const CoffSymbol s = lnkModuleSymbol(in, i);
        const unsigned auxCount = s.auxCount;
        if (i + 1ull + auxCount > fh.symbolCount) corrupt(in);
        const std::int16_t secNo = s.sectionNumber;
        SectionFragment* frag = (secNo > 0 && secNo <= static_cast<int>(in->fragments.size())) ? in->fragments[secNo - 1] : nullptr;
        KeptSymbol* kept = nullptr;
        auto keep = [&]() {
            kept = &g_lnk->keptStore.emplace_back();
            kept->index = i;
            kept->fragment = frag;
            kept->value = static_cast<std::int32_t>(s.value);
            kept->auxCount = s.auxCount;
            return kept;
        };
        auto attach = [&](KeptSymbol* k) {
            (lastAttached ? lastAttached->nextAttached : function->firstAttached) = k;
            lastAttached = k;
        };
        const bool functionType = auxCount == 1 && ((s.type >> 4) & 3) == kDerivedFunction;
        switch (s.storageClass) {
        case kClassExternal:
            if (secNo > 0 && frag) {
                keep();
                kept->global = lnkDefineSymbol(in, internedName(in, s), frag, kept->value);
                in->kept.push_back(kept);
            } else if (secNo == kSectionAbsoluteSymbol && !inFunction) {
                keep();
                kept->global = lnkDefineSymbol(in, internedName(in, s), nullptr, kept->value);
                in->kept.push_back(kept);
            }
            break;
        case kClassStatic:
            if (s.type != 0) {
                keep();
                // A function's own static (its blocks' too) stays in the function's scope.
                if (inFunction && function) attach(kept);
                else in->kept.push_back(kept);
                g_lnk->statics.push_back(kept);
            } else if (auxCount >= 1 && frag) {
                frag->sectionSymbolIndex = i;
                const CoffAuxEntry a = lnkModuleAux(in, i, 0);
                const unsigned count = a.u16At(8);
                const std::uint32_t first = a.u32At(10);
                if (pad && count) {
                    for (unsigned k = 0; k < count; ++k) {
                        const std::uint64_t at = (static_cast<std::uint64_t>(first) + k) * 8;
                        if (at + 8 > pad->data.size()) corrupt(in);
                        frag->pads.push_back({getLe32(pad->data.data() + at), getLe32(pad->data.data() + at + 4), false});
                    }
                    frag->modulePads = true;
                }
            }
            break;
        case kClassAutomatic: case kClassRegister: case kClassArgument:
            if (auxCount && inFunction && function) attach(keep());
            break;
        case kClassBlock:
            // A block's begin and end are addresses in its section: they move with it.
            if (auxCount && inFunction && function) {
                attach(keep());
                if (frag) g_lnk->statics.push_back(kept);
            }
            break;
        case kClassMember: case kClassStructTag: case kClassUnionMember: case kClassUnionTag: case kClassTypedef:
        case kClassEnumTag: case kClassEnumMember: case kClassBitField: case kClassEndOfStruct:
            if (auxCount) {
                if (inFunction && function) attach(keep());
                else in->debug.push_back(keep());
            }
            break;
        case kClassFunction:
            if (auxCount && function) {
                const std::string n = symbolName(in, s);
                if (n == ".bf") {
                    function->firstLine = lnkModuleAux(in, i, 0).u16At(4);
                    inFunction = true;
                } else if (n == ".ef") {
                    function->lastLine = lnkModuleAux(in, i, 0).u16At(4);
                    inFunction = false;
                }
            }
            break;
        case kClassFile: {
            std::string name;
            if (auxCount) {
                const CoffAuxEntry a = lnkModuleAux(in, i, 0);
                if (a.u32At(0) == 0 && in->stringsSize) {
                    const auto n = lnkModuleString(in, a.u32At(4));
                    if (n) name = std::string(*n);
                } else {
                    const auto* p = reinterpret_cast<const char*>(a.bytes.data());
                    name = std::string(p, strnlen(p, 14));
                }
            }
            // The first names the module; later ones name its include files.
            if (seenFile) {
                in->includeFiles.emplace_back(i, std::move(name));
                break;
            }
            seenFile = true;
            in->fileEntryIndex = i;
            if (auxCount) in->moduleName = std::move(name);
            break;
        }
        default: break;
        }
        if (kept && (s.storageClass == kClassExternal || s.storageClass == kClassStatic) && functionType) {
            kept->function = true;
            function = kept;
            lastAttached = nullptr;
        }
        if (kept) numbers += 1 + (auxCount == 1 ? 1 : 0);
        i += 1 + auxCount;
    }
    // Sizes of fragments with pad entries.
    for (SectionFragment* f : in->fragments) {
        if (!f || f->pads.empty()) continue;
        const PadEntry& last = f->pads.back();
        f->size = last.start + last.length - (f->absolute() ? f->address : 0);
    }
    if (in->moduleName.empty()) {
        const std::string& n = in->fileName;
        const std::size_t slash = n.find_last_of("/\\");
        in->moduleName = slash == std::string::npos ? n : n.substr(slash + 1);
    }
    // Line numbers and relocations lie in the file, and every field a
    // relocation patches lies in its section's data; the names they need.
    for (SectionFragment* f : in->fragments) {
        if (f && f->lineCount) lnkModuleBytes(in, f->lineOffset, 6ull * f->lineCount);
    }
    g_lnk->moduleNames.assign(fh.symbolCount, nullptr);
    for (SectionFragment* f : in->fragments) {
        if (!f || !f->relocCount) continue;
        const std::uint8_t* r = lnkModuleBytes(in, f->relocOffset, 10ull * f->relocCount);
        for (unsigned k = 0; k < f->relocCount; ++k, r += 10) {
            CoffRelocation rec;
            decode(ByteSpan(r, 10), rec);
            if (!lnkFieldInData(f, rec)) corrupt(in);
            if (r[8] == 5) continue;
            const std::uint32_t index = getLe32(r + 4);
            const CoffSymbol s = lnkModuleSymbol(in, index);
            if (s.storageClass == kClassStatic) continue;  // sections and statics resolve inside the module
            const char*& name = g_lnk->moduleNames[index];
            if (name) continue;  // registered by an earlier relocation of the module
            name = internedName(in, s);
            if (lnkRegisterReference(name, false)) g_lnk->pendingReferences.push_back(name);
        }
    }
    // Call pairs: symbol-table indexes of the caller's section and the callee.
    for (SectionFragment* f : in->fragments) {
        if (!f || std::strcmp(f->name, "$XRef") != 0) continue;
        for (std::size_t at = 0; at + 8 <= f->data.size(); at += 8) {
            CallPair p;
            const std::uint32_t caller = getLe32(f->data.data() + at);
            p.caller = frameName(lnkModuleSymbolName(in, caller));
            p.callee = frameName(lnkModuleSymbolName(in, getLe32(f->data.data() + at + 4)));
            // The caller's own section header says whether it is a frame; a
            // caller without a section of this module is taken for one.
            const std::int16_t secNo = lnkModuleSymbol(in, caller).sectionNumber;
            if (secNo > 0 && secNo <= static_cast<int>(in->fragments.size()) && in->fragments[secNo - 1])
                p.fromFrame = (in->fragments[secNo - 1]->flags & kSectionFrame) != 0;
            in->callPairs.insert(in->callPairs.begin(), p);
        }
    }
    releasePool(1);
    in->symbolCount = numbers;
    g_lnk->symbolCounter += numbers + 2;
}

void lnkReadCommandFile(void (*handle)(), bool echoToMap) {
    std::FILE* f = g_lnk->tempCommand;
    std::fflush(f);
    std::rewind(f);
    LinkInput temp;
    temp.fileName = g_lnk->tempCommandName;
    temp.displayName = lnkDisplayName(g_lnk->tempCommandName);
    LinkInput* previous = g_lnk->current;
    g_lnk->current = &temp;
    g_scan.stream = f;
    unsigned skip = g_lnk->commandLineChunks;
    struct Restore {
        LinkInput* previous;
        ~Restore() { g_lnk->current = previous; }
    } restore{previous};
    while (true) {
        if (skip) {
            if (!lnkReadLine(nullptr, kModeRaw)) break;
            --skip;
            if (echoToMap) mapCommandLine(g_scan.line);
            continue;
        }
        if (!lnkReadLine(nullptr, kModeCommand)) break;
        if (echoToMap) mapCommandLine(g_scan.line);
        handle();
    }
    std::fseek(f, 0, SEEK_END);
}

namespace {

void assignLine() {
    if (g_scan.tok != kTokKeyword || g_scan.keyword != kKwAssign) return;
    lnkScan();
    lnkAssign();
}

}  // namespace

void lnkLoadObjects() {
    lnkReadCommandFile(assignLine, (g_lnk->flags & kFlagMap) != 0);
    g_lnk->symbolCounter = 0;
    std::vector<LinkInput*> objects;
    for (LinkInput* in : g_lnk->inputs) {
        if (in->kind == kInputObject) objects.push_back(in);
    }
    g_lnk->pendingReferences.clear();
    for (LinkInput* in : objects) {
        lnkReadObject(in);
        lnkPollCancel();
    }
    // The referenced names, newest first; a member's own names are searched
    // before the older ones, as a restart of the walk would do.
    std::vector<const char*> work(g_lnk->referencedOrder.begin(), g_lnk->referencedOrder.end());
    g_lnk->pendingReferences.clear();
    while (!work.empty()) {
        const char* r = work.back();
        work.pop_back();
        if (lnkCommandRegistered(r) || lnkLookupSymbol(r)) continue;
        if (lnkLibrarySearch(r)) lnkPollCancel();
        for (const char* added : g_lnk->pendingReferences) work.push_back(added);
        g_lnk->pendingReferences.clear();
    }
    // The referenced names served the library search, which is over: the
    // rest of the link looks them up in the global table.
    std::vector<const char*>().swap(work);
    g_lnk->referenced.release();
    std::vector<const char*>().swap(g_lnk->referencedOrder);
    std::vector<const char*>().swap(g_lnk->pendingReferences);
    bool havePad = false;
    for (AddressSpace* s : g_lnk->spaces) {
        for (LinkSection* sec : s->order) havePad = havePad || std::strcmp(sec->name, "$Pad") == 0;
    }
    if (!havePad) lnkSectionInSpace(lnkSpaceForClass(kClassSpecial), nameIntern("$Pad"));
}

}  // namespace qlink
