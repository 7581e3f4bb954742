#include "ide/build/assembler_target.h"

#include <cstdio>

namespace nwb {

AssemblerTarget AssemblerTargetOf(const TARGETINFO& target) {
    AssemblerTarget out;
    out.chip = target.chipId;
    out.category = target.familyName;
    out.exclude = target.excludeText;
    for (const ADDRRANGE* r = target.addressRanges.get(); r; r = r->next.get())
        out.ranges.push_back({r->name, r->start, r->length});
    return out;
}

bool IsDerivativeName(const std::string& chip) {
    return !chip.empty() && chip.size() <= kDerivativeNameMax && chip.find_first_of(" \t]") == std::string::npos;
}

std::string DerivativeSection(const AssemblerTarget& target) {
    // The same lines the assembler makes of the tool record: a range as its space, its start and
    // its size (the comma form). A section ends at its first empty line.
    std::string text = "[" + target.chip + "]\nCATEGORY = " + target.category + "\n";
    if (!target.exclude.empty()) text += "EXCLUDE = " + target.exclude + "\n";
    for (const AssemblerRange& r : target.ranges) {
        char line[160];
        std::snprintf(line, sizeof line, "RANGE = %s %%%lx , %%%lx\n", r.space.c_str(),
                      static_cast<unsigned long>(r.start), static_cast<unsigned long>(r.size));
        text += line;
    }
    return text + "\n";
}

}  // namespace nwb
