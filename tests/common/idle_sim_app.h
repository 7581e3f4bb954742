// A debugger session whose every operation fails and sends nothing: the base of the tests'
// scripted sessions, which answer only what their test asks.
#pragma once
#include "toolhost/xtensa_bridge.h"

namespace testing_support {

// Answers the calls of the session interface with fixed values, so a derived class overrides just
// the ones its test needs. It adds no state: StartGDB leaves nothing behind, and IsRunning says
// false before and after it. Output arguments stay as the caller passed them, except the two
// counts, which are set to 0.
class IdleSimApp : public toolhost::CSimApp {
public:
    bool StartGDB(toolhost::XtensaBreakEvent*) override { return false; }
    void StopGDB() override {}
    bool IsRunning() const override { return false; }
    bool IsProgramLoaded() const override { return false; }
    void SetSourceLevelStepping(bool) override {}
    bool Continue() override { return false; }
    // The one operation here that reports success: with IsRunning false there is nothing to halt,
    // and a caller that checks the result can go on.
    bool Stop() override { return true; }
    bool SingleStep() override { return false; }
    bool StepInto() override { return false; }
    bool StepOut() override { return false; }
    bool Reset() override { return false; }
    bool Jump(const std::string&, int) override { return false; }
    bool SetBreak(const std::string&, int) override { return false; }
    bool ClearBreak(const std::string&, int) override { return false; }
    bool SetBreak(std::uint32_t) override { return false; }
    bool ClearBreak(std::uint32_t) override { return false; }
    bool ClearAllBreaks() override { return false; }
    // The comma expression sets the count before it yields false, so a caller that loops up to the
    // count without checking the result reads nothing from the unfilled array.
    bool GetBreakList(std::uint32_t*, int, int& count) override { return (count = 0), false; }
    bool LoadApp(const std::string&) override { return false; }
    bool SetRegister(const toolhost::XT_SINGLE_REGISTER&) override { return false; }
    bool GetRegister(toolhost::XT_SINGLE_REGISTER&) override { return false; }
    bool GetAllRegisters(toolhost::XT_REGISTERS&) override { return false; }
    bool GetMemory(toolhost::XT_MEMORY&) override { return false; }
    bool UpdateMemory(const toolhost::XT_MEMORY&) override { return false; }
    bool UpdateMemory(const toolhost::XT_BYTE_MEMORY&) override { return false; }
    bool LineNoFromAddress(std::uint32_t, std::string&, int&) override { return false; }
    bool AddressFromLineNo(const std::string&, int, std::uint32_t&) override { return false; }
    bool IsThereLineDebugInfo() override { return false; }
    bool GetStackInfo(std::vector<std::string>&) override { return false; }
    // The count is zeroed as in GetBreakList; the instruction array is not written.
    bool GetDisAssembleInstructions(toolhost::XT_DISASM*, std::uint32_t, std::uint16_t& count) override {
        return (count = 0), false;
    }
    bool GetVariableValue(const std::string&, std::string&) override { return false; }
};

}  // namespace testing_support
