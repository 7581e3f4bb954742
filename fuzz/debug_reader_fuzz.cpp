// The IDE's reader of absolute files: any bytes go through every reading
// step, then every query of the model over the addresses and lines it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/debug/coff_debug_reader.h"
#include "ide/debug/debug_queries.h"

// Nothing here checks a reading step's outcome before the next one runs, so each step has to cope
// with whatever the earlier ones left. Locals are destroyed in reverse order, so pools, declared
// first, outlives the tables built on it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nwb::DebugPools pools;
    nwb::NrCoffStringTable strings(pools);
    strings.Init();
    nwb::GlobalSymbolTable globals(pools);
    nwb::NrCoff coff(pools, strings, globals);
    coff.OpenBytes(std::vector<std::uint8_t>(data, data + size), "/nonexistent/fuzz.ld");
    std::vector<std::uint16_t> ids;
    // The input's own first two bytes, low byte first, become the one accepted magic: 4C 01 gives
    // 0x014C. Shorter inputs leave the list empty.
    if (size >= 2) ids.push_back(static_cast<std::uint16_t>(data[0] | (data[1] << 8)));
    coff.SetAcceptedMagics(ids);
    coff.ReadHeader();
    coff.ReadStringTable();
    nwb::DebugSection* sections = coff.ReadSections();
    nwb::ModuleListHolder* modules = coff.ReadSymbols();
    // One index serves BuildLineTables, the model and the walk over m->lines below, and must stay
    // the same in all three. Inputs under three bytes use 1.
    const int list = size > 2 ? data[2] & 1 : 1;
    nwb::CodeRange* ranges = modules ? coff.BuildLineTables(list) : nullptr;
    std::uint64_t sum = 0;
    for (const nwb::NrCoffDownloadStructure* c = coff.BuildDownloadChain(); c; c = c->next)
        if (c->data && c->length) sum += c->data[0];
    coff.Close();

    nwb::DebugModel model;
    model.Set(modules, ranges, sections, &globals, list);
    std::vector<std::uint32_t> addresses{0, 1, 0xFFFFFFFFu};
    std::vector<std::string> files{"fuzz.c", ""};
    // Without modules only the fixed addresses and file names above are queried.
    if (modules)
        for (const nwb::DebugModule* m = modules->modules; m; m = m->next) {
            files.push_back(m->path);
            for (const nwb::LineEntry* e = m->lines[list].head; e; e = e->next) addresses.push_back(e->address);
            for (const nwb::DebugFunction* f = m->functions; f; f = f->next) {
                addresses.push_back(f->start);
                addresses.push_back(f->end);
            }
        }
    // The cut keeps the front, so the three fixed addresses survive; it bounds the queries however
    // many lines the input declares.
    if (addresses.size() > 64) addresses.resize(64);
    if (files.size() > 8) files.resize(8);
    for (std::uint32_t a : addresses) {
        std::string file;
        int line = 0;
        if (model.LineFromAddress(a, file, line)) sum += static_cast<std::uint32_t>(line);
        model.FindSourceLine(a, file, line);
        sum += model.GetSourceFile(a).size();
        sum += model.IsInPrologue(a);
        std::uint32_t s = 0, e = 0, l = 0;
        model.GetFunctionRange(a, &s, &e, &l);
        for (const char* name : {"_main", "_i", "x"}) sum += model.FindLocalSymbol(name, a, 0x100).found;
    }
    // At most 8 files by 4 lines, 32 rounds, each with a fresh entry holding one new breakpoint.
    for (const std::string& f : files)
        for (int line : {0, 1, 5, 100000}) {
            std::uint32_t address = 0;
            model.AddressFromLine(f, line, address);
            sum += static_cast<std::uint32_t>(model.NextValidLine(f, line));
            nwb::BREAKPOINTFILE entry;
            entry.file = f;
            entry.breakpoints = {{line, nwb::kBreakpointNew, 0, 0}};
            int moved = 0;
            model.ResolveBreakpoints(0, &entry, &moved, nullptr);
        }
    sum += static_cast<std::uint64_t>(model.GetSectionStart(".text")) + static_cast<std::uint64_t>(model.GetSectionEnd("$Pad"));
    // Both arms give 0: a run fails only by crashing or by a sanitizer's report, not by a query's
    // answer.
    return sum == 0x12345678 ? 0 : 0;
}
