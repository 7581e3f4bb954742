// The decoder directive's warning: a decoder directive left pending when the
// next statement is not an instruction.
#include "qasm/core/descriptor/descriptor.h"

#include "qasm/core/diag/diag.h"

void miClearDecoderFlags() { g_descriptor.decoderFlags = 0; }

void miCheckDecoderFlags() {
    if (g_descriptor.decoderFlags != 0) asmWarning(kWarnDecoderDirectiveShouldPrecedeInstruction);
}
