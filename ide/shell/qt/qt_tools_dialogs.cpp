/*
 * Each call builds its dialog from the stored references, runs it modally over owner_ and reports
 * acceptance, except for Customize, which reports nothing.
 */
#include "ide/shell/qt/qt_tools_dialogs.h"

#include "ide/shell/qt/customize_dialog.h"
#include "ide/shell/qt/find_in_files_dialog.h"
#include "ide/shell/qt/options_sheet.h"

namespace nwb::qt {

bool QtToolsDialogs::RunFindInFiles(NrFindInFileDlgState& dialog) {
    NrFindInFileDlg dlg(dialog, ui_, dialogs_, owner_);
    return dlg.exec() == QDialog::Accepted;
}

bool QtToolsDialogs::RunOptions(NrFileTypeGroups& groups) {
    NrOptionsSheet sheet(ui_, profile_, settingsFailures_, owner_);
    sheet.SetFileTypeGroups(groups);
    // Any other result leaves before groups is written, so the caller's groups stay as they were.
    if (sheet.exec() != platform::ui::PropertySheet::kResultOk) return false;
    sheet.GetFileTypeGroups(groups);
    sheet.OnOK();
    return true;
}

void QtToolsDialogs::RunCustomize() {
    CustomizeDialog dlg(binder_, owner_);
    dlg.exec();
}

}  // namespace nwb::qt
