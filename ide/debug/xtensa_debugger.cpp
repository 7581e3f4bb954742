/*
 * Answers the debugger's questions about source lines, breakpoints, the call stack and disassembly
 * by passing them to the bridge object that the Xtensa connection hands out. Each query fetches
 * that bridge anew and reports failure when there is none. GetCallStack must run before
 * FindSourceLine, because the latter parses the stack text that the former keeps in stack_.
 */
#include "ide/debug/xtensa_debugger.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace nwb {

// Owns the connection through comm_; pComm_ only borrows it, and is taken from comm_ because comm
// is empty after the move.
NrXtensaDebugger::NrXtensaDebugger(DebugHost& host, std::unique_ptr<NrXtensaComm> comm)
    : NrCommonDebugger(host), comm_(std::move(comm)) {
    // The PC, status and memory operations use the Xtensa connection too.
    pComm_ = comm_.get();
}

NrXtensaDebugger::~NrXtensaDebugger() = default;

CSimApp* NrXtensaDebugger::Sim() { return comm_ ? comm_->GetSim() : nullptr; }

bool NrXtensaDebugger::LineFromAddress(uint32_t address, std::string& file, int& line) {
    CSimApp* sim = Sim();
    return sim && sim->LineNoFromAddress(address, file, line);
}

bool NrXtensaDebugger::AddressFromLine(const std::string& file, int line, uint32_t& address) {
    CSimApp* sim = Sim();
    return sim && sim->AddressFromLineNo(file, line, address);
}

// The path is set first because the download command carries no file name itself.
bool NrXtensaDebugger::Load(const std::string& path) {
    if (!comm_) return false;
    comm_->SetApplicationName(path);
    return comm_->SendCommand(targetconn::code::kDownloadHex) != 0;
}

bool NrXtensaDebugger::HasDebugInfo(const std::string&) { return HasLineInfo(); }

bool NrXtensaDebugger::HasLineInfo() {
    CSimApp* sim = Sim();
    return sim && sim->IsThereLineDebugInfo();
}

void NrXtensaDebugger::ResolveBreakpoints(int mode, BREAKPOINTFILE** entry, int*) {
    // A breakpoint keeps its line here (the debugger places it), so none is reported as moved:
    // the group would tell the user of moves to the next valid line that never happened.
    if (mode == 0 || !entry || !*entry) return;
    BREAKPOINTFILE* e = *entry;
    if (e->file.empty()) return;
    for (SBREAKPOINTLIST& bp : e->breakpoints) {
        // A nonzero address counts as resolved and is kept; a failed lookup leaves 0, so a later
        // call tries again.
        if (bp.address != 0) continue;
        uint32_t address = 0;
        if (AddressFromLine(e->file, bp.line, address)) bp.address = address;
    }
}

bool NrXtensaDebugger::GetCallStack(std::vector<std::string>& out, const StackFrames&) {
    // Cleared before anything can fail, so FindSourceLine never reads frames of an earlier stop;
    // out is only appended to.
    stack_.clear();
    CSimApp* sim = Sim();
    if (!sim) return false;
    std::vector<std::string> lines;
    const bool ok = sim->GetStackInfo(lines);
    if (ok)
        for (const std::string& l : lines) {
            out.push_back(l);
            stack_.push_back(l);
        }
    return ok;
}

bool NrXtensaDebugger::FindSourceLine(uint32_t, std::string& file, int& line) {
    // On entry line is an index into stack_, on success it becomes the source line number. The
    // last entry is refused, and so is any index when the stack is empty.
    if (line < 0 || static_cast<int64_t>(line) >= static_cast<int64_t>(stack_.size()) - 1) return false;
    const std::string& text = stack_[static_cast<std::size_t>(line)];
    const std::size_t colon = text.find_last_of(':');
    if (colon == std::string::npos) return false;
    const std::size_t blank = text.find_last_of(' ', colon);
    const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
    file = text.substr(start, colon - start);
    line = std::atoi(text.c_str() + colon + 1);
    return true;
}

// The caller's lines array needs room for kMaxDisassemblyLines entries; the return value says how
// many were filled.
int NrXtensaDebugger::GetDisassembly(XT_DISASM* lines, uint32_t address, const uint16_t* code,
                                     std::size_t codeUnits) {
    CSimApp* sim = Sim();
    if (!sim || !lines) return 0;
    std::vector<XT_DISASM> records(kDisassemblyRecords);
    uint16_t count = kDisassemblyRecords;
    if (!sim->GetDisAssembleInstructions(records.data(), address, count)) return 0;
    const int result = std::clamp(static_cast<int>(count) - 2, 0, kMaxDisassemblyLines);
    // The code units follow the lines: line i's start where line i - 1's length ended.
    std::size_t at = 0;
    int filled = 0;
    for (; filled < result && !records[static_cast<std::size_t>(filled)].text.empty(); ++filled) {
        const XT_DISASM& r = records[static_cast<std::size_t>(filled)];
        XT_DISASM& line = lines[filled];
        line.address = r.address;
        line.text = r.text;
        // A line's length is the distance to the next record's address: 0x100 followed by 0x103
        // gives 3.
        const uint32_t distance = records[static_cast<std::size_t>(filled) + 1].address - r.address;
        line.length = static_cast<uint16_t>(std::min<uint32_t>(distance, UINT16_MAX));
        std::fill(std::begin(line.code), std::end(line.code), uint16_t{0});
        const std::size_t left = code && at < codeUnits ? codeUnits - at : 0;
        const std::size_t take = std::min<std::size_t>({line.length, left, std::size(line.code)});
        std::copy(code + at, code + at + take, line.code);
        // Advances by the full length even when fewer units were copied, so the next line still
        // starts at its own code.
        at += line.length;
    }
    return filled;
}

}  // namespace nwb
