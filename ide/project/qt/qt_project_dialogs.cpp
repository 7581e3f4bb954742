/*
 * Runs each project dialog for the frame and carries values between the caller's state and the
 * dialog. A dialog is built on the stack, loaded, run through runner_, and read while it still
 * exists. The state is written only after OK, so a cancelled new project, memory model or wizard
 * leaves the caller's values as they were.
 */
#include "ide/project/qt/qt_project_dialogs.h"

#include "ide/project/chip_display.h"
#include "ide/project/initial_settings.h"
#include "ide/project/new_project_rules.h"
#include "ide/project/project.h"
#include "ide/project/qt/chip_display_sheet.h"
#include "ide/project/qt/initial_settings_dialogs.h"
#include "ide/project/qt/memory_model_dialog.h"
#include "ide/project/qt/new_project_dialog.h"
#include "ide/project/qt/project_wizard_dialog.h"

namespace nwb::qt {
namespace {

// Any code other than Accepted counts as a cancel, including closing the window.
DialogResult ResultOf(int code) { return code == QDialog::Accepted ? DialogResult::Ok : DialogResult::Cancel; }

}  // namespace

DialogResult QtProjectDialogs::NewProject(NrProject& project, NewProjectState& state) {
    NrProjectNewDlg dialog(ui_, db_, frame_, project, parent_);
    dialog.SetRunner(runner_);
    // The setters come before RunModal because the dialog reads them when it initializes on
    // opening.
    dialog.SetTargetMode(state.targetMode);
    // An empty path keeps the default workspace path that the dialog chose in its constructor.
    if (!state.workspacePath.empty()) dialog.SetWorkspacePath(state.workspacePath);
    // When the target changes, the type comes from the open project and not from the state, since
    // it decides which types the dialog leaves enabled.
    dialog.SetProjectType(state.targetMode ? project.GetProjectType() : state.projectType);
    dialog.SetUsesKivo(state.usesKernel);
    if (ResultOf(RunModal(runner_, dialog)) != DialogResult::Ok) return DialogResult::Cancel;
    state.workspacePath = dialog.GetWorkspacePath();
    state.projectType = dialog.GetProjectType();
    state.byApplication = dialog.ByApplication();
    state.applicationName = dialog.GetApplicationName();
    state.familyName = dialog.GetFamilyName();
    state.chipName = dialog.GetTargetName();
    state.emulatorName = dialog.GetEmulatorName();
    state.includeStartupFiles = dialog.IncludeStartupFiles();
    state.usesKernel = dialog.UsesKivo();
    state.startup = dialog.GetStartupValues();
    state.onChipDebug = dialog.HasOnChipDebug();
    state.icspOnly = dialog.IsIcspOnly();
    state.initialSettingsChanged = dialog.InitialSettingsChanged();
    return DialogResult::Ok;
}

DialogResult QtProjectDialogs::SelectMemoryModel(MemoryModelState& state) {
    NrSelectMemoryModel dialog(parent_);
    if (ResultOf(RunModal(runner_, dialog)) != DialogResult::Ok) return DialogResult::Cancel;
    state.smallModel = dialog.SmallModel() != 0;
    return DialogResult::Ok;
}

DialogResult QtProjectDialogs::ProjectWizard(ProjectWizardState& state) {
    NrProjectWizard dialog(ui_, parent_);
    // The entries must be loaded before the dialog runs, or it would open with an empty list.
    dialog.LoadTemplate(state.settingsFile, state.templateFolder);
    if (ResultOf(RunModal(runner_, dialog)) != DialogResult::Ok) return DialogResult::Cancel;
    dialog.GetSelectedFiles(state.files);
    state.addIncludePath = dialog.AddIncludePath();
    state.setLinkerSettings = dialog.SetLinkerSettings();
    return DialogResult::Ok;
}

DialogResult QtProjectDialogs::InitialSettings(InitialSettingsState& state) {
    // The helper works on the caller's state directly, so nothing is copied back here.
    return RunInitialSettings(ui_, db_, frame_, runner_, parent_, state) ? DialogResult::Ok : DialogResult::Cancel;
}

void QtProjectDialogs::DeviceInformation(const std::string& chipName) {
    ChipDisplay display;
    bool loaded = false;
    RunReported(ui_, [&] { loaded = LoadChipDisplay(db_, chipName, display); });
    // No sheet opens for a chip whose data could not be loaded.
    if (!loaded) return;
    NrDisplayChipDlg sheet(display, parent_);
    RunModal(runner_, sheet);
}

}  // namespace nwb::qt
