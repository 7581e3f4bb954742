// Decoding and execution of one instruction (executors being filled in).
#include "sim/orvob/cpu.h"

namespace orvob {

bool Cpu::ExecuteInstruction(uint32_t physical, uint32_t& length) {
    (void)physical;
    (void)length;
    return false;
}

}  // namespace orvob
