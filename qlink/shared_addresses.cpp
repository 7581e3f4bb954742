// Two spaces on the same addresses of one memory of the chip, or bytes of two
// spaces on those of one load file, load or write one over the other: the
// download (or whoever reads the file) keeps only the later bytes, and a
// variable the program writes lands on the other's. Said as a warning naming
// both sections and what to set. A load file whose reader takes a byte for
// another memory than it was placed in cannot be written.
#include <algorithm>
#include <map>
#include <utility>

#include "coff/load_files.h"
#include "coff/spaces.h"
#include "qlink/load_runs.h"
#include "qlink/messages.h"
#include "qlink/passes.h"

namespace qlink {
namespace {

using Pair = std::pair<std::size_t, std::size_t>;  // run indexes of the two sections' first runs

struct Found {
    std::vector<RangeEntry> stretches;
    std::string where;
    bool memory = false;    // on one memory of the chip, rather than in a load file
    bool reserved = false;  // a section meets the other without bytes: memory the program writes
};

// The runs `inside` picks, swept in address order: each overlap of runs of
// two spaces, by the pair of sections. Runs that only touch do not meet.
void sweep(const std::vector<LoadRun>& runs, const std::vector<std::size_t>& inside, const std::string& where,
           bool memory, std::map<std::pair<const LinkSection*, const LinkSection*>, std::size_t>& pairIndex,
           std::vector<std::pair<Pair, Found>>& found) {
    std::vector<std::size_t> order = inside;
    // Ties keep the runs' own order; a plain sort with the index as the second key asks no
    // temporary buffer of the allocator.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return runs[a].address != runs[b].address ? runs[a].address < runs[b].address : a < b;
    });
    std::vector<std::size_t> open;
    auto end = [&](std::size_t i) { return static_cast<std::uint64_t>(runs[i].address) + runs[i].units; };
    for (std::size_t i : order) {
        const LoadRun& r = runs[i];
        open.erase(std::remove_if(open.begin(), open.end(), [&](std::size_t o) { return end(o) <= r.address; }),
                   open.end());
        for (std::size_t o : open) {
            if (runs[o].space == r.space) continue;
            const std::size_t first = std::min(o, i), second = std::max(o, i);
            const auto key = std::make_pair(runs[first].section, runs[second].section);
            auto at = pairIndex.find(key);
            if (at == pairIndex.end()) {
                at = pairIndex.emplace(key, found.size()).first;
                found.push_back({{first, second}, {{}, where, memory, false}});
            }
            Found& f = found[at->second].second;
            // A pair found for the memory is said once, for the memory.
            if (f.where != where) continue;
            if (!runs[o].data || !r.data) f.reserved = true;
            const std::uint64_t to = std::min(end(o), end(i));
            f.stretches.push_back({r.address, static_cast<std::uint32_t>(to - r.address)});
        }
        open.push_back(i);
    }
}

// The chip's space of memory class `spaceClass`; null where the chip has no such memory.
const coff::PredefinedSpace* chipSpaceOfClass(unsigned spaceClass) {
    for (const coff::PredefinedSpace& space : coff::predefinedSpaces(g_lnk->outHeader.magic))
        if (space.spaceClass == spaceClass) return &space;
    return nullptr;
}

// Bytes of the file of `row` whose reader takes them for the memory of another class: refused.
void checkByAddress(const std::vector<LoadRun>& runs, const coff::HexLoadFiles& row, const std::string& file) {
    const LinkSection* said = nullptr;
    std::vector<RangeEntry> stretches;
    const LoadRun* first = nullptr;
    auto tell = [&] {
        if (!first) return;
        const coff::PredefinedSpace* into = chipSpaceOfClass(row.secondaryBelowClass);
        const char* intoName = into ? into->name : "another memory";
        lnkError(kErrLoadFileMemory, first->section->name, first->space->name, lnkStretchText(stretches).c_str(),
                 file.c_str(), intoName, first->space->name, static_cast<unsigned>(row.secondaryBelow));
        stretches.clear();
        first = nullptr;
    };
    for (const LoadRun& r : runs) {
        if (!r.units || r.spaceClass == row.secondaryBelowClass || r.address >= row.secondaryBelow) continue;
        // Only the chip's own memories: a class it has no space of has no memory to be loaded into.
        if (coff::hexLoadFileOfClass(row, r.spaceClass) != 1 || !chipSpaceOfClass(r.spaceClass)) continue;
        if (r.section != said) tell();
        said = r.section;
        first = first ? first : &r;
        const std::uint64_t to = std::min<std::uint64_t>(static_cast<std::uint64_t>(r.address) + r.units, row.secondaryBelow);
        stretches.push_back({r.address, static_cast<std::uint32_t>(to - r.address)});
    }
    tell();
}

