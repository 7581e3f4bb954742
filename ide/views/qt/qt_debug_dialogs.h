// The program's debug dialogs behind the face the debug side calls:
// Breakpoints, the OTP sheet and Emulator Configuration (the memory windows'
// dialogs are QtMemoryDialogs, memory_dialogs_qt.h, held here as Memory()).
#pragma once
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "ide/debug/commands/debug_dialogs.h"
#include "ide/views/file_picker.h"

class QWidget;

namespace nwb {
class MemoryDialogs;
class OtpEngine;
class UiServices;
}

namespace nwb::qt {

class OtpConfigurationSheet;
class QtMemoryDialogs;

class QtDebugDialogs final : public DebugDialogs {
public:
    using PortLister = std::function<std::vector<std::string>()>;
    // `otpMenu` shows (true) or removes the "&OTP" menu as the sheet opens and closes.
    QtDebugDialogs(QWidget* parent, UiServices& ui, FilePicker& files, OtpEngine& otp, PortLister ports,
                   std::function<void(bool)> otpMenu);
    ~QtDebugDialogs() override;

    // DebugDialogs
    void CloseOtpSheet() override;
    void OnOtpOptions() override;
    bool RunBreakpointsDialog(NrDebugCommands& group, uint32_t romSize, std::string& goFile, int& goLine) override;
    bool RunEmulatorConfigDialog(targetconn::NrEmulConfig& record) override;

    // The open OTP sheet; null when closed.
    OtpConfigurationSheet* OtpSheetWindow() const;
    // The memory windows' fill, download and upload dialogs over the same parent and services.
    MemoryDialogs& Memory();

private:
    QWidget* parent_;
    UiServices& ui_;
    FilePicker& files_;
    OtpEngine& otp_;
    PortLister ports_;
    std::function<void(bool)> otpMenu_;
    QPointer<OtpConfigurationSheet> sheet_;
    std::unique_ptr<QtMemoryDialogs> memory_;
};

}  // namespace nwb::qt
