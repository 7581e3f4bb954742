// Two spaces' bytes on the same addresses of one memory of the chip, or of
// one load file, load one over the other: the download (or whoever reads the
// file) keeps only the later bytes. Said as a warning naming both sections.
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
};

// The runs `inside` picks, swept in address order: each overlap of runs of
// two spaces, by the pair of sections.
void sweep(const std::vector<LoadRun>& runs, const std::vector<std::size_t>& inside, const std::string& where,
           std::map<std::pair<const LinkSection*, const LinkSection*>, std::size_t>& pairIndex,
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
                found.push_back({{first, second}, {{}, where}});
            }
            Found& f = found[at->second].second;
            // A pair found for the memory is said once, for the memory.
            if (f.where != where) continue;
            const std::uint64_t to = std::min(end(o), end(i));
            f.stretches.push_back({r.address, static_cast<std::uint32_t>(to - r.address)});
        }
        open.push_back(i);
    }
}

}  // namespace

void lnkCheckSharedAddresses(const std::vector<LoadRun>& runs) {
    const std::uint16_t id = g_lnk->outHeader.magic;
    std::map<std::pair<const LinkSection*, const LinkSection*>, std::size_t> pairIndex;
    std::vector<std::pair<Pair, Found>> found;
    const unsigned shared = coff::sharedMemoryClasses(id);
    std::vector<std::size_t> inMemory;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].units && (runs[i].space->spaceClass & shared)) inMemory.push_back(i);
    sweep(runs, inMemory, "one memory of the chip", pairIndex, found);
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
            if (named < names.size()) sweep(runs, inFile, "load file '" + names[named] + "'", pairIndex, found);
        }
    }
    for (const auto& [pair, f] : found) {
        const LoadRun& a = runs[pair.first];
        const LoadRun& b = runs[pair.second];
        lnkWarning(kWarnSharedAddresses, a.section->name, a.space->name, b.section->name, b.space->name,
                   lnkStretchText(f.stretches).c_str(), f.where.c_str());
    }
}

}  // namespace qlink
