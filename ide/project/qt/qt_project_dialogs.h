// The project dialogs as the frame's commands open them, over the database,
// the frame's values and the user-interface services.
#pragma once
#include "ide/project/project_dialogs.h"
#include "ide/project/qt/dialog_util.h"
#include "ide/project/ui_services.h"

class QWidget;

namespace nwb {
class NrMcuDatabase;
}

namespace nwb::qt {

class QtProjectDialogs : public ProjectDialogs {
public:
    QtProjectDialogs(UiServices& ui, NrMcuDatabase& db, FrameServices& frame, QWidget* parent = nullptr)
        : ui_(ui), db_(db), frame_(frame), parent_(parent) {}
    // How each dialog runs (by default modally); tests answer the dialogs instead.
    void SetRunner(DialogRunner runner) { runner_ = std::move(runner); }

    DialogResult NewProject(NrProject& project, NewProjectState& state) override;
    DialogResult SelectMemoryModel(MemoryModelState& state) override;
    DialogResult ProjectWizard(ProjectWizardState& state) override;
    DialogResult InitialSettings(InitialSettingsState& state) override;
    void DeviceInformation(const std::string& chipName) override;

private:
    UiServices& ui_;
    NrMcuDatabase& db_;
    FrameServices& frame_;
    QWidget* parent_;
    DialogRunner runner_;
};

}  // namespace nwb::qt
