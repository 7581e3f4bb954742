// The debug-target interface: the one object through which the debug
// commands and views reach the program under test. Operations report failure
// by false, -1 or null; none throws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/breakpoints.h"
#include "ide/debug/debug_model.h"
#include "ide/debug/target_comm.h"
#include "ide/debug/watch_engine.h"
#include "toolhost/xtensa_bridge.h"

namespace nwb {

class DebugHost;

// Frames of a call stack, the current function first, the outermost last.
using StackFrames = std::vector<StackFrameNode>;

// One source file of the program with the names of its functions.
struct FileList {
    std::string path;
    std::vector<std::string> functions;
};

// The register sets a debug target moves whole by commands of its own (the OrvoD target's): the
// set in use and the banked sets by number. Each answers false when the command failed.
class BankedRegisterSets {
public:
    virtual ~BankedRegisterSets() = default;
    virtual bool ReadRegisters(tagOrvoDRegs* regs) = 0;
    virtual bool WriteRegisters(const tagOrvoDRegs* regs) = 0;
    virtual bool ReadRegisterBank(int bank, tagOrvoDRegs* regs) = 0;
    virtual bool WriteRegisterBank(int bank, const tagOrvoDRegs* regs) = 0;
};

// The most stack bytes above the stack pointer Step Out looks through for a call's return.
inline constexpr uint32_t kReturnSearchBytes = 64;

class NrCommonDebugger {
public:
    explicit NrCommonDebugger(DebugHost& host);
    virtual ~NrCommonDebugger();
    NrCommonDebugger(const NrCommonDebugger&) = delete;
    NrCommonDebugger& operator=(const NrCommonDebugger&) = delete;

    virtual bool LineFromAddress(uint32_t address, std::string& file, int& line) = 0;
    virtual bool AddressFromLine(const std::string& file, int line, uint32_t& address) = 0;
    virtual void ClearDebugInfo() = 0;
    // False when the download ended at once as failed (nothing was sent).
    virtual bool Load(const std::string& path) = 0;
    // Whether the program's line information holds lines of the file.
    virtual bool HasDebugInfo(const std::string& file) = 0;
    virtual bool HasLineInfo() = 0;
    virtual int NextValidLine(const std::string& file, int line) = 0;
    virtual void ResolveBreakpoints(int mode, BREAKPOINTFILE** entry, int* moved) = 0;
    virtual void GetFunctionList(std::vector<std::string>* out) = 0;
    virtual bool GetSymbolInfo(const char* name, char* typeByte, char* classByte, int* value, int* sectionNumber,
                               std::string* sectionName, int* sectionFlags) = 0;
    // The connection the target owns; every target has one.
    virtual NrCommonComm* GetComm() = 0;
    virtual bool FindSourceLine(uint32_t address, std::string& file, int& line) = 0;
    virtual std::string GetSourceFile(uint32_t address);
    virtual std::unique_ptr<std::vector<FileList>> GetFileList();
    // The file comes back as the module's path.
    virtual bool FindFunctionLine(std::string& file, const std::string& function, int* line) = 0;
    virtual bool GetCallStack(std::vector<std::string>& out, const StackFrames& frames) = 0;
    // Whether GetCallStack lists the outermost frame first, the function the program stands in
    // last.
    virtual bool CallStackOutermostFirst() const = 0;
    virtual StackFrames BuildStackFrames();
    virtual int64_t GetReturnAddress() = 0;
    virtual std::unique_ptr<ExprValue> EvaluateExpression(const std::string& text);
    virtual int64_t GetPrologueReturnAddress() = 0;
    // 0xFFFFFFFF when the command fails.
    virtual uint32_t ReadPC();
    virtual bool WritePC(uint32_t pc);
    virtual bool WriteStatusRegister(uint32_t value);
    virtual bool ReadStatusRegister(uint32_t* value);
    virtual AssignResult AssignExpression(const std::string& text, const std::string& value, bool hex);
    virtual bool IsInPrologue(uint32_t address) = 0;
    // 1 and the byte count when the database lists the helper, else 0.
    virtual int GetHelperImmediateBytes(const char* function, int* bytes);
    virtual bool GetCurrentFunctionName(const uint16_t* code, std::string& name);
    virtual bool GetOverlayInfo(uint32_t address);
    virtual int64_t GetSectionStart(const char* name) = 0;
    // Whether a section of the loaded program, or a global label in one, begins at `address`;
    // nothing when the target holds no sections of the program to tell by.
    virtual std::optional<bool> ProgramBeginsAt(uint32_t address) = 0;
    virtual int64_t GetSectionEnd(const char* name) = 0;
    virtual bool GetFunctionRange(uint32_t address, uint32_t* start, uint32_t* end, uint32_t* endLine) = 0;
    virtual bool HasOverlayManager() = 0;
    // The frame base the current function's prologue set up; kUnknownFrameBase
    // when the target cannot tell.
    virtual int64_t GetPrologueFrameBase() = 0;
    // The code addresses a call's return could be, read at every byte offset of the stack from the
    // stack pointer up to the top of the stack's space (no further than kReturnSearchBytes): what
    // a routine left there, an odd number of bytes included, cannot hide the return. Empty when
    // the stack pointer stands at the top (a stack that starts there is empty). False where the
    // family's stack is not read or a read failed.
    virtual bool ReturnCandidates(std::vector<uint32_t>& out) = 0;
    // The target's own disassembly listing (see NrXtensaDebugger): the rows
    // filled, 0 for a target that lists through the disassemblers instead.
    virtual int GetDisassembly(toolhost::XT_DISASM* lines, uint32_t address, const uint16_t* code,
                               std::size_t codeUnits) = 0;
    // The register sets this target moves whole; null for a target without them.
    virtual BankedRegisterSets* BankedRegisters() = 0;
    virtual bool ReadMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode);
    // Where the stopped program's address, read with `spaceCode`, lies in the target's memory: the
    // address itself unless a bank register places it (the OrvoN's MB outside ADL mode, the OrvoB's
    // MMU). Every read of code or data at an address of the program goes through it.
    virtual uint32_t MemoryAddressOf(uint32_t address, int spaceCode);
    virtual int SendCommand(int code, int timeoutMs);

