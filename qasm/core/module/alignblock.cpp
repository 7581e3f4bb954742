// Operand-less ALIGN: pads the current section to a 128-unit block with the
// module's fill value.
#include "qasm/core/module/module.h"

#include "qasm/core/object/section.h"

void asmAlignBlock() {
    SectionRecord* section = g_currentSection;
    if (!section) return;
    omfAccumBegin();
    while (section->location % 128 != 0) {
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
