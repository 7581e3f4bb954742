/*
 * Builds lookup tables from the linked lists of a loaded program and answers address, line, file,
 * function and variable questions from them. Set stores the list pointers and runs BuildIndex,
 * which makes one walk of line entries per module, address maps, interval covers and the
 * placements of copied code. The const queries then read these tables, or scan the lists directly
 * for functions, sections and symbols. The tables hold pointers into the lists, so the lists must
 * stay alive and unchanged until the next Set or Clear.
 */
#include "ide/debug/debug_queries.h"

#include <algorithm>
#include <cctype>
#include <queue>
#include <cstring>

#include "coff/coff.h"
#include "ide/debug/debug_paths.h"
#include "ide/project/text_lines.h"

namespace nwb {

// Example: [0,100) with payload 0, then [50,150) with payload 1, give the starts 0, 50, 100, 150
// and the payloads 0, 0, 1, -1. The last piece stays -1, because every interval has ended by the
// last bound. Empty or reversed intervals are dropped but keep their place in the order.
void FirstCover::Build(const std::vector<Interval>& intervals) {
    Clear();
    std::vector<uint32_t> bounds;
    bounds.reserve(intervals.size() * 2);
    for (const Interval& i : intervals)
        if (i.start < i.end) {
            bounds.push_back(i.start);
            bounds.push_back(i.end);
        }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    if (bounds.empty()) return;
    // Sweep the pieces; the covering intervals wait in a heap by precedence.
    std::vector<std::size_t> order(intervals.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return intervals[a].start < intervals[b].start; });
    // A min-heap of interval indexes: the lowest index is the earliest interval and wins. Only the
    // top is checked for having ended, so ended intervals may wait below it until they surface.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> active;
    std::size_t next = 0;
    starts_ = bounds;
    payloads_.assign(bounds.size(), -1);
    for (std::size_t k = 0; k < bounds.size(); ++k) {
        const uint32_t at = bounds[k];
        while (next < order.size() && intervals[order[next]].start <= at) {
            if (intervals[order[next]].start < intervals[order[next]].end) active.push(order[next]);
            ++next;
        }
        while (!active.empty() && intervals[active.top()].end <= at) active.pop();
        if (!active.empty()) payloads_[k] = intervals[active.top()].payload;
    }
}

int64_t FirstCover::Find(uint32_t address) const {
    // The piece holding the address is the one before the first start above it. An address below
    // every start, or an empty table, has no such piece.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), address);
    if (it == starts_.begin()) return -1;
    return payloads_[static_cast<std::size_t>(it - starts_.begin() - 1)];
}

void DebugModel::Set(ModuleListHolder* modules, CodeRange* ranges, DebugSection* sections, GlobalSymbolTable* globals,
                     int listIndex) {
    modules_ = modules;
    ranges_ = ranges;
    sections_ = sections;
    globals_ = globals;
    listIndex_ = listIndex;
    BuildIndex();
}

void DebugModel::Clear() {
    modules_ = nullptr;
    ranges_ = nullptr;
    sections_ = nullptr;
    walks_.clear();
    byAddress_.clear();
    walkByName_.clear();
    moduleByPath_.clear();
    rangeIndex_.clear();
    sourceLines_.clear();
    sourceCover_.Clear();
    placements_.clear();
}