    // The two ways between a program's address (what a line, symbol or function record holds, the
    // debugger's own addresses) and the address the CPU's PC takes where it runs that code: a bank
    // or a Copy command's section runs at its own address while its records hold its stored copy,
    // and the OrvoN runs code outside ADL mode at its 16 bits, MB giving the bank.
    // The PC values a breakpoint on the program's address is sent as: the one the code runs at, and
    // where the CPU may run it in either of two address modes, both (the 24-bit one first).
    virtual std::vector<uint32_t> RunAddressesOf(uint32_t programAddress);
    // The PC value of the program's address in the address mode the CPU stands in now (a PC written).
    virtual uint32_t RunAddressOf(uint32_t programAddress);
    // The program's address of the code the CPU runs at `runAddress` at this stop (the PC, a
    // return): where banks share addresses, the one the bank registers place there now.
    virtual uint32_t ProgramAddressAt(uint32_t runAddress);
    // The same for many (the returns on the stack), placed by the registers read once.
    virtual std::vector<uint32_t> ProgramAddressesAt(const std::vector<uint32_t>& runAddresses);
    // A call the linker wrote in a form of its own (the OrvoB's bank-vector call: a restart to the
    // vector, the bank byte, the target), found at `code` whose call instruction is `callLength`
    // units: the units after it that belong to the call, and the program's address it enters.
    struct LinkedCall {
        int extraUnits = 0;
        uint32_t callee = 0;
    };
    virtual bool LinkedCallAt(const uint16_t* code, int callLength, LinkedCall& out);
    // ProgramAddressAt(ReadPC()); kNoPc when unread.
    uint32_t ReadProgramPc();

    // A refresh of the stopped target's windows holds its frame (holds nest): the expressions it
    // evaluates take the PC and frame base read once instead of over the link each time. Anything
    // that can move them (a run, a step, a write) forgets the held frame.
    void HoldTargetFrame(bool hold);
    void ForgetTargetFrame() { heldFrame_.valid = false; }

protected:
    // The PC and frame base of a held frame; false when none is held or it was forgotten.
    bool HeldFrame(int64_t& pc, int64_t& frameBase) const;
    // Keeps them while a hold lasts.
    void KeepFrame(int64_t pc, int64_t frameBase);

    DebugHost& host_;
    NrCommonComm* pComm_ = nullptr;

private:
    int frameHolds_ = 0;
    struct {
        bool valid = false;
        int64_t pc = 0, frameBase = 0;
    } heldFrame_;
};

inline constexpr uint32_t kNoPc = 0xFFFFFFFFu;

}  // namespace nwb
