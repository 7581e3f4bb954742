// The line lists and code ranges of the debug model, from the sections' line
// entries: one file range per stretch of a section that one source file fills,
// functions opened and closed by their start entries, then each list sorted.
#include <algorithm>
#include <utility>
#include <vector>

#include "ide/debug/coff_debug_reader.h"
#include "ide/debug/debug_paths.h"

namespace nwb {

namespace {

// The modules by first index: their ranges follow each other in the table.
class ModuleIndex {
public:
    explicit ModuleIndex(ModuleListHolder* holder) {
        for (DebugModule* m = holder->modules; m; m = m->next) modules_.push_back(m);
    }
    // The first module whose range holds the index.
    DebugModule* Of(uint32_t index) const {
        // The search needs the modules in ascending order of first index. It finds the first
        // module that starts after the index, so the one before it is the candidate. With ranges 0
        // to 10 and 10 to 25, index 10 gives the second module and 25 gives null, as the last
        // index is exclusive.
        auto it = std::upper_bound(modules_.begin(), modules_.end(), index,
                                   [](uint32_t i, const DebugModule* m) { return i < m->firstIndex; });
        if (it == modules_.begin()) return nullptr;
        DebugModule* m = *(it - 1);
        return index < m->lastIndex ? m : nullptr;
    }

private:
    std::vector<DebugModule*> modules_;
};

DebugFunction* functionOfIndex(DebugModule* m, uint32_t index) {
    // A null result opens no function: the lines that follow still join the module's list.
    for (DebugFunction* f = m->functions; f; f = f->next)
        if (f->firstIndex == index) return f;
    return nullptr;
}

// Sorts the values and leaves the nodes linked as they are, so a function's first and last entry
// still bound the same stretch. `last` is included; null means up to the end of the list.
void sortByLine(LineEntry* first, const LineEntry* last) {
    std::vector<std::pair<uint32_t, int>> pairs;
    for (LineEntry* e = first; e; e = e->next) {
        pairs.emplace_back(e->address, e->line);
        if (e == last) break;
    }
    // Stable, so entries of the same line keep the order they had in the table.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::size_t i = 0;
    for (LineEntry* e = first; e && i < pairs.size(); e = e->next, ++i) {
        e->address = pairs[i].first;
        e->line = pairs[i].second;
    }
}

void sortModule(DebugModule* m, int listIndex) {
    LineList& list = m->lines[listIndex];
    // Outside C modules the whole list is sorted as one and the functions keep their order.
    if (!IsCModulePath(m->path)) {
        sortByLine(list.head, nullptr);
        return;
    }
    std::vector<DebugFunction*> withLines, without;
    for (DebugFunction* f = m->functions; f; f = f->next) {
        if (f->firstLine) {
            sortByLine(f->firstLine, f->endLine);
            withLines.push_back(f);
        } else {
            without.push_back(f);
        }
    }
    // Each stretch is already sorted, so its first entry holds the function's lowest line.
    // Functions without lines have no entry to compare and go last.
    std::stable_sort(withLines.begin(), withLines.end(),
                     [](const DebugFunction* a, const DebugFunction* b) { return a->firstLine->line < b->firstLine->line; });
    withLines.insert(withLines.end(), without.begin(), without.end());
    DebugFunction** tail = &m->functions;
    for (DebugFunction* f : withLines) {
        *tail = f;
        tail = &f->next;
    }
    *tail = nullptr;
}

}  // namespace

CodeRange* NrCoff::BuildLineTables(int listIndex) {
    codeRanges_ = nullptr;
    if (!holder_ || !sections_ || listIndex < 0 || listIndex > 1) return nullptr;
    const ModuleIndex moduleOf(holder_);
    CodeRange* head = nullptr;
    CodeRange** rangeTail = &head;
    for (DebugSection* s = sections_; s; s = s->next) {
        if (s->lineCount == 0) continue;
        const uint8_t* lines = nullptr;
        // The product is taken in 64 bits so that a large count cannot wrap before the bounds
        // check.
        if (!Bytes(s->lineOffset, uint64_t{coff::CoffLineNumber::kSize} * s->lineCount, lines)) return nullptr;
        auto* cr = pools_.New<CodeRange>();
        if (!cr) return nullptr;
        cr->start = s->twin->address;
        cr->end = cr->start + s->size;
        s->codeStart = cr->start;
        s->codeEnd = cr->end;
        *rangeTail = cr;
        rangeTail = &cr->next;
        const int32_t delta = AliasDelta(s);
        const int list = (s->spaceClass & 1) ? 0 : 1;

        FileRange** fileTail = &cr->files;
        FileRange* lastRange = nullptr;
        DebugModule* rangeModule = nullptr;    // the module of the current file range
        DebugModule* pendingModule = nullptr;  // the module of a range still to start
        bool newRange = false, twice = false;
        DebugFunction* open = nullptr;
        DebugModule* openModule = nullptr;
        DebugFunction* startNext = nullptr;
        // The list's tail at this moment becomes the function's last entry, so this has to run
        // before the next function's lines are appended.
        auto close = [&]() {
            if (open) open->endLine = openModule->lines[list].tail;
            open = nullptr;
        };
        auto append = [&](DebugModule* m, uint32_t address, int line) -> LineEntry* {
            auto* e = pools_.New<LineEntry>();
            if (!e) return nullptr;
            e->address = address;
            e->line = line;
            LineList& l = m->lines[list];
            (l.tail ? l.tail->next : l.head) = e;
            l.tail = e;
            return e;
        };
        for (uint32_t k = 0; k < s->lineCount; ++k) {
            const uint8_t* at = lines + coff::CoffLineNumber::kSize * k;
            const uint32_t value = coff::getLe32(at);
            const int line = coff::getLe16(at + 4);
            if (line == 0) {
                DebugModule* m = moduleOf.Of(value);
                if (!m) continue;
                if (value == m->firstIndex) {
                    close();
                    newRange = true;
                    twice = false;
                    pendingModule = m;
                    startNext = nullptr;
                } else if (m == (newRange ? pendingModule : rangeModule)) {
                    // Same module, so the file range goes on and only the function changes. While
                    // a range is still to start, its module is the one compared.
                    close();
                    startNext = functionOfIndex(m, value);
                } else {
                    // A function of another module arrived without that module's own start entry,
                    // so a range has to begin here too.
                    close();
                    newRange = true;
                    twice = true;
                    pendingModule = m;
                    startNext = functionOfIndex(m, value);
                }
                continue;
            }
            // Unsigned addition wraps, so a negative move works: 0x1000 with -0x200 gives 0xE00.
            const uint32_t address = value + static_cast<uint32_t>(delta);
            LineEntry* first = nullptr;
            if (newRange) {
                auto* fr = pools_.New<FileRange>();
                if (!fr) return nullptr;
                fr->path = pendingModule->path;
                fr->start = address;
                fr->end = cr->end;
                // The new range runs to the section's end until a later one cuts it short at its
                // own start.
                if (lastRange) lastRange->end = address;
                *fileTail = fr;
                fileTail = &fr->next;
                lastRange = fr;
                rangeModule = pendingModule;
                newRange = false;
                // A new range puts one extra entry ahead of its first line: 0, 0 after a module's
                // start entry, else a copy of that line. A function starting here takes the extra
                // entry as its first.
                first = twice ? append(rangeModule, address, line) : append(rangeModule, 0, 0);
                if (!first || !append(rangeModule, address, line)) return nullptr;
            } else if (rangeModule) {
                first = append(rangeModule, address, line);
                if (!first) return nullptr;
            } else {
                // No range has begun in this section yet, so the line has no module to go to.
                continue;
            }
            if (startNext) {
                startNext->firstLine = first;
                open = startNext;
                openModule = rangeModule;
                startNext = nullptr;
            }
        }
        if (open) {
            // Read before close() clears `open`. The section's last range then ends with this
            // function instead of at the section's end.
            const uint32_t end = open->end;
            close();
            if (lastRange) lastRange->end = end;
        }
    }
    // Sorting waits until all sections are read, because they append to the same module lists and
    // the function bounds rely on table order.
    for (DebugModule* m = holder_->modules; m; m = m->next) sortModule(m, listIndex);
    // Stored only on success; an earlier return leaves the member null.
    codeRanges_ = head;
    return head;
}

}  // namespace nwb
