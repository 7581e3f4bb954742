/*
 * Runs the debug side's dialogs and passes back what the user confirmed. Breakpoints and Emulator
 * Configuration are modal and live for one call, while the OTP sheet stays open, deletes itself
 * and is tracked by a QPointer that then turns null.
 */
#include "ide/views/qt/qt_debug_dialogs.h"

#include <QWidget>

#include "ide/debug/commands/otp_engine.h"
#include "ide/views/breakpoints_dialog.h"
#include "ide/views/emulator_config.h"
#include "ide/views/qt/breakpoints_dialog_qt.h"
#include "ide/views/qt/emulator_config_qt.h"
#include "ide/views/qt/memory_dialogs_qt.h"
#include "ide/views/qt/otp_sheet_qt.h"

namespace nwb::qt {

QtDebugDialogs::QtDebugDialogs(QWidget* parent, UiServices& ui, FilePicker& files, OtpEngine& otp, PortLister ports,
                               std::function<void(bool)> otpMenu)
    : parent_(parent),
      ui_(ui),
      files_(files),
      otp_(otp),
      ports_(std::move(ports)),
      otpMenu_(std::move(otpMenu)),
      memory_(std::make_unique<QtMemoryDialogs>(parent, ui, files)) {}

// Closing runs the sheet's callback, which uses this object's members, so it must happen while
// they still exist.
QtDebugDialogs::~QtDebugDialogs() { CloseOtpSheet(); }

void QtDebugDialogs::CloseOtpSheet() {
    if (sheet_) sheet_->close();
}

// Works as a toggle: a call with the sheet open closes it. The engine must have the sheet before
// Open, whose steps run through the engine.
void QtDebugDialogs::OnOtpOptions() {
    if (sheet_) return CloseOtpSheet();
    auto* sheet = new OtpConfigurationSheet(
        otp_, ui_,
        [this] {
            if (otpMenu_) otpMenu_(false);
            if (parent_) parent_->activateWindow();
        },
        parent_);
    sheet_ = sheet;
    otp_.SetSheet(sheet);
    if (otpMenu_) otpMenu_(true);
    sheet->Open();
    sheet->show();
}

// Changes are applied only on acceptance. The file and line are written only when the user chose
// to edit code; otherwise the caller's values stay.
bool QtDebugDialogs::RunBreakpointsDialog(NrDebugCommands& group, uint32_t romSize, std::string& goFile,
                                          int& goLine) {
    GroupBreakpointSource source(group);
    BreakpointsDialogModel model(source, romSize);
    model.FillList();
    BreakpointsDialog dialog(model, source, ui_, files_, parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
    model.ApplyChanges();
    if (model.EditCodeChosen()) {
        goFile = model.EditFile();
        goLine = model.EditLine();
    }
    return true;
}

// Without a port lister the model gets an empty list. Accepting with nothing changed returns
// false.
bool QtDebugDialogs::RunEmulatorConfigDialog(targetconn::NrEmulConfig& record) {
    EmulatorConfigModel model(record, ports_ ? ports_() : std::vector<std::string>{});
    EmulatorConfigDialog dialog(model, parent_);
    return dialog.exec() == QDialog::Accepted && model.IsChanged();
}

OtpConfigurationSheet* QtDebugDialogs::OtpSheetWindow() const { return sheet_; }

MemoryDialogs& QtDebugDialogs::Memory() { return *memory_; }

}  // namespace nwb::qt