namespace {
std::string lowerName(std::string_view path) {
    std::string s(PathFileName(path));
    // tolower is undefined for negative values, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void DebugModel::BuildIndex() {
    walks_.clear();
    byAddress_.clear();
    walkByName_.clear();
    moduleByPath_.clear();
    rangeIndex_.clear();
    sourceLines_.clear();
    sourceCover_.Clear();
    // A placement pairs a section with its twin: the twin's address is the program side, the
    // section's own address the run side.
    placements_.clear();
    // Code only: a copy of data (its records moved to the copy as well) is no place a PC runs.
    for (const DebugSection* s = sections_; s; s = s->next)
        if (s->twin && s->twin != s && s->size != 0 && s->lineCount != 0)
            placements_.push_back({s->twin->address, s->address, s->size});
    for (const CodeRange* r = ranges_; r; r = r->next) {
        RangeIndex ri{r, {}, {}};
        std::vector<FirstCover::Interval> intervals;
        for (const FileRange* f = r->files; f; f = f->next) {
            // The payload is the file's index in ri.files, so it must be taken before the push.
            // List order is precedence: where file ranges overlap, the earlier one answers.
            intervals.push_back({f->start, f->end, static_cast<uint32_t>(ri.files.size())});
            ri.files.push_back(f);
        }
        ri.cover.Build(intervals);
        rangeIndex_.push_back(std::move(ri));
    }
    // Ranges and placements are ready by now, so their queries work even without modules.
    if (!modules_) return;
    std::vector<FirstCover::Interval> sourceIntervals;
    for (DebugModule* m = modules_->modules; m; m = m->next) {
        Walk w{m, {}, {}};
        const LineList& list = m->lines[listIndex_];
        // Separator entries mark where a file range starts; they answer no lookup.
        auto take = [&w](const LineEntry* e) {
            if (e->line != 0) w.entries.emplace_back(e->line, e->address);
        };
        // C and C++ modules are walked function by function, in the order of the function list, so
        // their entries need not ascend by line or address. Other modules use the flat line list.
        if (IsCModulePath(m->path)) {
            for (const DebugFunction* f = m->functions; f; f = f->next)
                for (const LineEntry* e = f->firstLine; e; e = e->next) {
                    take(e);
                    // Checked after take, so the function's end entry is included.
                    if (e == f->endLine) break;
                }
        } else if (list.head) {
            for (const LineEntry* e = list.head->next; e; e = e->next) take(e);
        }
        int best = 0;
        for (const auto& [line, address] : w.entries) w.prefixMax.push_back(best = std::max(best, line));
        // walks_.size() is this walk's index only until the push_back below. try_emplace keeps the
        // first module of a name, and the key drops folders and case, while moduleByPath_ uses the
        // path exactly as written.
        walkByName_.try_emplace(lowerName(m->path), walks_.size());
        moduleByPath_.try_emplace(m->path, m);
        walks_.push_back(std::move(w));
        if (IsCSourceFile(m->path)) {
            for (const LineEntry* e = list.head; e; e = e->next) {
                if (e->line == 0) continue;
                const LineEntry* n = e->next;
                while (n && n->line == 0) n = n->next;
                // A line reaches up to the next entry with a nonzero line. The module's last one
                // reaches to the end of the file range of the same path that holds it. If there is
                // none, end stays 0 and Build drops the interval.
                uint32_t end = 0;
                if (n) {
                    end = n->address;
                } else {
                    for (const CodeRange* r = ranges_; r && !end; r = r->next)
                        for (const FileRange* f = r->files; f; f = f->next)
                            if (f->path == m->path && e->address >= f->start && e->address < f->end) {
                                end = f->end;
                                break;
                            }
                }
                // The payload is the index that the emplace_back below fills, so the two must stay
                // in this order.
                sourceIntervals.push_back({e->address, end, static_cast<uint32_t>(sourceLines_.size())});
                sourceLines_.emplace_back(m, e->line);
            }
        }
        for (const LineEntry* e = list.head; e; e = e->next) {
            if (e->line == 0) continue;
            auto [it, fresh] = byAddress_.try_emplace(e->address, m, e->line);
            // The first entry of a module answers for it; a later module overrides.
            if (!fresh && it->second.first != m) it->second = {m, e->line};
        }
    }
    // Built once over all modules, so where lines of two modules overlap, the earlier module wins,
    // unlike in byAddress_.
    sourceCover_.Build(sourceIntervals);
}

std::size_t DebugModel::Walk::FirstAtOrAbove(int line) const {
    // prefixMax has one value per entry, so the result indexes entries directly and equals its
    // size when no line is high enough.
    return static_cast<std::size_t>(std::lower_bound(prefixMax.begin(), prefixMax.end(), line) - prefixMax.begin());
}

bool DebugModel::HasLineInfo() const {
    if (!modules_) return false;
    for (const DebugModule* m = modules_->modules; m; m = m->next)
        if (m->lines[listIndex_].head) return true;
    return false;
}

bool DebugModel::HasLinesOf(const std::string& file) const {
    const std::string name = lowerName(file);
    // Scans all walks instead of using WalkOf, since the first module of that name may have no
    // entries while a later one does.
    return std::any_of(walks_.begin(), walks_.end(),
                       [&](const Walk& w) { return !w.entries.empty() && lowerName(w.module->path) == name; });
}

bool DebugModel::LineFromAddress(uint32_t address, std::string& file, int& line) const {
    // Only the exact address of an entry matches; an address inside a line's code fails here. On
    // failure, file and line are left as they were.
    const auto it = byAddress_.find(address);
    if (it == byAddress_.end()) return false;
    file = it->second.first->path;
    line = it->second.second;
    return true;
}

const DebugModel::Walk* DebugModel::WalkOf(const std::string& file) const {
    const auto it = walkByName_.find(lowerName(file));
    // The pointer goes into walks_ and holds only until the next Set or Clear.
    return it == walkByName_.end() ? nullptr : &walks_[it->second];
}

bool DebugModel::AddressFromLine(const std::string& file, int line, uint32_t& address) const {
    const Walk* w = WalkOf(file);
    if (!w) return false;
    const std::size_t i = w->FirstAtOrAbove(line);
    // Also catches a walk without entries, where both sides are 0.
    if (i == w->entries.size()) return false;
    address = w->entries[i].second;
    return true;
}

int DebugModel::NextValidLine(const std::string& file, int line) const {
    const Walk* w = WalkOf(file);
    if (!w || w->entries.empty()) return line;
    const std::size_t i = w->FirstAtOrAbove(line);
    if (i < w->entries.size()) return w->entries[i].first;
    const int last = w->entries.back().first;
    return last < line ? last : line;
}

void DebugModel::ResolveBreakpoints(int mode, BREAKPOINTFILE* entry, int* moved, const MarkerMove& move) const {
    if (moved) *moved = 0;
    if (!entry) return;
    // Mode 1 (every breakpoint sent again, as at a session's start) takes the new ones too: one
    // set before the program's debug information was read has no address of its own yet.
    const auto wanted = [mode](int state) {
        return state == kBreakpointNew || (mode == 1 && state == kBreakpointSet);
    };
    const std::string_view name = PathFileName(entry->file);
    // Every module of that name is visited, not just the first. A later one overwrites the
    // address, and it searches from the line an earlier one may already have moved the breakpoint
    // to.
    for (const Walk& w : walks_) {
        if (!EqualNoCase(PathFileName(w.module->path), name) || w.entries.empty()) continue;
        for (SBREAKPOINTLIST& bp : entry->breakpoints) {
            if (!wanted(bp.state)) continue;
            const auto exact = std::find_if(w.entries.begin(), w.entries.end(),
                                            [&](const auto& e) { return e.first == bp.line; });
            if (exact != w.entries.end()) {
                bp.address = exact->second;
                continue;
            }
            const std::size_t i = w.FirstAtOrAbove(bp.line);
            // back() is valid because walks without entries were skipped above. No entry equals
            // the old line here, so the line really changes and the callback reports a true move.
            const auto& target = i < w.entries.size() ? w.entries[i] : w.entries.back();
            const int old = bp.line;
            bp.line = target.first;
            bp.address = target.second;
            if (move) move(entry->file, old, bp.line);
            if (moved) *moved = 1;
        }
    }
}

std::string DebugModel::GetSourceFile(uint32_t address) const {
    for (const RangeIndex& r : rangeIndex_) {
        // The first range holding the address decides. If none of its files covers the address,
        // the result is empty and later ranges are not tried.
        if (address < r.range->start || address >= r.range->end) continue;
        const int64_t f = r.cover.Find(address);
        return f < 0 ? "" : r.files[static_cast<std::size_t>(f)]->path;
    }
    return "";
}

bool DebugModel::InCodeRange(uint32_t address) const {
    for (const CodeRange* r = ranges_; r; r = r->next)
        if (address >= r->start && address < r->end) return true;
    return false;
}

// The unsigned subtraction tests both bounds at once, since an address below the start wraps to a
// huge value. With programStart 0x8000, runStart 0x200 and size 0x100, 0x8010 becomes 0x210, while
// 0x7FFF is returned unchanged.
uint32_t DebugModel::RunAddressOf(uint32_t programAddress) const {
    for (const Placement& p : placements_)
        if (programAddress - p.programStart < p.size) return p.runStart + (programAddress - p.programStart);
    return programAddress;
}

// The reverse of RunAddressOf. Two banks stored at 0x8000 and 0x9000 that both run at 0x200 give
// 0x8010 and 0x9010 for 0x210. The result is never empty.
std::vector<uint32_t> DebugModel::ProgramAddressesAt(uint32_t runAddress) const {
    std::vector<uint32_t> out;
    for (const Placement& p : placements_)
        if (runAddress - p.runStart < p.size) out.push_back(p.programStart + (runAddress - p.runStart));
    if (out.empty()) out.push_back(runAddress);
    return out;
}

bool DebugModel::FindSourceLine(uint32_t address, std::string& file, int& line) const {
    const int64_t i = sourceCover_.Find(address);
    if (i < 0) return false;
    file = sourceLines_[static_cast<std::size_t>(i)].first->path;
    line = sourceLines_[static_cast<std::size_t>(i)].second;
    return true;
}

DebugModule* DebugModel::FindModule(const std::string& path) const {
    const auto it = moduleByPath_.find(path);
    return it == moduleByPath_.end() ? nullptr : it->second;
}

DebugFunction* DebugModel::FunctionAt(const DebugModule* module, uint32_t address) {
    if (!module) return nullptr;
    for (DebugFunction* f = module->functions; f; f = f->next)
        if (f->start <= address && address < f->end) return f;
    return nullptr;
}

bool DebugModel::IsInPrologue(uint32_t address) const {
    // An unknown file gives a null module, which FunctionAt turns into a null function, so m is
    // valid once f is.
    const DebugModule* m = FindModule(GetSourceFile(address));
    const DebugFunction* f = FunctionAt(m, address);
    if (!f) return false;
    // Only the start address itself counts, and it is that of the first function in the module
    // with this name.
    for (const DebugFunction* g = m->functions; g; g = g->next)
        if (g->name == f->name) return g->start == address;
    return false;
}

int64_t DebugModel::GetSectionStart(const char* name) const {
    for (const DebugSection* s = sections_; s; s = s->next)
        if (std::strcmp(s->name, name) == 0) return s->codeStart;
    return -1;
}

int64_t DebugModel::GetSectionEnd(const char* name) const {
    for (const DebugSection* s = sections_; s; s = s->next)
        if (std::strcmp(s->name, name) == 0) return s->codeEnd;
    return -1;
}

bool DebugModel::GetFunctionRange(uint32_t address, uint32_t* start, uint32_t* end, uint32_t* endLine) const {
    if (!modules_) return false;
    for (const DebugModule* m = modules_->modules; m; m = m->next)
        if (const DebugFunction* f = FunctionAt(m, address)) {
            if (start) *start = f->start;
            if (end) *end = f->end;
            // Despite its name, endLine receives the address of the end entry, not a line number,
            // and 0 when there is no such entry.
            if (endLine) *endLine = f->endLine ? f->endLine->address : 0;
            return true;
        }
    return false;
}

namespace {
const DebugSymbol* findIn(const DebugSymbol* list, const char* name) {
    for (; list; list = list->next)
        if (std::strcmp(list->name, name) == 0) return list;
    return nullptr;
}
}  // namespace

// Searches from the innermost scope outwards: blocks, function statics, parameters, module
// statics, then globals. A pc or frame base of -1 ends the lookup at once, and so does a pc
// without a source file, even for a global. From the tags assignment on, a failed lookup still
// carries the tag chain.
SymbolLookup DebugModel::FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase) const {
    SymbolLookup result;
    if (!modules_ || pc == -1 || frameBase == -1) return result;
    result.tags = modules_->allTags;
    const std::string file = GetSourceFile(static_cast<uint32_t>(pc));
    if (file.empty()) return result;
    const DebugSymbol* found = nullptr;
    const DebugModule* m = FindModule(file);
    if (m) {
        const DebugFunction* f = m->functions ? FunctionAt(m, static_cast<uint32_t>(pc)) : nullptr;
        // A module without functions still offers its statics. If it has functions but none holds
        // the pc, its statics are skipped and only the globals remain.
        if (!m->functions || f) {
            if (f) {
                std::vector<const DebugBlock*> chain;  // outermost first
                // Keeps one block per nesting level around the pc. If depths 1, 2, 3 are on the
                // chain and another block of depth 2 holds the pc, 3 and 2 are popped and the
                // chain becomes 1, 2.
                for (const DebugBlock* b = f->blocks; b; b = b->next) {
                    if (!(b->start <= pc && pc < b->end)) continue;
                    while (!chain.empty() && chain.back()->depth >= b->depth) chain.pop_back();
                    chain.push_back(b);
                }
                for (auto it = chain.rbegin(); it != chain.rend() && !found; ++it) {
                    found = findIn((*it)->statics, name);
                    if (!found) found = findIn((*it)->locals, name);
                }
                if (!found) found = findIn(f->statics, name);
                if (!found) found = findIn(f->params, name);
            }
            if (!found) found = findIn(m->statics, name);
        }
    }
    if (!found && globals_)
        if (const GlobalSymbol* g = globals_->FindByName(name)) found = &g->sym;
    if (!found) return result;
    result.symbol = *found;
    // The copy is cut from its list, so a caller cannot walk on into the neighbouring symbols.
    result.symbol.next = nullptr;
    // These two classes hold an offset from the frame: offset -2 with frame base 1024 gives 1022.
    // Other classes keep their value. Only the copy changes, so the model can serve the next
    // frame.
    if (found->storageClass == coff::kClassAutomatic || found->storageClass == coff::kClassArgument)
        result.symbol.value = static_cast<int32_t>(found->value + frameBase);
    result.found = true;
    return result;
}

}  // namespace nwb
