// NrXtensaDebugger: the debug target of Xtensa projects. It keeps no debug
// model; the source-level questions go to the debugger bridge reached through
// its connection.
#pragma once
#include <memory>

#include "ide/debug/common_debugger.h"
#include "ide/debug/disassembly_line.h"
#include "ide/debug/family_rows.h"
#include "toolhost/xtensa_bridge.h"

namespace nwb {

using toolhost::kDisasmMaxUnits;
using toolhost::XT_DISASM;

class NrXtensaDebugger : public NrCommonDebugger {
public:
    static constexpr uint16_t kDisassemblyRecords = 145;

    NrXtensaDebugger(DebugHost& host, std::unique_ptr<NrXtensaComm> comm);
    ~NrXtensaDebugger() override;

    bool LineFromAddress(uint32_t address, std::string& file, int& line) override;
    bool AddressFromLine(const std::string& file, int line, uint32_t& address) override;
    void ClearDebugInfo() override {}
    bool Load(const std::string& path) override;
    bool HasDebugInfo(const std::string& file) override;
    bool HasLineInfo() override;
    int NextValidLine(const std::string&, int line) override { return line; }
    void ResolveBreakpoints(int mode, BREAKPOINTFILE** entry, int* moved) override;
    void GetFunctionList(std::vector<std::string>*) override {}
    bool GetSymbolInfo(const char*, char*, char*, int*, int*, std::string*, int*) override { return false; }
    NrCommonComm* GetComm() override { return comm_.get(); }
    bool FindSourceLine(uint32_t address, std::string& file, int& line) override;
    bool FindFunctionLine(std::string&, const std::string&, int*) override { return false; }
    bool GetCallStack(std::vector<std::string>& out, const StackFrames& frames) override;
    // The debugger's stack lines begin with the frame the program stands in.
    bool CallStackOutermostFirst() const override { return false; }
    int64_t GetReturnAddress() override { return -1; }
    int64_t GetPrologueReturnAddress() override { return -1; }
    std::unique_ptr<ExprValue> EvaluateExpression(const std::string&) override { return nullptr; }
    AssignResult AssignExpression(const std::string&, const std::string&, bool) override { return {true, {}}; }
    bool IsInPrologue(uint32_t) override { return false; }
    bool GetOverlayInfo(uint32_t) override { return false; }
    int64_t GetSectionStart(const char*) override { return -1; }
    // The outside debugger keeps the program's sections to itself.
    std::optional<bool> ProgramBeginsAt(uint32_t) override { return std::nullopt; }
    int64_t GetSectionEnd(const char*) override { return -1; }
    bool GetFunctionRange(uint32_t, uint32_t*, uint32_t*, uint32_t*) override { return false; }
    bool HasOverlayManager() override { return false; }
    // The outside debugger keeps its frames to itself.
    int64_t GetPrologueFrameBase() override { return kUnknownFrameBase; }
    // Its stack is the outside debugger's too: Step Out of assembly is the one instruction step.
    bool ReturnCandidates(std::vector<uint32_t>&) override { return false; }

    // The records a listing of this many lines needs at most.
    static constexpr int kMaxDisassemblyLines = kDisassemblyRecords - 2;

    // Disassembled lines from `address` into `lines` (room for kMaxDisassemblyLines), the rows of
    // every disassembly listing: address, text, the length up to the next line's address and that
    // line's code units from `code` (`codeUnits` of them from `address` on; at most
    // kDisasmMaxUnits a line). Answers the lines filled: the bridge's count minus 2, 0 when the
    // bridge fails.
    int GetDisassembly(XT_DISASM* lines, uint32_t address, const uint16_t* code, std::size_t codeUnits) override;
    // The groups travel through the connection's register groups; no sets of the target's own.
    BankedRegisterSets* BankedRegisters() override { return nullptr; }

private:
    CSimApp* Sim();
    std::unique_ptr<NrXtensaComm> comm_;
    std::vector<std::string> stack_;  // the lines of the last call stack
};

}  // namespace nwb
