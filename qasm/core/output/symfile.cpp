// The symbol file of an absolute run: every external symbol with its address.
#include <cstdio>
#include <string>

#include "qasm/core/output/output.h"

std::string omfSymbolFileText(const OmfObject& object) {
    std::string out;
    char buf[80];
    for (const OmfSymbolEntry& e : object.symbols) {
        if (e.symbol.storageClass != coff::kClassExternal) continue;
        std::uint32_t value = e.symbol.value;
        const std::int16_t n = e.symbol.sectionNumber;
        // A symbol of an absolute section has its address already.
        if (n > 0 && static_cast<std::size_t>(n) <= object.sections.size() && object.sections[n - 1]->kind != kSectionAbsolute)
            value += object.sections[n - 1]->virtualAddress;
        std::snprintf(buf, sizeof buf, e.name.size() <= 8 ? "%-8.8s" : "%-8.30s", e.name.c_str());
        out += buf;
        std::snprintf(buf, sizeof buf, " X %08lX\n", static_cast<unsigned long>(value));
        out += buf;
    }
    return out;
}

