// Output files: names, work files, and the load files and symbol file.
#include "qlink/outputs.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unordered_set>

#include "coff/load_files.h"
#include "platform/outfile.h"

#include "qlink/link.h"
#include "qlink/mapfile.h"
#include "qlink/model.h"
#include "qlink/messages.h"
#include "qlink/textout.h"

namespace qlink {
namespace {

using namespace coff;

// Every output goes through the platform's output file: a registered
// temporary beside the real target (removed on a signal or a failed link),
// committed all or nothing when the link has succeeded. The map, written
// from the start of the link to its end (also after errors), has a slot of
// its own: a later output of the same name never takes its file away.
std::vector<std::unique_ptr<platform::OutputFile>> g_pending;
std::unique_ptr<platform::OutputFile> g_map;

// The upper field holds the high 16 address bits last announced in this file. It starts at 0, so
// data below 0x10000 needs no extended address record.
struct HexFile {
    std::FILE* f = nullptr;
    std::string name;
    std::uint32_t upper = 0;
};

// fileFor dereferences row, so a set must come from hexSet before any run is sorted into it.
struct HexSet {
    HexFile primary, secondary;
    bool hasPrimary = false, hasSecondary = false;
    const coff::HexLoadFiles* row = nullptr;  // which class goes to which file
};

void put(HexFile& h, const std::string& line) {
    if (std::fputs(line.c_str(), h.f) == EOF) lnkFatal(kFatalOutputWrite);
}

// Writes one data record, preceded by an extended address record when the high half of the address
// changes. The address counts units, while the count field counts bytes. The caller keeps the
// units within one 64K stretch, as run does, since only the first unit's address is looked at.
void record(HexFile& h, std::uint32_t unitAddress, const std::uint8_t* data, std::size_t units, unsigned unit) {
    const std::uint32_t upper = unitAddress >> 16;
    if (upper != h.upper) {
        // The checksum covers the length 2, the type 4 and both bytes of the upper half. For upper
        // 0x0012 the sum is 0x18 and the line is ":020000040012E8".
        const unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
        put(h, lnkFormat(":02000004%04X%02X\r\n", upper & 0xFFFF, (0x100 - (sum & 0xFF)) & 0xFF));
        h.upper = upper;
    }
    const unsigned count = static_cast<unsigned>(units * unit);
    unsigned sum = count + ((unitAddress >> 8) & 0xFF) + (unitAddress & 0xFF);
    // ":%02X%04lX00" data "%02X\r\n"; a record holds at most 16 units of
    // at most 4 bytes.
    char line[1 + 2 + 4 + 2 + 2 * 64 + 2 + 2];
    char* p = line;
    *p++ = ':';
    p = putHex(p, count, 2);
    p = putHex(p, unitAddress & 0xFFFF, 4);
    p = putText(p, "00", 2);
    for (std::size_t u = 0; u < units; ++u) {
        // Words and longs are written most significant byte first.
        for (unsigned b = unit; b-- > 0;) {
            const std::uint8_t v = data[u * unit + b];
            p = putHex(p, v, 2);
            sum += v;
        }
    }
    // The outer mask matters when the low byte of the sum is 0: 0x100 then becomes 00 and stays
    // two digits.
    p = putHex(p, (0x100 - (sum & 0xFF)) & 0xFF, 2);
    p = putText(p, "\r\n", 2);
    lnkWriteOutput(h.f, line, static_cast<std::size_t>(p - line));
}

void run(HexFile& h, std::uint32_t address, const std::uint8_t* data, std::size_t units, unsigned unit) {
    const std::size_t perRecord = unit == 4 ? 8 : 16;
    while (units) {
        std::size_t n = std::min(units, perRecord);
        // A record has only 16 address bits, so it must stop at a 64K boundary. Sixteen units at
        // 0xFFFA become 6 units there and 10 at 0x10000, where record announces the new upper
        // half. The distance is at least 1, so each pass makes progress.
        const std::uint64_t toBoundary = 0x10000 - (address & 0xFFFF);
        if (n > toBoundary) n = static_cast<std::size_t>(toBoundary);
        record(h, address, data, n, unit);
        address += static_cast<std::uint32_t>(n);
        data += n * unit;
        units -= n;
    }
}

// Class index 0 goes to the primary file only when there is one; everything else falls to the
// secondary.
HexFile& fileFor(HexSet& set, std::uint8_t spaceClass) {
    return coff::hexLoadFileOfClass(*set.row, spaceClass) == 0 && set.hasPrimary ? set.primary : set.secondary;
}

// The returned stream belongs to the entry in g_pending and must not be used once that entry is
// replaced or cleared. Only the second letter of mode is read, to choose binary.
std::FILE* openWork(const std::string& name, const char* mode) {
    // A second output of the same name replaces the first one's work file.
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it)
        if ((*it)->path() == name) {
            g_pending.erase(it);
            break;
        }
    auto file = std::make_unique<platform::OutputFile>();
    if (file->open(name, mode[1] == 'b') != platform::OutputError::None) lnkFatal(kFatalOutputOpen, name.c_str());
    std::FILE* f = file->stream();
    g_pending.push_back(std::move(file));
    return f;
}

// A finished file stays in g_pending, because lnkCommitOutputs still has to put it in place. A
// stream that is not found there is simply closed and takes no part in the commit.
void closeWork(std::FILE* f) {
    for (auto& p : g_pending)
        if (p->stream() == f) {
            if (!p->finish()) lnkFatal(kFatalOutputWrite);
            return;
        }
    if (std::fclose(f) != 0) lnkFatal(kFatalOutputWrite);
}

// Works out names only and opens nothing, so lnkPlannedOutputs and lnkWriteHex get the same names
// from the same header magic and base.
HexSet hexSet() {
    const coff::HexLoadFiles& row = coff::hexLoadFilesOf(g_lnk->outHeader.magic);
    const std::string& base = g_lnk->outputBase;
    HexSet s;
    s.hasPrimary = row.primary != nullptr;
    s.hasSecondary = row.secondary != nullptr;
    if (s.hasPrimary) s.primary.name = row.primaryOwn ? lnkOwnName(base, row.primary) : lnkFixedName(base, row.primary);
    if (s.hasSecondary)
        s.secondary.name = row.secondaryOwn ? lnkOwnName(base, row.secondary) : lnkFixedName(base, row.secondary);
    s.row = &row;
    return s;
}

}  // namespace

