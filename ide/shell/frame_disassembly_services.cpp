/*
 * Answers what the disassembly window asks of the target by passing each request to the debug
 * side's command group. The program counter, session state, emulator type and memory transfers go
 * straight through with the group's own result. Only the Xtensa listing is converted, from the
 * group's fixed rows into the view's own lines.
 */
#include "ide/shell/frame_disassembly_services.h"

#include <algorithm>
#include <iterator>

#include "ide/debug/xtensa_debugger.h"
#include "ide/shell/frame_debug_side.h"

namespace nwb {

uint32_t FrameDisassemblyServices::ReadPC() { return debug_.Group().ReadTargetPc(); }

bool FrameDisassemblyServices::IsDebugging() { return debug_.Group().Session().IsSessionOpen(); }

int FrameDisassemblyServices::GetEmulatorType() { return debug_.Group().GetEmulatorType(); }

bool FrameDisassemblyServices::ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) {
    return debug_.Group().ReadProgramMemory(out, address, count, spaceCode);
}

bool FrameDisassemblyServices::WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count,
                                                 int spaceCode) {
    return debug_.Group().WriteProgramMemory(in, address, count, spaceCode);
}

int FrameDisassemblyServices::DisassembleXtensa(std::vector<DisassemblyLine>& lines, uint32_t address,
                                                const uint16_t* units, uint32_t count) {
    // The group's rows, the frame's one listing of the debug target, as the view's lines.
    std::vector<toolhost::XT_DISASM> rows(NrXtensaDebugger::kMaxDisassemblyLines);
    // The buffer has room for the debugger's largest listing. The result says how many rows are
    // filled; zero or less leaves the lines empty.
    const int filled = debug_.Group().DisassembleXtensa(rows.data(), address, units, count);
    lines.clear();
    for (int i = 0; i < filled; ++i) {
        const toolhost::XT_DISASM& row = rows[static_cast<size_t>(i)];
        DisassemblyLine line;
        line.address = row.address;
        line.text = row.text;
        line.length = row.length;
        // Limits the copy to the row's code array, so a longer reported length can't read past its
        // end.
        const size_t kept = std::min<size_t>(row.length, std::size(row.code));
        line.code.assign(row.code, row.code + kept);
        lines.push_back(std::move(line));
    }
    return filled;
}

}  // namespace nwb
