// The disassembly listing: instruction boundaries from the opcode table,
// texts from the disassembler library.
#include <cstdio>
#include <vector>

#include "sim/velk/program/velk_simulator.h"

namespace velk {

namespace {
// Bytes of the instruction starting with the opcode, as the walk counts
// them: D2 is two bytes long whatever its trace length says.
uint32_t WalkLength(const VelkCore& core, uint8_t opcode) {
    if (opcode == 0xD2) return 2;
    return core.Row(VelkCore::RowOf(opcode)).length + 1;
}
}  // namespace

uint32_t VelkSimulator::MeasureInstructions(uint16_t target, uint32_t& count, uint16_t& start) {
    const uint32_t reset = core_.Settings().resetAddress;
    const uint32_t first = target >= reset ? reset : 0;
    const uint32_t last = target >= reset ? 0xFFFF : reset - 1;
    uint32_t a = first;
    for (;;) {
        const uint32_t length = WalkLength(core_, core_.FetchProgramByte(static_cast<uint16_t>(a)));
        if (a + length > target) break;
        a = (a + length) % 0x10000;
        if (a < first) break;  // wrapped without reaching the target
    }
    start = static_cast<uint16_t>(a);
    uint32_t n = 0;
    while (n < count) {
        const uint32_t length = WalkLength(core_, core_.FetchProgramByte(static_cast<uint16_t>(a)));
        if (a > last) break;
        a = (a + length) % 0x10000;
        ++n;  // past FFFFh the region goes on at 0000h
    }
    count = n;
    return (a - start) % 0x10000;
}

void VelkSimulator::ListDisassembly(unsigned target, unsigned count) {
    uint32_t n = count;
    uint16_t start = 0;
    const uint32_t bytes = MeasureInstructions(static_cast<uint16_t>(target), n, start);
    // Two more units than measured: the library may look three bytes ahead.
    std::vector<uint16_t> units(bytes + 2);
    for (uint32_t i = 0; i < units.size(); ++i) units[i] = core_.ProgramMemory()[(start + i) % 0x10000];
    if (!disasm_.Loaded() && !disasm_.Load(kDisasmLibraryName)) {
        io_.Print("\n disassembly library is not loaded");
        return;
    }
    std::vector<DisassemblyLine> lines;
    disasm_.DisassembleRange(lines, start, units.data(), static_cast<uint16_t>(bytes), static_cast<uint16_t>(n));
    for (const DisassemblyLine& line : lines) {
        char head[80];
        int used = std::snprintf(head, sizeof head, "%04X : ", line.address & 0xFFFF);
        for (uint16_t i = 0; i < line.length && used < 70; ++i)
            used += std::snprintf(head + used, sizeof head - used, "%02X ", line.code[i]);
        io_.Print("\n%-20s : %s", head, line.text);
    }
}

}  // namespace velk