std::FILE* lnkOpenOutputFile(const std::string& name) { return openWork(name, "wb"); }

std::FILE* lnkOpenMapOutput(const std::string& name) {
    g_map = std::make_unique<platform::OutputFile>();
    if (g_map->open(name, false) != platform::OutputError::None) {
        // Emptying the slot lets the link go on without a map: lnkFinishMapOutput then returns
        // true and the commit passes it over.
        g_map.reset();
        return nullptr;
    }
    return g_map->stream();
}

void lnkWriteOutput(std::FILE* f, const void* data, std::size_t n) {
    // Zero bytes skip the call, so an empty buffer's null pointer does not reach fwrite. The
    // element size of 1 makes the result a byte count.
    if (n && std::fwrite(data, 1, n, f) != n) lnkFatal(kFatalOutputWrite);
}

bool lnkFinishMapOutput() { return !g_map || g_map->finish(); }

// The conditions here must match those in lnkWriteOutputs, or an output would escape the check
// against the inputs. The symbol file is planned only together with the load files.
std::vector<std::string> lnkPlannedOutputs() {
    std::vector<std::string> names;
    if (g_lnk->flags & kFlagMap) names.push_back(mapFileName(g_lnk->outputBase));
    if (g_lnk->flags & kFlagHex) {
        const HexSet set = hexSet();
        if (set.hasPrimary) names.push_back(set.primary.name);
        if (set.hasSecondary) names.push_back(set.secondary.name);
        if (g_lnk->flags & kFlagSym) names.push_back(lnkFixedName(g_lnk->outputBase, ".sym"));
    }
    if (g_lnk->flags & kFlagLd) names.push_back(lnkOwnName(g_lnk->outputBase, ".ld"));
    return names;
}

void lnkRefuseOutputsOverInputs() {
    // Files are compared by device and inode, so another path or a link to an input is still
    // recognised.
    std::unordered_set<FileIdentity, FileIdentityHash> inputs;
    for (const LinkInput* in : g_lnk->inputs)
        if (in->kind != kInputMember) inputs.insert(in->identity);
    const std::vector<std::string> names = lnkPlannedOutputs();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The file a name writes, links followed, as the inputs were opened.
        struct stat st;
        // A name that stat cannot resolve, such as an output not yet there, has no identity to
        // compare.
        if (::stat(names[i].c_str(), &st) != 0) continue;
        const FileIdentity id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        if (!inputs.count(id)) continue;
        // Relies on lnkPlannedOutputs listing the map first; without the map flag, index 0 is some
        // other output.
        const bool map = i == 0 && (g_lnk->flags & kFlagMap);
        lnkFatal(map ? kFatalMapOpen : kFatalOutputOpen, names[i].c_str());
    }
}

