// The output panes the debug commands write: the Debug pane (brought to the
// front by every append), the OTP pane, the Raw Command and Tool panes.
// The program implements it; NullDebugPanes is for tests that want silence.
#pragma once
#include <string>

namespace nwb {

class DebugPanes {
public:
    virtual ~DebugPanes() = default;
    virtual void AppendDebug(const std::string& text) = 0;
    virtual void ClearDebug() = 0;
    virtual void AppendOtp(const std::string& text) = 0;
    virtual void ResetRawCommand() = 0;
    virtual void ShowRawCommandPane() = 0;
    virtual void ShowToolPane() = 0;
};

class NullDebugPanes : public virtual DebugPanes {
public:
    void AppendDebug(const std::string&) override {}
    void ClearDebug() override {}
    void AppendOtp(const std::string&) override {}
    void ResetRawCommand() override {}
    void ShowRawCommandPane() override {}
    void ShowToolPane() override {}
};

}  // namespace nwb
