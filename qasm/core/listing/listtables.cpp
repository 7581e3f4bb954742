// The closing tables of the listing: symbols, cross-references and the
// machine-instruction reference counts.
#include <cstdio>
#include <string>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

constexpr std::size_t kXrefLineText = 40;

// Predefined and bookkeeping sections, and sections nothing used, stay out
// of the symbol table.
bool listedInSymbolTable(const SymbolRecord* s) {
    // Only symbols that name a section are filtered; all others are listed at once. Such a symbol
    // must have its section record here, since it is dereferenced, and a predefined section stays
    // out even with kSectUsed set.
    if (!symNamesSection(s)) return true;
    const SectionRecord* sect = s->section;
    if (sect->kind == kSectionBookkeeping || (sect->flags & kSectPredefined)) return false;
    return (sect->flags & kSectUsed) != 0;
}

std::string symbolValue(const SymbolRecord* s) {
    // Both fixed words are eight characters wide, like a %08lX value, which keeps the section
    // column aligned.
    if (symNamesSection(s)) return "Section ";
    if (s->kind == kKindExternal && s->binding == kBindExternal) return "External";
    return lstValueText(s);
}

// Empty when a link from the symbol to its section's name is missing; the table then shows nothing
// in the section column.
std::string sectionName(const SymbolRecord* s) {
    return s->section && s->section->symbol && s->section->symbol->name ? s->section->symbol->name : "";
}

}  // namespace

void lstSymbolTable() {
    std::int32_t n = 0;
    SymbolRecord** sorted = symSortForListing(&n);
    lstNewPage("Symbol Name                      Value\t  Section");
    unsigned long lines = 0;
    char buf[256];
    for (std::int32_t i = 0; i < n; ++i) {
        const SymbolRecord* s = sorted[i];
        // Skipped symbols do not reach the count, so the closing total is that of the printed
        // lines and can be less than n.
        if (!listedInSymbolTable(s)) continue;
        std::snprintf(buf, sizeof buf, "%-32.32s %s %s\n", s->name, symbolValue(s).c_str(), sectionName(s).c_str());
        lstPrint(buf);
        ++lines;
    }
    lstPrint("\n");
    std::snprintf(buf, sizeof buf, "%5lu Symbols.\n", lines);
    lstPrint(buf);
}

void lstCrossReference() {
    std::int32_t n = 0;
    SymbolRecord** sorted = symSortForListing(&n);
    lstNewPage("Symbol Name                      References");
    char buf[256];
    for (std::int32_t i = 0; i < n; ++i) {
        const SymbolRecord* s = sorted[i];
        if (!s->references) continue;
        const char* name = s->name;
        std::string text;
        for (const CrossReference* r = s->references; r; r = r->next) {
            char entry[32];
            std::snprintf(entry, sizeof entry, r->key == 0 ? "%5ld*" : "%5ld ", static_cast<long>(r->line));
            text += entry;
            // The row is written once its text passes 40 characters: six entries make 36, the
            // seventh makes 42, so a row normally holds seven. Emptying name then leaves the
            // continuation rows indented under the first.
            if (text.size() > kXrefLineText) {
                std::snprintf(buf, sizeof buf, "%-32.32s %s\n", name, text.c_str());
                lstPrint(buf);
                name = "";
                text.clear();
            }
        }
        // Writes the remainder. After exactly seven or fourteen such entries the loop has already
        // written everything, and no empty row follows.
        if (!text.empty()) {
            std::snprintf(buf, sizeof buf, "%-32.32s %s\n", name, text.c_str());
            lstPrint(buf);
        }
    }
}

void lstInstructionStatistics() {
    lstNewPage("Machine Instruction Reference Count");
    char buf[256];
    for (std::int32_t i = 0; i < g_descriptor.instructionCount; ++i) {
        const InstructionRow& row = g_descriptor.instructions[i];
        std::snprintf(buf, sizeof buf, "%19.19s %ld\n", row.mnemonic ? row.mnemonic : "", static_cast<long>(row.refCount));
        lstPrint(buf);
    }
    const auto* pages = static_cast<const OpcodePage*>(g_descriptor.opcodePages);
    // Without opcode pages the report ends after the mnemonic counts.
    if (!pages) return;
    for (std::int32_t p = 0; p < g_descriptor.opcodePageCount; ++p) {
        const OpcodePage& page = pages[p];
        std::string header;
        std::snprintf(buf, sizeof buf, "Machine Instruction Page %d Reference Counts. ", static_cast<int>(p));
        header = buf;
        // The header shows at most four prefixes, even when prefixCount is larger.
        for (std::int32_t k = 0; k < page.prefixCount && k < 4; ++k) {
            std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(page.prefixes[k]));
            header += buf;
        }
        lstNewPage(header.c_str());
        std::uint32_t largest = 0;
        for (std::uint32_t c : page.counters) largest = c > largest ? c : largest;
        int width = 2;
        // Sizes the columns from the page's largest counter: 250 is stepped to 25 and then 2,
        // which raises the width from 2 to 4 and leaves a blank before a three-digit count.
        for (std::uint32_t m = largest; m > 10; m /= 10) ++width;
        width = width > 12 ? 12 : width;  // a 32-bit counter needs no more
        std::string labels;
        for (int col = 0; col < 16; ++col) {
            std::snprintf(buf, sizeof buf, "%*X", width, static_cast<unsigned>(col));
            labels += buf;
        }
        // The leading blank stands above the row digit, so each label ends over the last digit of
        // its column.
        lstPrint(" " + labels + "\n");
        for (int row = 0; row < 16; ++row) {
            std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(row));
            std::string line = buf;
            for (int col = 0; col < 16; ++col) {
                // The row is the high hex digit of the counter's index and the column the low one:
                // row 3, column A reads counters[58], index 3A.
                std::snprintf(buf, sizeof buf, "%*ld", width, static_cast<long>(page.counters[row * 16 + col]));
                line += buf;
            }
            lstPrint(line + "\n");
        }
    }
}
