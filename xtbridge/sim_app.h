// The debugger session object the bridge library hands out: every debugging operation as one
// command text on the session's channel, with its time-out, its preconditions and its answer's
// reader. A name, path or expression holding a line end fails unsent: it would add commands of
// its own to the command file.
#pragma once
#include <string>

#include "toolhost/xtensa_bridge.h"
#include "xtbridge/gdb_channel.h"

namespace xtbridge {

class XtensaSimApp : public toolhost::CSimApp {
public:
    static constexpr int kStepMs = 10000;
    static constexpr int kLongMs = 30000;
    static constexpr const char* kLineAddressMutex = "LineAdderssInfoMutex";

    XtensaSimApp() = default;
    ~XtensaSimApp() override = default;

    bool StartGDB(toolhost::XtensaBreakEvent* breakEvent) override { return channel_.StartGDB(breakEvent); }
    void StopGDB() override { channel_.StopGDB(); }
    bool IsRunning() const override { return channel_.IsRunning(); }
    bool IsProgramLoaded() const override { return channel_.IsProgramLoaded(); }
    void SetSourceLevelStepping(bool on) override { sourceStepping_ = on; }

    bool Continue() override { return channel_.Continue(); }
    bool Stop() override { return channel_.Stop(); }
    bool SingleStep() override;
    bool StepInto() override;
    bool StepOut() override;
    bool Reset() override;
    bool Jump(const std::string& file, int line) override;

    bool SetBreak(const std::string& file, int line) override;
    bool ClearBreak(const std::string& file, int line) override;
    bool SetBreak(std::uint32_t address) override;
    bool ClearBreak(std::uint32_t address) override;
    bool ClearAllBreaks() override;
    bool GetBreakList(std::uint32_t* addresses, int max, int& count) override;

    bool LoadApp(const std::string& path) override;
    bool SetRegister(const toolhost::XT_SINGLE_REGISTER& reg) override;
    bool GetRegister(toolhost::XT_SINGLE_REGISTER& reg) override;
    bool GetAllRegisters(toolhost::XT_REGISTERS& regs) override;
    bool GetMemory(toolhost::XT_MEMORY& mem) override;
    bool UpdateMemory(const toolhost::XT_MEMORY& mem) override;
    bool UpdateMemory(const toolhost::XT_BYTE_MEMORY& mem) override;

    bool LineNoFromAddress(std::uint32_t address, std::string& file, int& line) override;
    bool AddressFromLineNo(const std::string& file, int line, std::uint32_t& address) override;
    bool IsThereLineDebugInfo() override { return false; }
    bool GetStackInfo(std::vector<std::string>& lines) override;
    bool GetDisAssembleInstructions(toolhost::XT_DISASM* out, std::uint32_t address, std::uint16_t& count) override;
    bool GetVariableValue(const std::string& expression, std::string& value) override;

    // The channel, for the tests of its edge cases.
    GdbChannel& Channel() { return channel_; }

private:
    bool Send(const std::string& command, int timeoutMs) { return channel_.ExecuteCommand(command, timeoutMs); }
    bool LineSet(const char* verb, const std::string& file, int line);
    GdbChannel channel_;
    bool sourceStepping_ = true;
};

}  // namespace xtbridge
