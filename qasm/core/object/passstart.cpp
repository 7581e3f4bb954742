// The object layer's start of a pass: what it forgets and what it makes
// before the first statement.
#include <cstdint>

#include "names/arena.h"
#include "names/nametable.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

void sectPassStart(int pass) {
    g_omfAccum = OmfAccumulation{};
    omfClearLastRelocations();
    omfForgetFilled();
    if (pass == 1) {
        const std::uint32_t stamp = g_omf.timeStamp;
        g_omf = OmfState{};
        g_omf.timeStamp = stamp;
        omfForgetBranchSites();
        g_omf.xrefTail = &g_omf.xrefs;
        g_currentSection = nullptr;
        omfSectionListChanged();
        if (g_omfUseTargetSections) {
            omfCreateTargetSections();
        } else {
            // A stand-in section, named outside the symbol table.
            auto* s = static_cast<SymbolRecord*>(allocateZero(sizeof(SymbolRecord), 0));
            s->name = nameIntern(".text");
            SectionRecord* text = omfCreateSection(8, kSectionOrdinary, s, 0, 0);
            g_currentSection = text;
        }
    } else {
        omfDefineTargetSectionNames();
    }
}