// A section its space's range places: not absolute, not in ranges of its own (a locate, a
// range, a bank, a group), not a copy at a fixed address.
bool placedByItsSpace(const LinkSection* s) { return s->ranges.empty() && !(s->flags & kSectAllAbsolute); }

// Setting the range of `move`'s space apart from that of `keep`'s parts the two: `move` is
// placed by its space's range, and so is `keep`, or `keep` lies fixed inside its own space's
// range and the memory has room for `move` outside that range.
bool rangesPart(const LinkSection* move, const LinkSection* keep) {
    if (!placedByItsSpace(move)) return false;
    if (placedByItsSpace(keep)) return true;
    const AddressSpace* k = keep->space;
    const bool inside = !keep->length || (keep->base >= k->low && std::uint64_t{keep->base} + keep->length - 1 <= k->high);
    const bool room = move->length <= k->low || std::uint64_t{k->high} + move->length <= coff::kSharedMemoryLast;
    return inside && room;
}

// What to set so that the two no longer meet: the range of one's space apart from the other's,
// the data's space (the higher class) first. Nothing where no range would part them.
std::string advice(const LinkSection* a, const LinkSection* b) {
    const LinkSection* data = a->space->spaceClass > b->space->spaceClass ? a : b;
    const LinkSection* code = data == a ? b : a;
    for (const auto& [move, keep] : {std::pair{data, code}, std::pair{code, data}})
        if (rangesPart(move, keep))
            return std::string(": set the range of '") + move->space->name + "' apart from that of '" + keep->space->name + "'";
    return {};
}

}  // namespace

void lnkCheckSharedAddresses(const std::vector<LoadRun>& runs, const std::vector<LoadRun>& reserved) {
    const std::uint16_t id = g_lnk->outHeader.magic;
    std::map<std::pair<const LinkSection*, const LinkSection*>, std::size_t> pairIndex;
    std::vector<std::pair<Pair, Found>> found;
    // The memory holds what the program writes as well as what is loaded.
    std::vector<LoadRun> all = runs;
    all.insert(all.end(), reserved.begin(), reserved.end());
    const unsigned shared = coff::sharedMemoryClasses(id);
    std::vector<std::size_t> inMemory;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].units && (all[i].space->spaceClass & shared)) inMemory.push_back(i);
    sweep(all, inMemory, "one memory of the chip", true, pairIndex, found);
    if (g_lnk->flags & kFlagHex) {
        const coff::HexLoadFiles& row = coff::hexLoadFilesOf(id);
        const std::vector<std::string> names = coff::hexLoadFileNames(id, g_lnk->outputBase);
        // The row's first and second file; the names leave out a first file the row has none of.
        for (int file = 0; file < 2; ++file) {
            if (!(file == 0 ? row.primary : row.secondary)) continue;
            const std::size_t named = file == 1 && row.primary ? 1 : 0;
            std::vector<std::size_t> inFile;
            for (std::size_t i = 0; i < runs.size(); ++i)
                if (runs[i].units && coff::hexLoadFileOfClass(row, runs[i].spaceClass) == file) inFile.push_back(i);
            if (named >= names.size()) continue;
            sweep(all, inFile, "load file '" + names[named] + "'", false, pairIndex, found);
            if (file == 1 && row.secondaryBelow) checkByAddress(runs, row, names[named]);
        }
    }
    for (const auto& [pair, f] : found) {
        const LoadRun& a = all[pair.first];
        const LoadRun& b = all[pair.second];
        const std::string what = f.memory ? advice(a.section, b.section) : std::string();
        lnkWarning(kWarnSharedAddresses, a.section->name, a.space->name, b.section->name, b.space->name,
                   f.reserved ? "take" : "put bytes on", lnkStretchText(f.stretches).c_str(), f.where.c_str(),
                   what.c_str());
    }
}

}  // namespace qlink
