// Operand-less ALIGN: pads the current section to a 128-unit block with the
// module's fill value. The padding is data, so where an earlier branch may
// still grow, the optimisation resizes it to keep the block boundary, and
// pass 2 pads from where the settled branches put it.
#include "qasm/core/module/module.h"

#include "qasm/core/object/section.h"
#include "qasm/core/state/asmstate.h"

void asmAlignBlock() {
    SectionRecord* section = g_currentSection;
    if (!section) return;
    if (g_asm.pass < 2 && section->hasBranchSites) omfMarkAlignPad();
    omfAccumBegin();
    // Counted first: units past the last location are dropped without
    // moving the location, which would never reach the block then.
    for (std::uint32_t n = (kAlignBlockUnits - section->location % kAlignBlockUnits) % kAlignBlockUnits; n > 0; --n) {
        if (section->unitWidth == 2)
            omfEmitWord(g_descriptor.fillValue);
        else if (section->unitWidth == 4)
            // A 32-bit unit takes the fill as its upper half, where the
            // opcode of a long instruction lies.
            omfEmitLong(static_cast<std::int32_t>(static_cast<std::uint32_t>(g_descriptor.fillValue) << 16));
        else
            omfEmitByte(g_descriptor.fillValue & 0xFF);
    }
    omfAccumEnd();
}
