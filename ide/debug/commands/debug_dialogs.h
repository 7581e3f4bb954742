// The dialogs the debug commands open or close: the breakpoints dialog, the
// OTP sheet and the emulator configuration dialog.
// The program implements it; NullDebugDialogs is for tests that want silence.
#pragma once
#include <cstdint>
#include <string>

namespace targetconn {
class NrEmulConfig;
}

namespace nwb {

class NrDebugCommands;

class DebugDialogs {
public:
    virtual ~DebugDialogs() = default;
    virtual void CloseOtpSheet() = 0;
    // Tools > OTP...: opens the modeless OTP sheet, or closes the open one.
    virtual void OnOtpOptions() = 0;
    // The breakpoints dialog: applies its changes through the group; true on
    // OK; goFile/goLine say where to go when it asked to.
    virtual bool RunBreakpointsDialog(NrDebugCommands& group, uint32_t romSize, std::string& goFile, int& goLine) = 0;
    // The emulator configuration dialog on the connection's settings record:
    // true after OK when the user changed the port or the rate.
    virtual bool RunEmulatorConfigDialog(targetconn::NrEmulConfig& record) = 0;
};

class NullDebugDialogs : public virtual DebugDialogs {
public:
    void CloseOtpSheet() override {}
    void OnOtpOptions() override {}
    bool RunBreakpointsDialog(NrDebugCommands&, uint32_t, std::string&, int&) override { return false; }
    bool RunEmulatorConfigDialog(targetconn::NrEmulConfig&) override { return false; }
};

}  // namespace nwb
