// "New Project" (and "Change Target" in target mode): workspace path, project
// type, the target chosen by family or application, its emulator and the
// chip's start-up values. The frame reads the choices after OK.
#pragma once
#include <QDialog>
#include <cstdint>
#include <string>

#include "ide/project/frame_services.h"
#include "ide/project/qt/dialog_util.h"
#include "ide/project/qt/qt_combo.h"
#include "ide/project/records.h"
#include "ide/project/ui_services.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace nwb {
class NrMcuDatabase;
class NrProject;
}  // namespace nwb

namespace nwb::qt {

class NrProjectNewDlg : public QDialog {
public:
    NrProjectNewDlg(UiServices& ui, NrMcuDatabase& db, FrameServices& frame, NrProject& project,
                    QWidget* parent = nullptr);

    // Before opening.
    void SetTargetMode(bool on) { targetMode_ = on; }
    void SetWorkspacePath(const std::string& path) { workspacePath_ = path; }
    void SetProjectType(int32_t type) { projectType_ = type; }
    void SetUsesKivo(bool uses) { usesKernel_ = uses; }
    // Opens the inner dialogs (initial settings, chip data); tests answer them.
    void SetRunner(DialogRunner runner) { runner_ = std::move(runner); }
    // What OnInitDialog does; exec() calls it on opening.
    void Initialize();

    // The choices.
    const std::string& GetTargetName() const { return chipName_; }
    const std::string& GetFamilyName() const { return familyName_; }
    const std::string& GetEmulatorName() const { return emulatorName_; }
    const std::string& GetApplicationName() const { return applicationName_; }
    const std::string& GetWorkspacePath() const { return workspacePath_; }
    int32_t GetProjectType() const { return projectType_; }
    int32_t ByApplication() const { return byApplication_; }
    bool IncludeStartupFiles() const { return includeStartup_; }
    bool UsesKivo() const { return usesKernel_; }
    bool HasOnChipDebug() const { return onChipDebug_; }
    bool IsIcspOnly() const { return icspOnly_; }
    bool InitialSettingsChanged() const { return initialSettingsChanged_; }
    void GetInitialPcStack(uint32_t& pc, uint32_t& stack) const { pc = startup_.pc, stack = startup_.stack; }
    const OrvoBTRegisters& GetOrvoBTSettings() const { return startup_.orvoBT; }
    // Every start-up value the dialog holds: the frame's, the chip's defaults or what was typed.
    const StartupValues& GetStartupValues() const { return startup_; }

    // Handlers (the controls call them; tests may too).
    void OnSelectBy(bool byApplication);
    void OnMasterChanged();
    void OnChipChanged();
    void OnEmulatorChanged();
    void OnType(int32_t type);
    void OnUsesKernel();
    void OnBrowse();
    void OnInitialSettings();
    void OnChipData();
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillAll(const std::string& chip);
    void TakeEmulatorFlags();
    void LoadStartValues(bool chipChanged);
    void UpdateStartupFiles();
    void FollowKernelSupport();
    std::string SelectedChip() const { return chipList_.SelectedText(); }

    UiServices& ui_;
    NrMcuDatabase& db_;
    FrameServices& frame_;
    NrProject& project_;
    DialogRunner runner_;
    bool initialized_ = false;

    QComboBox* masterBox_;
    QComboBox* chipBox_;
    QComboBox* emulatorBox_;
    QtComboBox masterList_;
    QtComboBox chipList_;
    QtComboBox emulatorList_;
    QLineEdit* pathEdit_;
    QPushButton* browse_;
    QCheckBox* startupFiles_;
    QRadioButton* byFamily_;
    QRadioButton* byApp_;
    QRadioButton* typeApp_;
    QRadioButton* typeLib_;
    QRadioButton* typeOtp_;
    QPushButton* chipData_;
    QPushButton* initialSettings_;
    QCheckBox* kernel_;
    QPushButton* ok_;

    std::string workspacePath_;
    int32_t byApplication_ = 0;
    bool includeStartup_ = false;
    bool usesKernel_ = false;
    int32_t projectType_ = 0;
    std::string applicationName_;
    std::string familyName_;
    std::string chipName_;
    std::string emulatorName_;
    bool targetMode_ = false;
    StartupValues startup_;
    bool onChipDebug_ = false;
    bool icspOnly_ = false;
    bool initialSettingsChanged_ = false;
};

}  // namespace nwb::qt
