// NrNorvaneDebugger: the debug target of the emulator and the simulators. It
// owns its connection, the block pool, the name table and the debug model of
// the last load, and leaves the stack-frame primitives to one subclass per
// processor.
#pragma once
#include <memory>

#include "ide/debug/common_debugger.h"
#include "ide/debug/debug_pools.h"
#include "ide/debug/debug_queries.h"

namespace nwb {

class NrNorvaneDebugger : public NrCommonDebugger {
public:
    // The factory hands over the connection object the target owns.
    NrNorvaneDebugger(DebugHost& host, std::unique_ptr<NrPandexComm> comm);
    ~NrNorvaneDebugger() override;

    bool LineFromAddress(uint32_t address, std::string& file, int& line) override;
    bool AddressFromLine(const std::string& file, int line, uint32_t& address) override;
    void ClearDebugInfo() override;
    bool Load(const std::string& path) override;
    bool HasDebugInfo(const std::string& file) override;
    bool HasLineInfo() override;
    int NextValidLine(const std::string& file, int line) override;
    void ResolveBreakpoints(int mode, BREAKPOINTFILE** entry, int* moved) override;
    void GetFunctionList(std::vector<std::string>* out) override;
    bool GetSymbolInfo(const char* name, char* typeByte, char* classByte, int* value, int* sectionNumber,
                       std::string* sectionName, int* sectionFlags) override;
    NrCommonComm* GetComm() override { return comm_.get(); }
    bool FindSourceLine(uint32_t address, std::string& file, int& line) override;
    std::string GetSourceFile(uint32_t address) override;
    std::unique_ptr<std::vector<FileList>> GetFileList() override;
    bool FindFunctionLine(std::string& file, const std::string& function, int* line) override;
    bool GetCallStack(std::vector<std::string>& out, const StackFrames& frames) override;
    bool CallStackOutermostFirst() const override { return true; }
    StackFrames BuildStackFrames() override;
    std::unique_ptr<ExprValue> EvaluateExpression(const std::string& text) override;
    AssignResult AssignExpression(const std::string& text, const std::string& value, bool hex) override;
    bool IsInPrologue(uint32_t address) override;
    bool GetCurrentFunctionName(const uint16_t* code, std::string& name) override;
    int64_t GetSectionStart(const char* name) override;
    std::optional<bool> ProgramBeginsAt(uint32_t address) override;
    int64_t GetSectionEnd(const char* name) override;
    bool GetFunctionRange(uint32_t address, uint32_t* start, uint32_t* end, uint32_t* endLine) override;
    bool HasOverlayManager() override { return overlayManager_ != 0; }
    // The Norvane targets list through the disassemblers.
    int GetDisassembly(toolhost::XT_DISASM*, uint32_t, const uint16_t*, std::size_t) override { return 0; }

    // The model's placements: a copy's records run at their section's address.
    std::vector<uint32_t> RunAddressesOf(uint32_t programAddress) override;
    uint32_t RunAddressOf(uint32_t programAddress) override;
    uint32_t ProgramAddressAt(uint32_t runAddress) override;

    virtual SymbolLookup FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase);
    virtual int64_t GetFramePointer() = 0;
    virtual int64_t GetSavedReturnAddress(int64_t frame) = 0;
    virtual int64_t GetPreviousFrame(int64_t frame) = 0;
    // What a family sets up once a program is loaded (the OrvoB its overlay manager).
    virtual void AfterLoad() = 0;

    // The formatted text of a value tree.
    static std::string FormatValueText(const ExprValue& value) { return FormatValue(value); }

    const DebugModel& Model() const { return model_; }
    const NrCoffDownloadStructure* DownloadChain() const { return chain_; }
    DebugPools& Pools() { return pools_; }
    ExpressionEngine& Engine() { return engine_; }
    GlobalSymbolTable* Globals() { return globals_.get(); }

protected:
    NrPandexComm* Pandex() { return comm_.get(); }
    // The PC and frame base an evaluation uses.
    void EvaluationFrame(int64_t& pc, int64_t& frameBase);
    // n units at an address in a space, low bytes assembled; -1 on failure.
    int64_t ReadValue(uint32_t address, int units, int spaceCode, bool bigEndian);
    // Reads register pair DE (4) or HL (8) of the register set.
    virtual bool ReadRegisterPair(int which, uint32_t& value);
    // Where the memory holds what the CPU runs at `runAddress` now (the OrvoB's MMU), which tells
    // banks sharing that address apart; the address itself where nothing places it.
    virtual uint32_t PlaceOfRunAddress(uint32_t runAddress) { return runAddress; }

    int listIndex_ = 1;
    int overlayManager_ = 0;
    // The longest call stack walked; a damaged stack could otherwise loop.
    static constexpr std::size_t kMaxFrames = 4096;

private:
    std::unique_ptr<NrPandexComm> comm_;
    DebugPools pools_;
    std::unique_ptr<NrCoffStringTable> strings_;
    std::unique_ptr<GlobalSymbolTable> globals_;
    DebugSection* sections_ = nullptr;
    ModuleListHolder* modules_ = nullptr;
    NrCoffDownloadStructure* chain_ = nullptr;
    DebugModel model_;
    ExpressionEngine engine_;
};

}  // namespace nwb
