// The dialogs the debug commands open or close: the breakpoints dialog and
// the OTP sheet.
// The program implements it; NullDebugDialogs is for tests that want silence.
#pragma once
#include <cstdint>
#include <string>

namespace nwb {

class NrDebugCommands;

class DebugDialogs {
public:
    virtual ~DebugDialogs() = default;
    virtual void CloseOtpSheet() = 0;
    // The breakpoints dialog: applies its changes through the group; true on
    // OK; goFile/goLine say where to go when it asked to.
    virtual bool RunBreakpointsDialog(NrDebugCommands& group, uint32_t romSize, std::string& goFile, int& goLine) = 0;
};

class NullDebugDialogs : public virtual DebugDialogs {
public:
    void CloseOtpSheet() override {}
    bool RunBreakpointsDialog(NrDebugCommands&, uint32_t, std::string&, int&) override { return false; }
};

}  // namespace nwb