void lnkCloseOutputFile(std::FILE* f) { closeWork(f); }

std::string lnkOwnName(const std::string& base, const char* defaultExtension) {
    return coff::ownOutputName(base, defaultExtension);
}

std::string lnkFixedName(const std::string& base, const char* extension) { return coff::fixedOutputName(base, extension); }

void lnkWriteHex(const std::vector<LoadRun>& runs) {
    HexSet set = hexSet();
    if (set.hasPrimary) set.primary.f = openWork(set.primary.name, "wb");
    if (set.hasSecondary) set.secondary.f = openWork(set.secondary.name, "wb");
    // Each file tracks its own upper half, so runs may alternate between the two files without
    // losing an address change.
    for (const LoadRun& r : runs) run(fileFor(set, r.spaceClass), r.address, r.data, r.units, r.unit);
    const std::uint32_t entry = g_lnk->entryPoint & 0xFFFF;
    // The start record has no data and carries the low 16 bits of the entry point in its address
    // field, so the sum is type 3 plus those two bytes. Entry 0x0100 gives ":00010003FC".
    const unsigned sum = 3 + (entry >> 8) + (entry & 0xFF);
    for (HexFile* h : {&set.primary, &set.secondary}) {
        // A file that was opened gets its start and end records even if no run went to it.
        if (!h->f) continue;
        put(*h, lnkFormat(":00%04lX03%02X\r\n", static_cast<unsigned long>(entry), (0x100 - (sum & 0xFF)) & 0xFF));
        put(*h, ":00000001FF\r\n");
        closeWork(h->f);
    }
}

// Lists the global symbols in reverse of globalOrder, leaving out those of kind 1.
void lnkWriteSym(const std::string& name) {
    std::FILE* f = openWork(name, "wb");
    for (auto it = g_lnk->globalOrder.rbegin(); it != g_lnk->globalOrder.rend(); ++it) {
        const LinkSymbol* s = *it;
        if (s->symKind == 1) continue;
        // "%-8.30s X %08lX\r\n"
        char line[30 + 3 + 8 + 2];
        char* p = putPadded(line, s->name, 8, 30);
        p = putText(p, " X ", 3);
        // The cast prints a negative value as its 32-bit pattern: -1 becomes FFFFFFFF.
        p = putHex(p, static_cast<std::uint32_t>(s->value), 8);
        p = putText(p, "\r\n", 2);
        lnkWriteOutput(f, line, static_cast<std::size_t>(p - line));
    }
    closeWork(f);
}

void lnkWriteOutputs(const std::vector<LoadRun>& runs) {
    if (g_lnk->flags & kFlagHex) {
        lnkWriteHex(runs);
        if (g_lnk->flags & kFlagSym) lnkWriteSym(lnkFixedName(g_lnk->outputBase, ".sym"));
    }
    if (g_lnk->flags & kFlagLd) lnkWriteLd(lnkOwnName(g_lnk->outputBase, ".ld"));
}

void lnkCommitOutputs() {
    // The map first: an output of the same name then replaces it, as one
    // written later would.
    std::vector<platform::OutputFile*> files;
    // These pointers are borrowed; g_map and g_pending must stay untouched until commitOutputs has
    // returned.
    if (g_map) files.push_back(g_map.get());
    for (auto& p : g_pending) files.push_back(p.get());
    const platform::OutputError result = platform::commitOutputs(files.data(), files.size());
    if (result == platform::OutputError::Open) {
        // The first target that cannot be replaced is named.
        const bool map = !files.empty() && files.front() == g_map.get();
        const std::string name = files.empty() ? std::string() : files.front()->path();
        // The discard destroys the objects that files points to, so the name and the map flag are
        // taken before it. It also has to precede lnkFatal, which ends the run.
        lnkDiscardPendingOutputs();
        lnkFatal(map ? kFatalMapOpen : kFatalOutputOpen, name.c_str());
    }
    if (result == platform::OutputError::Write) {
        lnkDiscardPendingOutputs();
        lnkFatal(kFatalOutputWrite);
    }
    g_pending.clear();
    g_map.reset();
}

// Does nothing when no output is open. Streams handed out earlier are dead afterwards.
void lnkDiscardPendingOutputs() {
    g_pending.clear();
    g_map.reset();
}

}  // namespace qlink
